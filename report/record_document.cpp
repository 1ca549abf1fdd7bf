#include "report/record_document.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace pelmora {

namespace {

constexpr double kBodyPoints = 8.0;
constexpr double kMarginMm = 15.0;
constexpr int kPdfResolution = 300;

QFont RecordFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(kBodyPoints);
    // No ligatures: text copied out of the PDF reads "Off", not "O" and a ligature.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

QPageSize RecordPageSize() {
    const QString territory = QLocale::territoryToCode(QLocale().territory());
    return QPageSize(PaperForTerritory(territory.toStdString()) == PaperSize::Letter
                         ? QPageSize::Letter
                         : QPageSize::A4);
}

QPageLayout RecordPageLayout() {
    return QPageLayout(RecordPageSize(), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

int PaintRecord(const CommissioningRecord& record, QPagedPaintDevice& device) {
    // Laid out at one resolution whatever the device: line heights are whole pixels of the
    // device the layout measures with, so the preview's printer and the PDF writer would break
    // the pages at different lines. The painter scales the layout to the device.
    QImage measure(1, 1, QImage::Format_RGB32);
    measure.setDotsPerMeterX(qRound(kPdfResolution / 0.0254));
    measure.setDotsPerMeterY(qRound(kPdfResolution / 0.0254));
    const QFont font = RecordFont();
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&measure);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(QString::fromStdString(CommissioningRecordHtml(record)));

    // The device's printable area in layout pixels; the foot of each page keeps two lines for
    // the page number.
    const QRectF area = device.pageLayout().paintRectPixels(kPdfResolution);
    const qreal footer = 2 * QFontMetricsF(font, &measure).height();
    const QSizeF body(area.width(), area.height() - footer);
    document.setPageSize(body);
    const int pages = document.pageCount();
    const qreal scaleX = device.logicalDpiX() / qreal(kPdfResolution);
    const qreal scaleY = device.logicalDpiY() / qreal(kPdfResolution);

    QPainter painter(&device);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        const QRectF shown(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.scale(scaleX, scaleY);
        painter.translate(0, -shown.top());
        document.drawContents(&painter, shown);
        painter.restore();
        painter.setFont(font);
        painter.drawText(QRectF(0, body.height() * scaleY, body.width() * scaleX, footer * scaleY),
                         Qt::AlignRight | Qt::AlignBottom,
                         QString::fromStdString(RecordPageFooter(page + 1, pages)));
    }
    return pages;
}

QByteArray RecordPdf(const CommissioningRecord& record, int* pages) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setTitle(QString::fromStdString(record.title));
        writer.setCreator(QStringLiteral("Pelmora"));
        writer.setPageLayout(RecordPageLayout());
        const int n = PaintRecord(record, writer);
        if (pages)
            *pages = n;
    }
    return bytes;
}

} // namespace pelmora
