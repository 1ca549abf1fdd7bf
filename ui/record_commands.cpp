/*
 * Produces the commissioning record of the window's settings and shows it in a print preview or
 * saves it as a PDF. WindowRecord gathers the sources, committing typed values first.
 * PrintSettings paints the record whenever the preview asks for pages. ExportPdf proposes a name
 * through ProposedPdfName, asks for the target and writes the PDF in one atomic save, reporting
 * the result in a warning or on the status line.
 */
#include "ui/record_commands.h"

#include "link/serial_port.h"
#include "report/record_document.h"
#include "storage/whole_file.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"
#include "ui/unsaved_edits.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace pelmora::ui {

namespace {

QString PortText(int commPort) {
    const QString name = QStringLiteral("COM%1").arg(commPort);
    const std::optional<QString> path = PortPath(commPort);
    // Gives "COM3" alone when no path is known or the path is that same text, and otherwise the
    // name with the path, such as "COM3 (/dev/ttyUSB0)".
    return path && *path != name ? name + QStringLiteral(" (") + *path + QLatin1Char(')') : name;
}

} // namespace

CommissioningRecord WindowRecord(Application& app) {
    // Committed before the model is read, so values still being typed appear in the record as they
    // would in a saved file.
    if (app.Hooks.CommitTextBoxes)
        app.Hooks.CommitTextBoxes();
    const SettingsModel& m = app.Model;
    RecordSource source;
    source.deviceInfo = m.DeviceInfoText;
    source.port = PortText(m.CommPortNo).toStdString();
    source.lineSettings = m.CommSettings;
    source.slave = m.SlaveNo;
    if (!app.RecordFileName.isEmpty())
        source.fileName = QFileInfo(app.RecordFileName).fileName().toStdString();
    source.dateTime =
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    // The model is passed with the window's present set-all mode, the same pair a save works from.
    return MakeCommissioningRecord(SettingsAsSaved(m, app.Form->SetAllMode()), source);
}

void PrintSettings(Application& app) {
    const CommissioningRecord record = WindowRecord(app);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(RecordPageLayout());
    printer.setDocName(QString::fromStdString(record.title));
    // The preview's print button opens the system's print dialog.
    QPrintPreviewDialog preview(&printer, app.Form.get());
    preview.setWindowTitle(QCoreApplication::translate("Messages", kPrintSettingsTitle));
    preview.setAccessibleName(
        QCoreApplication::translate("Messages", "Print preview of the commissioning record"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&record](QPrinter* target) { PaintRecord(record, *target); });
    preview.exec();
}

QString ProposedPdfName(const QString& settingsFile, const QString& description,
                        const QDate& date) {
    if (!settingsFile.isEmpty())
        return QFileInfo(settingsFile).completeBaseName() + QStringLiteral(".pdf");
    // The description as a file name: letters, digits, '-', '_' and '.', anything else a
    // single '-'.
    QString base;
    // A run of dropped characters becomes one '-', and none is added at the start: " AN 12/ok"
    // gives "AN", then "AN-", "AN-12", "AN-12-" and finally "AN-12-ok".
    for (QChar c : description) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
        if (kept)
            base += c;
        else if (!base.isEmpty() && !base.endsWith(QLatin1Char('-')))
            base += QLatin1Char('-');
    }
    // Trailing '-' and '.' are removed so the name does not run into the date oddly; "AN-12."
    // becomes "AN-12".
    while (base.endsWith(QLatin1Char('-')) || base.endsWith(QLatin1Char('.')))
        base.chop(1);
    // A description with no kept characters at all falls back to a fixed base.
    if (base.isEmpty())
        base = QStringLiteral("commissioning-record");
    // The date is in ISO year-month-day form, so names made on different days sort by date.
    return base + QLatin1Char('-') + date.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

bool ExportPdf(Application& app) {
    FileDialogRequest request;
    request.title = QCoreApplication::translate("Messages", kExportPdfTitle);
    request.filter = QCoreApplication::translate("Messages", kPdfFilter);
    request.defaultExt = QString::fromLatin1(kPdfExt);
    request.overwritePrompt = true;
    request.fileName =
        ProposedPdfName(app.RecordFileName, QString::fromLatin1(app.Model.DeviceInfoText.c_str()),
                        QDate::currentDate());
    const std::optional<QString> chosen = CurrentDialogs().SaveFileName(request);
    // A cancelled dialog and an empty name both end the command without writing.
    if (!chosen || chosen->isEmpty())
        return false;
    // The record is made only once a name is chosen, so its time is that of the save.
    const QByteArray pdf = RecordPdf(WindowRecord(app));
    const std::string error =
        SaveFileAtomically(QFile::encodeName(*chosen).toStdString(), pdf.toStdString());
    // A failed write is named in a warning under the export title, and the status line is left
    // unchanged.
    if (!error.empty()) {
        Warn(QString::fromLocal8Bit(error.c_str()),
             QCoreApplication::translate("Messages", kExportPdfTitle));
        return false;
    }
    SetStatus(*app.Form,
              QCoreApplication::translate("pelmora::ui::RecordCommands",
                                          "Commissioning record saved as %1")
                  .arg(QDir::toNativeSeparators(QFileInfo(*chosen).absoluteFilePath())),
              StatusColour::WindowText);
    return true;
}

} // namespace pelmora::ui
