/*
 * Turns pelmora-cli's arguments into a CliOptions and builds the usage text. ParseCliOptions
 * registers the general options and the command-bound ones with a QCommandLineParser, passing
 * every argument through the file-name encoding both ways. It then checks values one option at a
 * time: timeout, jobs, slave, rs485, format and the port map. Each failure goes through Fail,
 * which sets the message and returns false. Unless help or version was asked, TakeCommand then
 * applies the command's table row, and CheckPort runs last; ComPortNumber serves both the port map
 * and the port check.
 */
#include "cli/cli_options.h"

#include "cli/command_table.h"
#include "cli/whole_number.h"
#include "link/network_address.h"
#include "link/slave_address.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <map>

namespace pelmora {

namespace {

// The match is exact and case-sensitive: "JSON" is not a format and gives nullopt.
std::optional<ReportFormat> FormatNamed(const std::string& name) {
    static const std::pair<const char*, ReportFormat> formats[] = {
        {"text", ReportFormat::Text}, {"csv", ReportFormat::Csv}, {"html", ReportFormat::Html},
        {"json", ReportFormat::Json}, {"pdf", ReportFormat::Pdf},
    };
    for (const auto& [each, format] : formats)
        if (name == each)
            return format;
    return std::nullopt;
}

// Lets every check set the message and return false in one statement.
bool Fail(std::string& error, const std::string& message) {
    error = message;
    return false;
}

// Names the option as typed; one letter of a group such as -panel.dat also names the group,
// and a group that looks like a file name gets the way to give it.
std::string UnknownOption(const std::vector<std::string>& args, const std::string& name) {
    // Names longer than one letter came from a long option. For a single letter, the search below
    // looks before "--" for the first short group that holds it, so a typed -panel.dat with an
    // unknown "a" reads "unknown option -a in -panel.dat; a file name that starts with - goes
    // after --".
    if (name.size() > 1)
        return "unknown option --" + name;
    std::string message = "unknown option -" + name;
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        // Skips two-character arguments such as "-o", anything not starting with one dash, and
        // long options.
        if (arg.size() <= 2 || arg[0] != '-' || arg[1] == '-' ||
            arg.find(name) == std::string::npos)
            continue;
        message += " in " + arg;
        // A dot or slash in the group suggests a path rather than letters of options.
        if (arg.find_first_of("./") != std::string::npos)
            message += "; a file name that starts with - goes after --";
        break;
    }
    return message;
}

// The inverse of the decodeName applied to each argument before parsing, so values reach the rest
// of the program as the bytes that were typed.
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
        // A path of nothing but spaces counts as missing; otherwise the path is kept as typed,
        // spaces included.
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
        // An empty path is how an unmap is recorded in the same list.
        out.emplace_back(*n, std::string());
    }
    // Sorting by port alone puts repeated ports side by side, so one pass over neighbours finds
    // them: --map COM2=/dev/a --unmap COM2 gives two entries for port 2 and fails, whatever order
    // they were given in.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i].first == out[i - 1].first)
            return Fail(error, "COM" + std::to_string(out[i].first) +
                                   " is named more than once in --map and --unmap");
    return true;
}

// The command and its arguments, and what the command's row says of the options given.
bool TakeCommand(std::vector<std::string> positional, CliOptionSet given, CliOptions& out,
                 std::string& error) {
    // The first positional argument names the command; the rest are its arguments.
    if (positional.empty())
        return Fail(error, "no command given");
    const CliCommandRow* const row = CliCommandNamed(positional.front());
    if (!row)
        return Fail(error, "unknown command \"" + positional.front() + "\"");
    out.command = row->command;
    positional.erase(positional.begin());
    // More arguments than the row takes always fails. Fewer fails only when the row has a message
    // for that case.
    if (positional.size() > row->arguments)
        return Fail(error, "too many arguments");
    if (positional.size() < row->arguments && row->argumentsMissing)
        return Fail(error, row->argumentsMissing);
    // With a site argument, the first argument is the site and files stays empty.
    if (row->siteArgument && !positional.empty())
        out.site = positional.front();
    else
        out.files = positional;
    // Options given that the row does not list are refused with the row's own wording.
    if (const CliOptionSet refused = given.Without(row->options); !refused.Empty())
        return Fail(error, CliRefusalOf(*row, refused));
    // A row may add its own check of the whole result, which reports a problem as non-empty text.
    if (row->check) {
        if (std::string wrong = row->check(out, given); !wrong.empty())
            return Fail(error, wrong);
    }
    return true;
}

// A port as --port gives it: a network port, COM1 to COM8, a device path, or none.
bool CheckPort(const std::string& port, std::string& error) {
    // Network text is parsed here only to report its errors; the address itself is not kept.
    if (IsNetworkPortText(port)) {
        std::string why;
        if (!ParseNetworkAddress(port, &why))
            return Fail(error, "--port: " + why);
        return true;
    }
    // An empty port passes, meaning none was given. Any text with a slash is taken as a device
    // path unchecked, so "/dev/ttyS0" passes while "ttyS0" and "COM9" are refused.
    if (!port.empty() && port.find('/') == std::string::npos && !ComPortNumber(port))
        return Fail(error, "--port needs COM1 to COM8 or a device path, not \"" + port + "\"");
    return true;
}

} // namespace

