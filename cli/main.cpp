// pelmora-cli: the annunciator's settings from a script. The commands are thin: the device
// link, the settings file and the model are the ones the Pelmora window uses.
#include "cli/cli_options.h"
#include "cli/port_doctor.h"
#include "cli/settings_report.h"
#include "storage/settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace pelmora;

namespace {

constexpr const char* kProgram = "pelmora-cli";

int Fail(int status, const std::string& message) {
    std::cerr << kProgram << ": " << message << "\n";
    return status;
}

struct LoadedFile {
    int status = kExitOk;
    SettingsFileValues values;
};

// Reads and checks a settings file as the window's load does; one error line when it fails.
LoadedFile LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {Fail(kExitBadFile, "cannot read " + path + ": " + std::strerror(errno)), {}};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return {Fail(kExitBadFile, "cannot read " + path + ": " + std::strerror(errno)), {}};
    const SettingsFileLoad load = LoadSettingsText(text.str());
    if (load.outcome != SettingsFileOutcome::Loaded)
        return {Fail(kExitBadFile, path + ": " + load.message), {}};
    return {kExitOk, load.values};
}

int Show(const CliOptions& o) {
    const LoadedFile file = LoadFile(o.files[0]);
    if (file.status != kExitOk)
        return file.status;
    const std::string title =
        "Pelmora settings: " +
        QFileInfo(QString::fromStdString(o.files[0])).fileName().toStdString();
    switch (o.format) {
    case ReportFormat::Text:
        std::cout << FormatReportText(file.values, title);
        break;
    case ReportFormat::Csv:
        std::cout << FormatReportCsv(file.values);
        break;
    case ReportFormat::Html:
        std::cout << FormatReportHtml(file.values, title);
        break;
    }
    return kExitOk;
}

int Diff(const CliOptions& o) {
    const LoadedFile a = LoadFile(o.files[0]);
    if (a.status != kExitOk)
        return a.status;
    const LoadedFile b = LoadFile(o.files[1]);
    if (b.status != kExitOk)
        return b.status;
    const int points = std::max(ReportPointCount(a.values), ReportPointCount(b.values));
    const std::vector<SettingDifference> differences = DiffSettings(a.values, b.values, points);
    if (differences.empty())
        std::cout << "No differences\n";
    else
        std::cout << FormatDifferences(differences);
    return kExitOk;
}

int Ports() {
    std::vector<PortReport> reports;
    for (int n = 1; n <= 8; ++n)
        reports.push_back(ExaminePort(n));
    std::cout << FormatPortReports(reports).toStdString();
    return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    CliOptions o;
    std::string error;
    if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::cerr << kProgram << ": " << error << "\nTry 'pelmora-cli --help'.\n";
        return kExitUsage;
    }
    if (o.help) {
        std::cout << CliUsage();
        return kExitOk;
    }
    if (o.version) {
        std::cout << "pelmora-cli " << PELMORA_VERSION << "\n";
        return kExitOk;
    }
    QCoreApplication app(argc, argv);
    switch (o.command) {
    case CliCommand::Show:
        return Show(o);
    case CliCommand::Diff:
        return Diff(o);
    case CliCommand::Ports:
        return Ports();
    default:
        return Fail(kExitUsage, "this command is not available yet");
    }
}
