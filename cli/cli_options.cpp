#include "cli/cli_options.h"

#include "cli/bus_scan.h"
#include "cli/whole_number.h"
#include "link/network_address.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <cctype>

namespace pelmora {

namespace {

std::optional<CliCommand> CommandOf(const std::string& word) {
    if (word == "read")
        return CliCommand::Read;
    if (word == "write")
        return CliCommand::Write;
    if (word == "show")
        return CliCommand::Show;
    if (word == "diff")
        return CliCommand::Diff;
    if (word == "ports")
        return CliCommand::Ports;
    if (word == "scan")
        return CliCommand::Scan;
    if (word == "backup")
        return CliCommand::Backup;
    if (word == "drift")
        return CliCommand::Drift;
    return std::nullopt;
}

std::string CommandName(CliCommand command) {
    return command == CliCommand::Backup ? "backup" : "drift";
}

bool Fail(std::string& error, const std::string& message) {
    error = message;
    return false;
}

// Names the option as typed; one letter of a group such as -panel.dat also names the group,
// and a group that looks like a file name gets the way to give it.
std::string UnknownOption(const std::vector<std::string>& args, const std::string& name) {
    if (name.size() > 1)
        return "unknown option --" + name;
    std::string message = "unknown option -" + name;
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg.size() <= 2 || arg[0] != '-' || arg[1] == '-' ||
            arg.find(name) == std::string::npos)
            continue;
        message += " in " + arg;
        if (arg.find_first_of("./") != std::string::npos)
            message += "; a file name that starts with - goes after --";
        break;
    }
    return message;
}

std::string Encoded(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Each port at most once, so that the order of the options does not matter; in port order.
bool ParsePortMap(const QStringList& maps, const QStringList& unmaps,
                  std::vector<std::pair<int, std::string>>& out, std::string& error) {
    for (const QString& value : maps) {
        const std::string text = Encoded(value);
        const std::size_t equals = text.find('=');
        const std::optional<int> n =
            equals == std::string::npos ? std::nullopt : ComPortNumber(text.substr(0, equals));
        if (!n)
            return Fail(error, "--map needs COM1 to COM8, \"=\" and a path, such as "
                               "COM2=/dev/ttyACM0, not \"" +
                                   text + "\"");
        if (text.find_first_not_of(' ', equals + 1) == std::string::npos)
            return Fail(error, "--map " + text + " needs a path after \"=\"; --unmap COM" +
                                   std::to_string(*n) + " gives the port its default device");
        out.emplace_back(*n, text.substr(equals + 1));
    }
    for (const QString& value : unmaps) {
        const std::string text = Encoded(value);
        const std::optional<int> n = ComPortNumber(text);
        if (!n)
            return Fail(error, "--unmap needs COM1 to COM8, not \"" + text + "\"");
        out.emplace_back(*n, std::string());
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i].first == out[i - 1].first)
            return Fail(error, "COM" + std::to_string(out[i].first) +
                                   " is named more than once in --map and --unmap");
    return true;
}

} // namespace