// Exactly four characters, "COM" in any case, then a digit from 1 to 8: "com3" gives 3, while
// "COM9" and "COM10" give nullopt.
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
    // Clears fields left from any earlier call, so only this command line counts.
    out = CliOptions{};
    using Names = QStringList;
    const QCommandLineOption help(Names{"h", "help"});
    const QCommandLineOption version("version");
    const QCommandLineOption verbose(Names{"v", "verbose"});
    const QCommandLineOption quiet(Names{"q", "quiet"});
    // The options that go with some commands only.
    const std::map<CliOption, QCommandLineOption> options = {
        {CliOption::Verify, QCommandLineOption("verify")},
        {CliOption::Sweep, QCommandLineOption("sweep")},
        {CliOption::Port, QCommandLineOption("port", {}, "PORT")},
        {CliOption::Settings, QCommandLineOption("settings", {}, "S")},
        {CliOption::Slave, QCommandLineOption("slave", {}, "N")},
        {CliOption::Slaves, QCommandLineOption("slaves", {}, "RANGE")},
        {CliOption::Timeout, QCommandLineOption("timeout", {}, "MS")},
        {CliOption::Output, QCommandLineOption(Names{"o", "output"}, {}, "FILE")},
        {CliOption::Input, QCommandLineOption(Names{"i", "input"}, {}, "FILE")},
        {CliOption::Format, QCommandLineOption("format", {}, "FORMAT")},
        {CliOption::Map, QCommandLineOption("map", {}, "COMn=PATH")},
        {CliOption::Unmap, QCommandLineOption("unmap", {}, "COMn")},
        {CliOption::Against, QCommandLineOption("against", {}, "DIR")},
        {CliOption::Jobs, QCommandLineOption("jobs", {}, "N")},
        {CliOption::Rs485, QCommandLineOption("rs485", {}, "MODE")},
    };
    // Only the general options and the map's entries are known; any other name makes parse fail as
    // unknown.
    QCommandLineParser parser;
    parser.addOptions({help, version, verbose, quiet});
    for (const auto& [id, option] : options)
        parser.addOption(option);
    // Qt's parser treats the first element as the program name, so one is put in front of the real
    // arguments.
    QStringList list{QStringLiteral("pelmora-cli")};
    for (const std::string& arg : args)
        list << QFile::decodeName(QByteArray::fromStdString(arg));
    // Unknown options are handled first so they get the message of UnknownOption; parse can also
    // fail for a missing value, which is handled next.
    if (!parser.parse(list) && !parser.unknownOptionNames().isEmpty())
        return Fail(error, UnknownOption(args, parser.unknownOptionNames().front().toStdString()));
    // "Missing value after '-o'." becomes "missing value after '-o'".
    if (!parser.errorText().isEmpty()) {
        // Qt's sentence ("Missing value after '-o'.") as one of ours.
        QString text = parser.errorText();
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        return Fail(error, text.toStdString());
    }
    // Only command-bound options are gathered, so help, version, verbose and quiet are never
    // refused by a command's row.
    CliOptionSet given;
    for (const auto& [id, qt] : options)
        if (parser.isSet(qt))
            given.Add(id);
    // For an option that was not given this yields empty text, which is why the string fields
    // below may be empty.
    const auto text = [&](CliOption id) {
        return QFile::encodeName(parser.value(options.at(id))).toStdString();
    };
    out.help = parser.isSet(help);
    out.version = parser.isSet(version);
    out.verbose = parser.isSet(verbose);
    out.quiet = parser.isSet(quiet);
    out.verify = given.Has(CliOption::Verify);
    out.sweep = given.Has(CliOption::Sweep);
    out.slaves = text(CliOption::Slaves);
    out.port = text(CliOption::Port);
    out.settings = text(CliOption::Settings);
    out.output = text(CliOption::Output);
    out.input = text(CliOption::Input);
    out.against = text(CliOption::Against);
    // An empty --port= is refused here because CheckPort would otherwise take empty to mean no
    // port.
    if (given.Has(CliOption::Port) && out.port.empty())
        return Fail(error, "--port needs COM1 to COM8 or a device path");
    if (given.Has(CliOption::Timeout)) {
        const std::string value = text(CliOption::Timeout);
        const std::optional<int> n = WholeNumber(value);
        // Values from 0 up to kMaxNetworkTimeout inclusive are accepted; anything WholeNumber
        // rejects fails as well.
        if (!n || *n < 0 || *n > kMaxNetworkTimeout)
            return Fail(error, "--timeout needs milliseconds from 0 to " +
                                   std::to_string(kMaxNetworkTimeout) + ", not \"" + value + "\"");
        out.timeout = n;
    }
    if (given.Has(CliOption::Jobs)) {
        const std::string value = text(CliOption::Jobs);
        const std::optional<int> n = WholeNumber(value);
        if (!n || *n < 1 || *n > kMaxJobs)
            return Fail(error, "--jobs needs a number of buses from 1 to " +
                                   std::to_string(kMaxJobs) + ", not \"" + value + "\"");
        out.jobs = *n;
    }
    if (given.Has(CliOption::Slave)) {
        const std::string value = text(CliOption::Slave);
        const std::optional<int> n = WholeNumber(value);
        // SinglePanelAddress decides which addresses pass; the message gives the range from the
        // broadcast address to the highest.
        if (!n || !SinglePanelAddress(*n))
            return Fail(error, "--slave needs an address from " +
                                   std::to_string(kBroadcastAddress) + " to " +
                                   std::to_string(kHighestAddress) + ", not \"" + value + "\"");
        out.slave = n;
    }
    if (given.Has(CliOption::Rs485)) {
        const std::string value = text(CliOption::Rs485);
        out.rs485 = ParseRs485Mode(value);
        if (!out.rs485)
            return Fail(error, std::string("--rs485 needs ") + kRs485ModeWords + ", not \"" +
                                   value + "\"");
    }
    if (given.Has(CliOption::Format)) {
        const std::string value = text(CliOption::Format);
        const std::optional<ReportFormat> format = FormatNamed(value);
        if (!format)
            return Fail(error,
                        "--format needs text, csv, html, json or pdf, not \"" + value + "\"");
        out.format = *format;
    }
    // The port map is checked before the help and version early return, so a bad --map fails even
    // alongside --help.
    if (!ParsePortMap(parser.values(options.at(CliOption::Map)),
                      parser.values(options.at(CliOption::Unmap)), out.portMap, error))
        return false;
    // Help and version need no command, so the command and port checks are skipped.
    if (out.help || out.version)
        return true;

    std::vector<std::string> positional;
    for (const QString& arg : parser.positionalArguments())
        positional.push_back(QFile::encodeName(arg).toStdString());
    // The command is checked before the port, so a command error is reported even when the port is
    // also wrong.
    return TakeCommand(positional, given, out, error) && CheckPort(out.port, error);
}

