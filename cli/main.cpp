// pelmora-cli: the annunciator's settings from a script. The commands are thin: the device
// link, the settings file and the model are the ones the Pelmora window uses.
#include "cli/cli_options.h"
#include "cli/command_support.h"
#include "cli/device_session.h"
#include "cli/ports_command.h"
#include "cli/record_document.h"
#include "cli/report_json.h"
#include "cli/scan_command.h"
#include "cli/settings_report.h"
#include "cli/site_commands.h"
#include "storage/preferences.h"
#include "storage/settings_file.h"
#include "storage/whole_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>

using namespace pelmora;

namespace {

struct LoadedFile {
    int status = kExitOk;
    SettingsFileValues values;
};

// Reads and checks a settings file as the window's load does; one error line when it fails.
// A named pipe or a device is refused unopened, never waited on or read without end.
LoadedFile LoadFile(const std::string& path) {
    const FileRead read = ReadFileStart(path, kMaxSettingsFileBytes);
    if (!read.ok)
        return {Fail(kExitBadFile, "cannot read " + path + ": " + read.error), {}};
    const SettingsFileLoad load = LoadSettingsText(read.text);
    if (load.outcome != SettingsFileOutcome::Loaded)
        return {Fail(kExitBadFile,
                     path + ": " + load.message + (load.detail.empty() ? "" : ": " + load.detail)),
                {}};
    // The file loads as it is; what the window's editor has no entry for is only reported.
    for (const std::string& warning : load.warnings)
        std::cerr << kProgram << ": " << path << ": warning: " << warning << "\n";
    return {kExitOk, load.values};
}

bool SaveFile(const std::string& path, const std::string& text);

// The printable record of a settings file: the file knows no panel, port or address.
std::string RecordPdfOf(const SettingsFileValues& values, const std::string& name) {
    RecordSource source;
    source.fileName = name;
    source.dateTime = QLocale::system()
                          .toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                          .toStdString();
    return RecordPdf(MakeCommissioningRecord(values, source)).toStdString();
}

int Show(const CliOptions& o) {
    const std::string output = o.output.empty() ? kStandardStream : o.output;
    // A PDF on a terminal is noise and can upset it.
    if (o.format == ReportFormat::Pdf && output == kStandardStream && isatty(STDOUT_FILENO))
        return Fail(kExitUsage, "a PDF is not written to a terminal; give -o FILE.pdf or redirect "
                                "standard output");
    const LoadedFile file = LoadFile(o.files[0]);
    if (file.status != kExitOk)
        return file.status;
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
    return SaveFile(output, report) ? kExitOk : kExitBadFile;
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
    if (o.format == ReportFormat::Json)
        std::cout << FormatDifferencesJson(differences, o.files[0], o.files[1]);
    else if (differences.empty())
        Status(o, "No differences");
    else
        std::cout << FormatDifferences(differences);
    return differences.empty() ? kExitOk : kExitDiffer;
}

// "-" is standard output; any other name is replaced only once the new text is completely on
// disk, and a device or named pipe of that name is refused, never replaced.
bool SaveFile(const std::string& path, const std::string& text) {
    if (path == kStandardStream) {
        // Flushed here, so that a full or closed output fails the command before any success
        // is reported; the reason is given once, at the end of the run.
        std::cout << text;
        return static_cast<bool>(std::cout.flush());
    }
    const std::string error = SaveFileAtomically(path, text);
    if (!error.empty()) {
        Fail(kExitBadFile, "cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

int Read(const CliOptions& o) {
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    SettingsModel m;
    const DeviceOutcome read = ReadPanel(m, setup);
    if (!read.ok)
        return Fail(kExitDevice, read.error);
    // A file holds the entries of 64 points; a panel that reports more cannot be carried back.
    if (m.WindowCount < 0 || m.WindowCount > kPointCount)
        return Fail(kExitDevice, "the panel reports " + std::to_string(m.WindowCount) +
                                     " alarm windows; a settings file holds 0 to " +
                                     std::to_string(kPointCount) + ", so nothing was saved");
    // The file carries every point as read; the set-all box of a window is not involved.
    if (!SaveFile(o.output, FormatSettingsFile(TakeSettingsFileValues(m, false))))
        return kExitBadFile;
    Status(o, read.status);
    return kExitOk;
}

int Write(const CliOptions& o) {
    const LoadedFile file = LoadFile(o.input);
    if (file.status != kExitOk)
        return file.status;
    if (!o.site.empty() || !o.slaves.empty())
        return WriteMany(o, file.values);
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    SettingsModel m;
    PutSettingsFileValues(file.values, m);
    if (o.verbose && m.WindowCount == 0)
        std::cerr << "The file has no alarm windows: only the general settings are written\n";
    const DeviceOutcome write = WritePanel(m, setup);
    if (!write.ok)
        return Fail(kExitDevice, write.error);
    Status(o, write.status);
    if (!o.verify)
        return kExitOk;

    SettingsModel panel;
    const DeviceOutcome read = ReadPanel(panel, setup);
    if (!read.ok)
        return Fail(kExitDevice, "verify: " + read.error);
    const SettingsFileValues written = TakeSettingsFileValues(m, false);
    const std::vector<SettingDifference> differences = WrittenDifferences(written, panel);
    if (panel.WindowCount != written.WindowCount)
        std::cerr << kProgram << ": note: the panel has " << panel.WindowCount
                  << " alarm windows, the file " << written.WindowCount << "\n";
    if (!differences.empty()) {
        std::cout << FormatDifferences(differences);
        return Fail(kExitDevice, "verify: the panel differs from the file in " +
                                     std::to_string(differences.size()) +
                                     (differences.size() == 1 ? " setting" : " settings") +
                                     " (file -> panel)");
    }
    Status(o, "Verified: the panel holds the file's settings");
    return kExitOk;
}

// SIGINT and SIGTERM (Ctrl-C, a kill, a logout) end a device exchange in order rather than on
// the spot: the handler only notes the signal, and the event loop then stops every wait, so the
// procedure ends with its failure, the port closes and its lock file goes.
volatile std::sig_atomic_t stopSignal = 0;
int stopPipe[2] = {-1, -1};

extern "C" void NoteStopSignal(int signal) {
    stopSignal = signal;
    const char byte = 0;
    (void)!::write(stopPipe[1], &byte, 1);
}

void CatchStopSignals() {
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// `command` is left as what the command line asked for, None when it was not understood.
int RunCommand(int argc, char** argv, CliCommand& command) {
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
    // The record's pages are laid out with fonts, which takes the GUI part of Qt; it draws
    // off screen, so it needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (o.format == ReportFormat::Pdf) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::optional<QSocketNotifier> stopNotifier;
    if (stopPipe[0] >= 0) {
        stopNotifier.emplace(stopPipe[0], QSocketNotifier::Read);
        // Every loop, the nested waits of the link included, ends; later waits end at once.
        QObject::connect(&*stopNotifier, &QSocketNotifier::activated, app.get(),
                         [] { QCoreApplication::exit(-1); });
    }
    command = o.command;
    switch (o.command) {
    case CliCommand::Show:
        return Show(o);
    case CliCommand::Diff:
        return Diff(o);
    case CliCommand::Read:
        return Read(o);
    case CliCommand::Write:
        return Write(o);
    case CliCommand::Ports:
        return Ports(o);
    case CliCommand::Scan:
        return Scan(o);
    case CliCommand::Backup:
        return Backup(o);
    case CliCommand::Drift:
        return Drift(o);
    case CliCommand::None:
        break;
    }
    return kExitUsage;
}

// Standard output through a buffer of its own that keeps the reason of the first write that
// fails; later writes are dropped, so a full disk or a closed pipe is one error, not many.
class CheckedOutput : public std::streambuf {
public:
    // The system's description of the first failed write; empty while all went through.
    std::string error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            buffer_ += traits_type::to_char_type(c);
            if (buffer_.size() >= kChunk)
                Flush();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        buffer_.append(s, static_cast<std::size_t>(n));
        if (buffer_.size() >= kChunk)
            Flush();
        return n;
    }
    int sync() override {
        Flush();
        return error_.empty() ? 0 : -1;
    }

private:
    static constexpr std::size_t kChunk = 8192;
    void Flush() {
        if (error_.empty() && !WriteFully(STDOUT_FILENO, buffer_.data(), buffer_.size()))
            error_ = std::strerror(errno);
        buffer_.clear();
    }
    std::string buffer_;
    std::string error_;
};

// Whatever went to standard output must have arrived: a full disk, a closed pipe or a file size
// limit ends the run with one line and the status of a file that cannot be written, unless the
// run had already failed for another reason. A diff whose list was lost has not succeeded.
int CheckStandardOutput(CheckedOutput& out, int status, bool failed) {
    std::cout.flush();
    if (out.error().empty())
        return status;
    Fail(kExitBadFile, "cannot write to standard output: " + out.error());
    return failed ? status : kExitBadFile;
}

} // namespace

int main(int argc, char** argv) {
    // A closed pipe or a file size limit on the output must not cut a device exchange short
    // (the port would be left open mid-request) nor end the run without a word: the failed
    // write reports it.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    CatchStopSignals();
    CheckedOutput out;
    std::streambuf* const original = std::cout.rdbuf(&out);
    CliCommand command = CliCommand::None;
    const int status = RunCommand(argc, argv, command);
    const bool failed =
        status != kExitOk &&
        !((command == CliCommand::Diff || command == CliCommand::Drift) && status == kExitDiffer);
    if (const std::optional<std::string> notice = PreferencesResetNotice())
        std::cerr << kProgram << ": " << *notice << "\n";
    const int final = CheckStandardOutput(out, status, failed);
    std::cout.rdbuf(original);
    if (const int signal = stopSignal; signal != 0) {
        // Ended as the signal ends a program, once everything is closed.
        std::cerr << kProgram << ": stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
                  << "\n";
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return final;
}