std::optional<int> ComPortNumber(const std::string& port) {
    if (port.size() != 4)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(port[i])) != "COM"[i])
            return std::nullopt;
    if (port[3] < '1' || port[3] > '8')
        return std::nullopt;
    return port[3] - '0';
}

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& out, std::string& error) {
    out = CliOptions{};
    using Names = QStringList;
    const QCommandLineOption help(Names{"h", "help"});
    const QCommandLineOption version("version");
    const QCommandLineOption verbose(Names{"v", "verbose"});
    const QCommandLineOption quiet(Names{"q", "quiet"});
    const QCommandLineOption verify("verify");
    const QCommandLineOption sweep("sweep");
    const QCommandLineOption slaves("slaves", {}, "RANGE");
    const QCommandLineOption port("port", {}, "PORT");
    const QCommandLineOption settings("settings", {}, "S");
    const QCommandLineOption slave("slave", {}, "N");
    const QCommandLineOption timeout("timeout", {}, "MS");
    const QCommandLineOption output(Names{"o", "output"}, {}, "FILE");
    const QCommandLineOption input(Names{"i", "input"}, {}, "FILE");
    const QCommandLineOption format("format", {}, "FORMAT");
    const QCommandLineOption map("map", {}, "COMn=PATH");
    const QCommandLineOption unmap("unmap", {}, "COMn");
    const QCommandLineOption against("against", {}, "DIR");
    QCommandLineParser parser;
    parser.addOptions({help, version, verbose, quiet, verify, sweep, port, settings, slave, slaves,
                       timeout, output, input, format, map, unmap, against});
    QStringList list{QStringLiteral("pelmora-cli")};
    for (const std::string& arg : args)
        list << QFile::decodeName(QByteArray::fromStdString(arg));
    if (!parser.parse(list) && !parser.unknownOptionNames().isEmpty())
        return Fail(error, UnknownOption(args, parser.unknownOptionNames().front().toStdString()));
    if (!parser.errorText().isEmpty()) {
        // Qt's sentence ("Missing value after '-o'.") as one of ours.
        QString text = parser.errorText();
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        return Fail(error, text.toStdString());
    }
    const auto text = [&parser](const QCommandLineOption& option) {
        return QFile::encodeName(parser.value(option)).toStdString();
    };
    out.help = parser.isSet(help);
    out.version = parser.isSet(version);
    out.verbose = parser.isSet(verbose);
    out.quiet = parser.isSet(quiet);
    out.verify = parser.isSet(verify);
    out.sweep = parser.isSet(sweep);
    out.slaves = text(slaves);
    out.port = text(port);
    out.settings = text(settings);
    out.output = text(output);
    out.input = text(input);
    out.against = text(against);
    if (parser.isSet(port) && out.port.empty())
        return Fail(error, "--port needs COM1 to COM8 or a device path");
    if (parser.isSet(timeout)) {
        const std::string value = text(timeout);
        const std::optional<int> n = WholeNumber(value);
        if (!n || *n < 0 || *n > kMaxNetworkTimeout)
            return Fail(error, "--timeout needs milliseconds from 0 to " +
                                   std::to_string(kMaxNetworkTimeout) + ", not \"" + value + "\"");
        out.timeout = n;
    }
    if (parser.isSet(slave)) {
        const std::string value = text(slave);
        const std::optional<int> n = WholeNumber(value);
        if (!n || *n < 0 || *n > 255)
            return Fail(error, "--slave needs an address from 0 to 255, not \"" + value + "\"");
        out.slave = n;
    }
    if (parser.isSet(format)) {
        const std::string value = text(format);
        if (value == "text")
            out.format = ReportFormat::Text;
        else if (value == "csv")
            out.format = ReportFormat::Csv;
        else if (value == "html")
            out.format = ReportFormat::Html;
        else if (value == "json")
            out.format = ReportFormat::Json;
        else if (value == "pdf")
            out.format = ReportFormat::Pdf;
        else
            return Fail(error,
                        "--format needs text, csv, html, json or pdf, not \"" + value + "\"");
    }
    if (!ParsePortMap(parser.values(map), parser.values(unmap), out.portMap, error))
        return false;
    if (out.help || out.version)
        return true;

    std::vector<std::string> positional;
    for (const QString& arg : parser.positionalArguments())
        positional.push_back(QFile::encodeName(arg).toStdString());
    if (positional.empty())
        return Fail(error, "no command given");
    const std::optional<CliCommand> command = CommandOf(positional.front());
    if (!command)
        return Fail(error, "unknown command \"" + positional.front() + "\"");
    out.command = *command;
    positional.erase(positional.begin());
    out.files = positional;

    const bool scan = out.command == CliCommand::Scan;
    const bool siteCommand = out.command == CliCommand::Backup || out.command == CliCommand::Drift;
    const bool write = out.command == CliCommand::Write;
    // A site file: backup's and drift's one argument, and write's to many panels.
    if ((siteCommand || write) && !out.files.empty()) {
        out.site = out.files.front();
        out.files.erase(out.files.begin());
        if (!out.files.empty())
            return Fail(error, "too many arguments");
        if (write &&
            (parser.isSet(slaves) || !out.port.empty() || !out.settings.empty() || out.slave))
            return Fail(error, "write to a site takes the ports and addresses from the site "
                               "file, not --port, --settings, --slave or --slaves");
    }
    if (siteCommand) {
        if (out.site.empty())
            return Fail(error, CommandName(out.command) + " needs a site file");
        if (!out.port.empty() || !out.settings.empty() || out.slave || parser.isSet(slaves))
            return Fail(error, "the site file gives the ports, settings and addresses; " +
                                   CommandName(out.command) +
                                   " takes no --port, --settings, --slave or --slaves");
        if (out.command == CliCommand::Backup && out.output.empty())
            return Fail(error, "backup needs -o DIR, the folder for the saved files");
        if (out.command == CliCommand::Drift && out.against.empty())
            return Fail(error, "drift needs --against DIR, the folder of saved files");
    }
    if (out.command != CliCommand::Drift && parser.isSet(against))
        return Fail(error, "--against goes with drift only");
    const bool device = out.command == CliCommand::Read || write || scan || siteCommand;
    const std::size_t filesWanted = out.command == CliCommand::Show   ? 1
                                    : out.command == CliCommand::Diff ? 2
                                                                      : 0;
    if (out.files.size() != filesWanted)
        return Fail(error, positional.size() > filesWanted
                               ? "too many arguments"
                               : (filesWanted == 2 ? "diff needs two settings files"
                                                   : "show needs a settings file"));
    if (!device && (!out.port.empty() || !out.settings.empty() || out.slave || out.timeout))
        return Fail(error,
                    "--port, --settings, --slave and --timeout go with read, write and scan only");
    if (write && parser.isSet(slaves) && out.slave)
        return Fail(error, "write takes --slave N or --slaves RANGE, not both");
    if (write && parser.isSet(slaves) && !ParseSlaveRange(out.slaves))
        return Fail(error, "--slaves needs addresses from 0 to 255 such as 1-12 or 3,17, not \"" +
                               out.slaves + "\"");
    if (!scan && !write && (parser.isSet(slaves) || out.sweep))
        return Fail(error, "--slaves and --sweep go with scan only");
    if (write && out.sweep)
        return Fail(error, "--sweep goes with scan only");
    if (scan && out.sweep && (!out.slave || parser.isSet(slaves) || !out.settings.empty()))
        return Fail(error, "scan --sweep needs --slave N, and tries the settings itself");
    if (scan && !out.sweep && out.slave)
        return Fail(error, "scan takes --slaves RANGE (--slave goes with --sweep)");
    if (scan && parser.isSet(slaves) && !ParseSlaveRange(out.slaves))
        return Fail(error, "--slaves needs addresses from 0 to 255 such as 1-247 or 3,17, not \"" +
                               out.slaves + "\"");
    if (out.command != CliCommand::Read && out.command != CliCommand::Show &&
        out.command != CliCommand::Backup && parser.isSet(output))
        return Fail(error, "-o goes with read, show and backup only");
    if (out.command != CliCommand::Write && (parser.isSet(input) || out.verify))
        return Fail(error, "-i and --verify go with write only");
    if (out.command == CliCommand::Read && out.output.empty())
        return Fail(error, "read needs -o FILE.dat");
    if (out.command == CliCommand::Write && out.input.empty())
        return Fail(error, "write needs -i FILE.dat");
    const bool diffFormat = out.format == ReportFormat::Text || out.format == ReportFormat::Json;
    if (out.command == CliCommand::Diff && !diffFormat)
        return Fail(error, "diff gives text or json only");
    if (out.command != CliCommand::Ports && !out.portMap.empty())
        return Fail(error, "--map and --unmap go with ports only");
    if (scan && parser.isSet(format) && out.format != ReportFormat::Text &&
        out.format != ReportFormat::Json)
        return Fail(error, "scan gives text or json only");
    if (out.command == CliCommand::Drift && !diffFormat)
        return Fail(error, "drift gives text or json only");
    if (out.command != CliCommand::Show && out.command != CliCommand::Diff && !scan &&
        out.command != CliCommand::Drift && parser.isSet(format))
        return Fail(error, "--format goes with show, diff, scan and drift only");
    if (IsNetworkPortText(out.port)) {
        std::string why;
        if (!ParseNetworkAddress(out.port, &why))
            return Fail(error, "--port: " + why);
        return true;
    }
    if (!out.port.empty() && out.port.find('/') == std::string::npos && !ComPortNumber(out.port))
        return Fail(error, "--port needs COM1 to COM8 or a device path, not \"" + out.port + "\"");
    return true;
}