// Puts the fixed heading first, then each command row's usage and then each row's later usage,
// both in table order, and the options and exit-status text last.
std::string CliUsage() {
    std::string usage = R"(Usage: pelmora-cli COMMAND [OPTION]... [FILE]...
Reads, writes and reports the settings of a Pelmora alarm annunciator, with the same device
link and settings files as the Pelmora window.

Commands:
)";
    for (const CliCommandRow& row : CliCommands())
        usage += row.usage;
    for (const CliCommandRow& row : CliCommands())
        usage += row.laterUsage;
    return usage + R"(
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
  --slave N             the panel's slave address, 0 to 255 (0, the broadcast address, only
                        for a panel alone on its line: every panel on a line takes a write
                        to it)
  --slaves RANGE        scan, write: addresses 1 to 247 such as 1-247, 3,17 or 1-20,100 (never
                        0, which reaches every panel on the line, nor 248 to 255, reserved)
  --rs485 MODE          read, write, scan: off, rts-high or rts-low: RTS switches an RS-485
                        adapter's direction, high or low while sending (default: the port
                        map's choice for COMn, else off)
  --against DIR         drift: the folder of the saved files (as backup -o made it)
  --jobs N              backup and drift: read at most N buses at a time (default 16)
  --sweep               scan: the line settings at one address instead of the addresses
                        (port, settings and address default to the Pelmora window's own)
  --timeout MS          time added to the first wait of every try, in ms: on network ports
                        for the network and the gateway (default 1000); read and write on a
                        serial line, for a panel that answers late (default 0; scan names
                        the value a late panel needs); scan: one fixed wait of MS for every
                        address instead of the short wait and late-answer checks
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
  -v, --verbose         print every frame sent and received in hexadecimal with its time,
                        and what each request asks: read 0x1100 (5 registers), ...
  -q, --quiet           no status lines ("Reading OK", "No differences"); errors still show
  -h, --help            this text
  --version             the version

An option takes its value as the next argument, attached (-oFILE) or after "="
(--output=FILE); "--" ends the options, so a file name after it may start with "-".
Data (files, reports, differences) goes to standard output; status lines, progress, frames
and errors go to standard error.

Settings files and site files must be regular files: a folder, a device or a named pipe is
refused, and so is a settings file larger than 1 MiB or a site file larger than 4 MiB, none of
it used.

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
  130, 143
     stopped by SIGINT (Ctrl-C) or SIGTERM: the exchange under way ends in order, the port
     closes, and nothing more is sent; files already saved stay
)";
}

} // namespace pelmora
