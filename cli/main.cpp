// pelmora-cli: the annunciator's settings from a script. The commands are thin: the device
// link, the settings file and the model are the ones the Pelmora window uses.
#include "cli/bus_scan.h"
#include "cli/cli_options.h"
#include "cli/device_session.h"
#include "cli/port_doctor.h"
#include "cli/report_json.h"
#include "cli/settings_report.h"
#include "link/answer_check.h"
#include "link/char_time.h"
#include "link/network_address.h"
#include "link/register_map.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "storage/preferences.h"
#include "storage/registry.h"
#include "storage/settings_file.h"
#include "storage/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

using namespace pelmora;

namespace {

constexpr const char* kProgram = "pelmora-cli";

int Fail(int status, const std::string& message) {
    std::cerr << kProgram << ": " << message << "\n";
    return status;
}

// Status lines go to standard error, so standard output holds only data; --quiet drops them.
void Status(const CliOptions& o, const std::string& line) {
    if (!o.quiet)
        std::cerr << line << "\n";
}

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
        return {Fail(kExitBadFile, path + ": " + load.message), {}};
    return {kExitOk, load.values};
}

int Show(const CliOptions& o) {
    const LoadedFile file = LoadFile(o.files[0]);
    if (file.status != kExitOk)
        return file.status;
    const std::string name = QFileInfo(QString::fromStdString(o.files[0])).fileName().toStdString();
    const std::string title = "Pelmora settings: " + name;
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
    case ReportFormat::Json:
        std::cout << FormatReportJson(file.values, name);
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
    if (o.format == ReportFormat::Json)
        std::cout << FormatDifferencesJson(differences, o.files[0], o.files[1]);
    else if (differences.empty())
        Status(o, "No differences");
    else
        std::cout << FormatDifferences(differences);
    return differences.empty() ? kExitOk : kExitDiffer;
}

// Port numbers stand for the devices the window's port map names.
void UsePortMap() {
    SetPortPathResolver([](int commPort) -> std::optional<QString> {
        if (std::optional<std::string> path = ReadPortMapping(commPort))
            return QString::fromStdString(*path);
        return std::nullopt;
    });
}

// The port, line settings and address: from the command line, else the window's preferences.
bool ResolveDevice(const CliOptions& o, DeviceSetup& setup) {
    SettingsModel preferences;
    LoadPreferences(preferences);
    UsePortMap();
    if (o.port.empty()) {
        setup.commPort = preferences.CommPortNo;
    } else if (std::optional<int> n = ComPortNumber(o.port)) {
        setup.commPort = *n;
    } else {
        // A device path or a network port stands in for port 1 for the length of this run.
        // The serial port would look for a relative name under /dev.
        const QString path = IsNetworkPortText(o.port)
                                 ? QString::fromStdString(o.port)
                                 : QFileInfo(QString::fromStdString(o.port)).absoluteFilePath();
        SetPortPathResolver([path](int) -> std::optional<QString> { return path; });
        setup.commPort = 1;
    }
    setup.path = PortPath(setup.commPort).value_or(QString());
    setup.settings =
        QString::fromStdString(o.settings.empty() ? preferences.CommSettings : o.settings);
    if (const auto line = ParseLineSettings(setup.settings.toStdString());
        !line || !PortSupports(*line)) {
        Fail(kExitUsage, "--settings needs baud rate, parity, data bits and stop bits, such as "
                         "19200,e,8,1, not \"" +
                             setup.settings.toStdString() + "\"");
        return false;
    }
    setup.slave = o.slave.value_or(preferences.SlaveNo);
    setup.networkAllowance = o.timeout.value_or(kDefaultNetworkAllowance);
    setup.verbose = o.verbose;
    setup.progress = !o.quiet && ::isatty(STDERR_FILENO) != 0;
    return true;
}