std::string CliUsage() {
    return R"(Usage: pelmora-cli COMMAND [OPTION]... [FILE]...
Reads, writes and reports the settings of a Pelmora alarm annunciator, with the same device
link and settings files as the Pelmora window.

Commands:
  read [--port PORT] [--settings S] [--slave N] [--timeout MS] [-v] [-q] -o FILE.dat
                        read the panel's settings and save them as a settings file; the old
                        file is replaced only once the new one is complete
  write -i FILE.dat [--port PORT] [--settings S] [--slave N] [--timeout MS] [--verify]
        [-v] [-q]
                        write a settings file to the panel
  show FILE.dat [--format text|csv|html|json|pdf] [-o FILE]
                        every setting with its meaning, for a commissioning record; pdf
                        gives the printable record (paper of the locale, lines to sign),
                        never to a terminal
  diff A.dat B.dat [--format text|json] [-q]
                        the settings that differ between two files (A -> B)
  ports [--map COMn=PATH]... [--unmap COMn]... [-q]
                        COM1 to COM8 with the device each stands for, then every serial port
                        the system reports, each with its adapter, its stable name and why it
                        cannot be opened; with --map or --unmap, change the port map instead
  scan [--port PORT] [--settings S] [--slaves RANGE] [--format text|json] [-v] [-q]
                        ask every address of RANGE (default 1-247) once for its device
                        information and list the panels that answer: address, description,
                        firmware version, number of windows; the time it takes comes first
  scan --sweep --slave N [--port PORT] [--format text|json] [-v] [-q]
                        try the baud rates and parities of the window's communication settings
                        at address N and print the settings the panel answers at
  backup SITE -o DIR [--timeout MS] [-q]
                        read every panel the site file lists and save each as DIR/NAME.dat,
                        with DIR/summary.json; the buses side by side, the panels of one bus
                        one after another
  drift SITE --against DIR [--format text|json] [--timeout MS] [-q]
                        read every panel of the site and list the settings that differ from
                        its file DIR/NAME.dat (saved -> panel)
  write -i FILE.dat --slaves RANGE [--port PORT] [--settings S] [--verify] [-q]
  write -i FILE.dat SITE [--verify] [--timeout MS] [-q]
                        write one settings file to many panels in turn, one result line each

Options:
  -o, --output FILE     read: the settings file to save; show: the report to write; - is
                        standard output; backup: the folder for the saved files (made when
                        missing)
  -i, --input FILE      write: the settings file to send
  --port PORT           COM1 to COM8 (the device the port map names, else /dev/ttyUSB0 to
                        /dev/ttyUSB7), a device path such as /dev/ttyS0, or a network
                        port: rtu-tcp://HOST:PORT (RTU over raw TCP, serial device servers)
                        or modbus-tcp://HOST:PORT (Modbus TCP gateways; the slave address is
                        the unit id); an IPv6 host goes in brackets
  --settings S          baud rate, parity, data bits, stop bits, such as 19200,e,8,1
  --slave N             the panel's slave address, 0 to 255
  --slaves RANGE        scan, write: addresses such as 1-247, 3,17 or 1-20,100
  --against DIR         drift: the folder of the saved files (as backup -o made it)
  --sweep               scan: the line settings at one address instead of the addresses
                        (port, settings and address default to the Pelmora window's own)
  --timeout MS          network ports: time added to the first wait of every try for the
                        network and the gateway, in ms (default 1000); scan: one fixed wait
                        of MS for every address instead of the short wait and late-answer
                        checks
  --map COMn=PATH       ports: COMn stands for PATH from now on, here and in the Pelmora
                        window: a device (/dev/ttyACM0), its stable name under
                        /dev/serial/by-id, or a network port (rtu-tcp://HOST:PORT,
                        modbus-tcp://HOST:PORT); a relative path is made absolute, a bare
                        name is taken under /dev
  --unmap COMn          ports: COMn stands for its default device again
  --verify              write: read the panel back and list every setting that differs
                        (file -> panel)
  --format FORMAT       show: text (default), csv, html, json or pdf; diff, scan and drift:
                        text or json
                        (the JSON is described in man pelmora-cli)
  -v, --verbose         print every frame sent and received in hexadecimal with its time
  -q, --quiet           no status lines ("Reading OK", "No differences"); errors still show
  -h, --help            this text
  --version             the version

An option takes its value as the next argument, attached (-oFILE) or after "="
(--output=FILE); "--" ends the options, so a file name after it may start with "-".
Data (files, reports, differences) goes to standard output; status lines, progress, frames
and errors go to standard error.

Settings files must be regular files: a folder, a device or a named pipe is refused, and a
file is read no further than its first MiB.

Exit status:
  0  success; diff: the files hold the same settings; scan: a panel answered; backup: every
     panel was saved; drift: no panel differs from its file
  1  the panel did not answer or refused, the port cannot be opened, or --verify found a
     difference; diff: the files differ; scan: no panel answered; backup and write to many
     panels: a panel failed (the others are done); drift: a panel differs, or it or its
     saved file cannot be read
  2  the command line was not understood
  3  a settings file or site file is invalid or cannot be read or written, standard output cannot be
     written (a full disk, a closed pipe, a file size limit), or the port map cannot be
     stored
)";
}

} // namespace pelmora
