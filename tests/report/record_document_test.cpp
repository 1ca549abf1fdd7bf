/*
 * Renders commissioning records to PDF through QPdfWriter and reads the text back with pdftotext,
 * so the checks see what the printed page shows. Panel gives every point different settings. One
 * test checks the identity values, each point's row, the page count and the signing lines, and
 * another checks that page breaks stay put across resolutions. A third checks that the page size
 * follows the default locale, which cleanup restores after every test.
 */
#include "report/record_document.h"

#include "tests/support/pdf_text.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTest>

using namespace pelmora;

class RecordDocumentTest : public QObject {
    Q_OBJECT

    static SettingsFileValues Panel(int windows) {
        SettingsModel m;
        m.WindowCount = static_cast<std::int16_t>(windows);
        ApplyFallbackSettings(m);
        for (int p = 0; p < kPointCount; ++p) {
            // Every point different, the longest meanings included.
            m.PointConfig[p] =
                static_cast<std::int16_t>((p % 2) | ((p % 11) << 1) | ((p % 4) << 5));
            m.PointAuxOutputs[p] = static_cast<std::int16_t>(p % 8);
            m.PointInputDelay[p] = static_cast<std::int16_t>(p % 2 ? 255 : 2 * p + 2);
        }
        return TakeSettingsFileValues(m, false);
    }

private slots:
    // paperOfTheLocale changes the process-wide default locale, so it is put back to C after every
    // test to keep later tests from inheriting it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The values drawn are the panel's, read back out of the PDF; a full panel and a file of 64
    // windows both keep to two pages, the lines to sign on the last.
    void pagesHoldThePanelsValues_data() {
        QTest::addColumn<int>("windows");
        QTest::newRow("40-point panel") << 40;
        QTest::newRow("64-window file") << 64;
    }
    void pagesHoldThePanelsValues() {
        QFETCH(int, windows);
        const SettingsFileValues v = Panel(windows);
        RecordSource s;
        s.deviceInfo = "Hardware Description: ANN Pelmora\rFirmare Version: 1.4\rNumber";
        s.port = "COM2 (/dev/ttyUSB1)";
        s.lineSettings = "19200,e,8,1";
        s.slave = 3;
        s.fileName = "panel7.dat";
        const CommissioningRecord record = MakeCommissioningRecord(v, s);
        int pages = 0;
        const QString text = test::PdfText(RecordPdf(record, &pages));
        // An empty extraction means pdftotext is missing or failed, and that is reported as such
        // rather than as values absent from the page.
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) gives no text");
        QVERIFY(pages >= 1 && pages <= 2);
        QCOMPARE(test::PdfPages(text), pages);
        for (const char* expected : {"Commissioning Record", "ANN Pelmora", "COM2 (/dev/ttyUSB1)",
                                     "19200,e,8,1", "panel7.dat", "Commissioned by", "Signature"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // The footer numbers each page against the total, so on a two-page record the text holds
        // Page 2 of 2.
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
        // Each point's row: its number and its meanings on one line.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int point = 1; point <= windows; ++point) {
            const std::vector<ReportRow> rows = PointRows(v, point);
            bool found = false;
            for (const QString& line : lines) {
                // simplified collapses the spacing that the extraction puts in, so the first word
                // is the point number when a line starts a point row.
                const QStringList words = line.simplified().split(QLatin1Char(' '));
                if (words.value(0) != QString::number(point))
                    continue;
                // A line matches when it holds the first meaning in full and the first word of the
                // third meaning. If an earlier line starting with the same number fails to match,
                // the search goes on.
                found = line.contains(QString::fromStdString(rows[0].meaning)) &&
                        line.contains(QString::fromStdString(rows[2].meaning).section(' ', 0, 0));
                if (found)
                    break;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("point %1").arg(point)));
        }
        // Form feeds separate the pages in the extracted text, so the section at index pages-1 is
        // the last page.
        const QString last = text.section(QLatin1Char('\f'), pages - 1, pages - 1);
        QVERIFY(last.contains(QLatin1String("Commissioned by")));
    }

    // The print preview paints on the printer at its resolution, the PDF at its own: both break
    // the pages at the same lines.
    void pagesBreakAtTheSameLinesAtEveryResolution() {
        const CommissioningRecord record = MakeCommissioningRecord(Panel(64), RecordSource{});
        QStringList pageTexts;
        for (int dpi : {300, 600, 1200}) {
            QByteArray bytes;
            {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QPdfWriter writer(&buffer);
                writer.setResolution(dpi);
                // Page size and margins are the same at each resolution, so the DPI is the only
                // thing that changes between runs.
                writer.setPageLayout(QPageLayout(RecordPageSize(), QPageLayout::Portrait,
                                                 QMarginsF(15, 15, 15, 15),
                                                 QPageLayout::Millimeter));
                PaintRecord(record, writer);
            }
            const QString text = test::PdfText(bytes);
            QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) gives no text");
            QVERIFY(test::PdfPages(text) >= 2);
            // The words of each page, whatever room the text extraction puts between them.
            QStringList pages = text.split(QLatin1Char('\f'));
            for (QString& page : pages)
                page = page.simplified();
            // The marker keeps the page breaks in the joined text, so a break at a different row
            // makes the strings differ.
            pageTexts << pages.join(QStringLiteral("\n--- next page ---\n"));
        }
        QCOMPARE(pageTexts[1], pageTexts[0]);
        QCOMPARE(pageTexts[2], pageTexts[0]);
    }

    void paperOfTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("paper");
        QTest::newRow("United States")
            << QLocale(QLocale::English, QLocale::UnitedStates) << int(QPageSize::Letter);
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany)
                                 << int(QPageSize::A4);
    }
    void paperOfTheLocale() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        QTEST(int(RecordPageSize().id()), "paper");
    }
};

QTEST_MAIN(RecordDocumentTest)
#include "record_document_test.moc"