// "-" is standard output; any other name is replaced only once the new text is completely on
// disk, and a device or named pipe of that name is refused, never replaced.
bool SaveFile(const std::string& path, const std::string& text) {
    if (path == kStandardStream) {
        std::cout << text;
        return true;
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
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    SettingsModel m;
    PutSettingsFileValues(file.values, m);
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
    SettingsFileValues found = TakeSettingsFileValues(panel, false);
    // Only what was written is compared: the general settings and the file's points.
    found.WindowCount = written.WindowCount;
    found.SetAll = written.SetAll;
    const std::vector<SettingDifference> differences =
        DiffSettings(written, found, ReportPointCount(written));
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

// One line of progress, rewritten in place; only on a terminal, so logs stay clean.
void Progress(bool shown, const std::string& text) {
    if (shown)
        std::cerr << "\r" << text << "\x1b[K" << std::flush;
}

// Whether a command shows its own progress line; the session's own line is turned off.
bool TakeProgress(DeviceSetup& setup) {
    const bool shown = setup.progress && !setup.verbose;
    setup.progress = false;
    return shown;
}

Bytes DeviceInfoRequest(int slave) {
    SettingsModel m;
    m.SlaveNo = static_cast<std::int16_t>(slave);
    return BuildReadRequest(m, kDeviceInfoFirst, kDeviceInfoRegisters);
}

bool OverNetwork(const DeviceSetup& setup) {
    return IsNetworkPortText(setup.path.toStdString());
}

// The first wait and the deadline of one try of the device information request.
ScanEstimate OneTry(const DeviceSetup& setup, const std::string& settings) {
    const long baud = BaudOfSettings(settings);
    const int charTime = CharTimeFor(baud);
    const std::size_t length = DeviceInfoRequest(0).size() + 2; // with its CRC
    const int allowance = OverNetwork(setup) ? setup.networkAllowance : 0;
    return {FirstWaitFor(charTime, length) + allowance,
            TryDeadlineFor(charTime, baud, length) + allowance};
}

// Every address once, the first wait only: a silent address costs one first wait.
int ScanBus(const CliOptions& o, DeviceSetup setup) {
    const std::vector<int> slaves = ParseSlaveRange(o.slaves.empty() ? "0-247" : o.slaves).value();
    const bool shown = TakeProgress(setup);
    const ScanEstimate one = OneTry(setup, setup.settings.toStdString());
    const ScanEstimate estimate = EstimateScan(slaves.size(), one.typicalMs, one.boundMs);
    Status(o, "Scanning " + std::to_string(slaves.size()) + " addresses on " +
                  setup.path.toStdString() + " at " + setup.settings.toStdString() + ": about " +
                  DurationText(estimate.typicalMs) + ", at most " + DurationText(estimate.boundMs));

    std::vector<Bytes> requests;
    for (int slave : slaves)
        requests.push_back(DeviceInfoRequest(slave));
    std::vector<FoundPanel> found;
    const DeviceOutcome outcome =
        ExchangeOnce(setup, requests, [&](std::size_t i, const Bytes& answer) {
            const std::string problem = AnswerProblem(requests[i], answer);
            if (problem.empty())
                found.push_back(PanelOfAnswer(slaves[i], answer));
            else if (!answer.empty())
                std::cerr << kProgram << ": address " << slaves[i] << " answered, not as a panel ("
                          << problem << ")\n";
            Progress(shown, "Address " + std::to_string(slaves[i]) + " (" + std::to_string(i + 1) +
                                " of " + std::to_string(slaves.size()) + "), " +
                                std::to_string(found.size()) + " found");
            return true;
        });
    Progress(shown, "");
    if (!outcome.ok)
        return Fail(kExitDevice, outcome.error);
    if (o.format == ReportFormat::Json)
        std::cout << FormatScanJson(found, setup.path.toStdString(), setup.settings.toStdString());
    else if (!found.empty())
        std::cout << FormatScanText(found);
    Status(o, found.empty() ? "No panel answered"
                            : std::to_string(found.size()) +
                                  (found.size() == 1 ? " panel answered" : " panels answered"));
    return found.empty() ? kExitNoneFound : kExitOk;
}

// The dialog's settings in turn at one address, until the panel answers.
int Sweep(const CliOptions& o, DeviceSetup setup) {
    if (OverNetwork(setup))
        return Fail(kExitUsage, "--sweep tries the settings of a serial line; the line behind " +
                                    setup.path.toStdString() + " is set at its gateway");
    const std::vector<std::string> candidates = SweepSettings();
    const Bytes request = DeviceInfoRequest(setup.slave);
    long long typical = 0, bound = 0;
    for (const std::string& settings : candidates) {
        typical += OneTry(setup, settings).typicalMs;
        bound += OneTry(setup, settings).boundMs;
    }
    Status(o, "Trying " + std::to_string(candidates.size()) + " settings at address " +
                  std::to_string(setup.slave) + " on " + setup.path.toStdString() +
                  ": at most about " + DurationText(typical) + " (bound " + DurationText(bound) +
                  ")");
    const bool shown = TakeProgress(setup);
    std::optional<FoundPanel> panel;
    std::string answered;
    for (std::size_t i = 0; i < candidates.size() && !panel; ++i) {
        setup.settings = QString::fromStdString(candidates[i]);
        Progress(shown, candidates[i] + " (" + std::to_string(i + 1) + " of " +
                            std::to_string(candidates.size()) + ")");
        const DeviceOutcome outcome =
            ExchangeOnce(setup, {request}, [&](std::size_t, const Bytes& answer) {
                if (AnswerProblem(request, answer).empty()) {
                    panel = PanelOfAnswer(setup.slave, answer);
                    answered = candidates[i];
                }
                return true;
            });
        if (!outcome.ok) {
            Progress(shown, "");
            return Fail(kExitDevice, outcome.error);
        }
    }
    Progress(shown, "");
    if (o.format == ReportFormat::Json)
        std::cout << FormatSweepJson(panel, setup.path.toStdString(), setup.slave, answered);
    else if (panel)
        std::cout << FormatSweepText(answered);
    if (!panel)
        Status(o, "No answer at address " + std::to_string(setup.slave) + " at any settings");
    return panel ? kExitOk : kExitNoneFound;
}

int Scan(const CliOptions& o) {
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    return o.sweep ? Sweep(o, setup) : ScanBus(o, setup);
}

// What the map keeps for a typed path: a network port as typed, a device path made absolute
// (never resolved: a stable by-id name must stay one), a bare name as the serial port reads
// it, under /dev. Windows device names (COM12, \\.\COM12) are kept as typed.
std::string MapTarget(const std::string& typed) {
#ifdef Q_OS_WIN
    return typed;
#else
    if (typed.find("://") != std::string::npos)
        return typed;
    const QString path = QFile::decodeName(QByteArray::fromStdString(typed));
    if (!path.contains(QLatin1Char('/')))
        return "/dev/" + typed;
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
#endif
}

// --map and --unmap: one write of the store, then each port read back, so a store that cannot
// be written does not pass for a changed map.
int EditPortMap(const CliOptions& o) {
    std::vector<std::pair<int, std::string>> changes;
    for (const auto& [n, typed] : o.portMap) {
        const std::string path = typed.empty() ? typed : MapTarget(typed);
        if (const std::string problem = PortMappingProblem(path); !problem.empty())
            return Fail(kExitUsage, "--map COM" + std::to_string(n) + "=" + typed + ": " + problem);
        changes.emplace_back(n, path);
    }
    WritePortMappings(changes);
    for (const auto& [n, path] : changes) {
        const std::optional<std::string> expected =
            path.empty() ? std::nullopt : std::optional<std::string>(path);
        if (ReadPortMapping(n) != expected) {
            const std::string store = RegistryFilePath();
            return Fail(kExitBadFile, "cannot store the port map" +
                                          (store.empty() ? std::string() : " in " + store));
        }
        const std::string device = DefaultPortPath(n).value_or(QString()).toStdString();
        Status(o, "COM" + std::to_string(n) + " stands for " +
                      (path.empty() ? device + " (its default device)" : path));
    }
    return kExitOk;
}

int Ports(const CliOptions& o) {
    UsePortMap();
    if (!o.portMap.empty())
        return EditPortMap(o);
    const std::vector<SystemPort> system = ListSystemPorts();
    std::vector<PortReport> numbered;
    for (int n = 1; n <= 8; ++n)
        numbered.push_back(ExaminePort(n, system));
    std::vector<PortReport> reported;
    for (const SystemPort& device : system) {
        PortReport r = ExamineDevice(device);
        for (const PortReport& p : numbered)
            if (FindSystemPort(p.path, {device}) != nullptr)
                r.mapped << QStringLiteral("COM%1").arg(p.commPort);
        reported.push_back(r);
    }
    std::cout << FormatPortReports(numbered).toStdString() << "\n"
              << FormatSystemPortReports(reported).toStdString();
    return kExitOk;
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
    QCoreApplication app(argc, argv);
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
    CheckedOutput out;
    std::streambuf* const original = std::cout.rdbuf(&out);
    CliCommand command = CliCommand::None;
    const int status = RunCommand(argc, argv, command);
    const bool failed =
        status != kExitOk && !(command == CliCommand::Diff && status == kExitDiffer);
    if (const std::optional<std::string> notice = PreferencesResetNotice())
        std::cerr << kProgram << ": " << *notice << "\n";
    const int final = CheckStandardOutput(out, status, failed);
    std::cout.rdbuf(original);
    return final;
}
