/*
 * Implements the show and diff commands on settings files alone. Each loads its files with
 * LoadFile and returns that status unchanged when a load fails. Show turns one file into the
 * chosen format and saves it to -o or standard output; diff compares two files and prints their
 * differences as text or JSON.
 */
#include "cli/file_commands.h"

#include "cli/command_support.h"
#include "report/record_document.h"
#include "report/report_json.h"
#include "report/settings_report.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace pelmora {

namespace {

// The printable record of a settings file: the file knows no panel, port or address.
std::string RecordPdfOf(const SettingsFileValues& values, const std::string& name) {
    RecordSource source;
    source.fileName = name;
    source.dateTime =
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    return RecordPdf(MakeCommissioningRecord(values, source)).toStdString();
}

} // namespace

int Show(const CliOptions& o) {
    // Without -o the report goes to the standard stream, so the terminal check below applies only
    // then.
    const std::string output = o.output.empty() ? kStandardStream : o.output;
    // A PDF on a terminal is noise and can upset it.
    if (o.format == ReportFormat::Pdf && output == kStandardStream && isatty(STDOUT_FILENO))
        return Fail(kExitUsage, "a PDF is not written to a terminal; give -o FILE.pdf or redirect "
                                "standard output");
    const LoadedFile file = LoadFile(o.files[0]);
    if (file.status != kExitOk)
        return file.status;
    // Only the file's own name, without its directory, goes into the title, the JSON and the
    // record.
    const std::string name = QFileInfo(QString::fromStdString(o.files[0])).fileName().toStdString();
    const std::string title = "Pelmora settings: " + name;
    std::string report;
    switch (o.format) {
    case ReportFormat::Text:
        report = FormatReportText(file.values, title);
        break;
    case ReportFormat::Csv:
        report = FormatReportCsv(file.values);
        break;
    case ReportFormat::Html:
        report = FormatReportHtml(file.values, title);
        break;
    case ReportFormat::Json:
        report = FormatReportJson(file.values, name);
        break;
    case ReportFormat::Pdf:
        report = RecordPdfOf(file.values, name);
        break;
    }
    // A report that cannot be saved ends with the bad-file status.
    return SaveFile(output, report, {o.files[0]}) ? kExitOk : kExitBadFile;
}

int Diff(const CliOptions& o) {
    const LoadedFile a = LoadFile(o.files[0]);
    if (a.status != kExitOk)
        return a.status;
    const LoadedFile b = LoadFile(o.files[1]);
    if (b.status != kExitOk)
        return b.status;
    // Compares over the larger point count so points only one file holds still show, e.g. files
    // with 8 and 12 points compare 12.
    const int points = std::max(ReportPointCount(a.values), ReportPointCount(b.values));
    const std::vector<SettingDifference> differences = DiffSettings(a.values, b.values, points);
    if (o.format == ReportFormat::Json)
        std::cout << FormatDifferencesJson(differences, o.files[0], o.files[1]);
    else if (differences.empty())
        Status(o, "No differences");
    else
        std::cout << FormatDifferences(differences);
    // Differences give kExitDiffer in every format, JSON included; an identical pair gives
    // kExitOk.
    return differences.empty() ? kExitOk : kExitDiffer;
}

} // namespace pelmora
