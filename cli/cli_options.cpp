#include "cli/cli_options.h"

#include <cctype>
#include <charconv>

namespace pelmora {

namespace {

std::optional<int> Number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || at != end)
        return std::nullopt;
    return value;
}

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
    return std::nullopt;
}

bool Fail(std::string& error, const std::string& message) {
    error = message;
    return false;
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
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (name.rfind("--", 0) == 0) {
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        } else if (name.empty() || name[0] != '-' || name == "-") {
            positional.push_back(name);
            continue;
        }
        const auto value = [&](std::string& into) {
            if (inlineValue) {
                into = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
                return Fail(error, "option " + name + " needs a value");
            into = args[++i];
            return true;
        };
        const auto flag = [&](bool& into) {
            if (inlineValue)
                return Fail(error, "option " + name + " takes no value");
            into = true;
            return true;
        };
        bool ok = true;
        std::string text;
        if (name == "--help" || name == "-h") {
            ok = flag(out.help);
        } else if (name == "--version") {
            ok = flag(out.version);
        } else if (name == "--verbose" || name == "-v") {
            ok = flag(out.verbose);
        } else if (name == "--verify") {
            ok = flag(out.verify);
        } else if (name == "--port") {
            ok = value(out.port);
            if (ok && out.port.empty())
                return Fail(error, "--port needs COM1 to COM8 or a device path");
        } else if (name == "--settings") {
            ok = value(out.settings);
        } else if (name == "--slave") {
            ok = value(text);
            const std::optional<int> n = Number(text);
            if (ok && (!n || *n < 0 || *n > 255))
                return Fail(error, "--slave needs an address from 0 to 255, not \"" + text + "\"");
            out.slave = n;
        } else if (name == "-o" || name == "--output") {
            ok = value(out.output);
        } else if (name == "-i" || name == "--input") {
            ok = value(out.input);
        } else if (name == "--format") {
            ok = value(text);
            if (ok && text == "text")
                out.format = ReportFormat::Text;
            else if (ok && text == "csv")
                out.format = ReportFormat::Csv;
            else if (ok && text == "html")
                out.format = ReportFormat::Html;
            else if (ok)
                return Fail(error, "--format needs text, csv or html, not \"" + text + "\"");
        } else {
            return Fail(error, "unknown option " + name);
        }
        if (!ok)
            return false;
    }
    if (out.help || out.version)
        return true;

    if (positional.empty())
        return Fail(error, "no command given");
    const std::optional<CliCommand> command = CommandOf(positional.front());
    if (!command)
        return Fail(error, "unknown command \"" + positional.front() + "\"");
    out.command = *command;
    positional.erase(positional.begin());
    out.files = positional;

    const bool device = out.command == CliCommand::Read || out.command == CliCommand::Write;
    const std::size_t filesWanted = out.command == CliCommand::Show   ? 1
                                    : out.command == CliCommand::Diff ? 2
                                                                      : 0;
    if (out.files.size() != filesWanted)
        return Fail(error, positional.size() > filesWanted
                               ? "too many arguments"
                               : (filesWanted == 2 ? "diff needs two settings files"
                                                   : "show needs a settings file"));
    if (!device && (!out.port.empty() || !out.settings.empty() || out.slave))
        return Fail(error, "--port, --settings and --slave go with read and write only");
    if (out.command != CliCommand::Read && !out.output.empty())
        return Fail(error, "-o goes with read only");
    if (out.command != CliCommand::Write && (!out.input.empty() || out.verify))
        return Fail(error, "-i and --verify go with write only");
    if (out.command == CliCommand::Read && out.output.empty())
        return Fail(error, "read needs -o FILE.dat");
    if (out.command == CliCommand::Write && out.input.empty())
        return Fail(error, "write needs -i FILE.dat");
    if (out.command != CliCommand::Show && out.format != ReportFormat::Text)
        return Fail(error, "--format goes with show only");
    if (!out.port.empty() && out.port.find('/') == std::string::npos && !ComPortNumber(out.port))
        return Fail(error, "--port needs COM1 to COM8 or a device path, not \"" + out.port + "\"");
    return true;
}

std::string CliUsage() {
    return R"(Usage: pelmora-cli COMMAND [options]
Reads, writes and reports the settings of a Pelmora alarm annunciator, with the same device
link and settings files as the Pelmora window.

Commands:
  read --port PORT [--settings S] [--slave N] -o FILE.dat
                        read the panel's settings and save them as a settings file; the old
                        file is replaced only once the new one is complete; -o - writes the
                        file to standard output (the status line then goes to standard error)
  write -i FILE.dat [--port PORT] [--settings S] [--slave N] [--verify]
                        write a settings file to the panel; with --verify read the panel back
                        and list every setting that differs
  show FILE.dat [--format text|csv|html]
                        every setting with its meaning, for a commissioning record
  diff A.dat B.dat      the settings that differ between two files
  ports                 COM1 to COM8: the device each stands for, the adapter, and why a port
                        cannot be opened

Options:
  --port PORT           COM1 to COM8 (the device the port map names, else /dev/ttyUSB0 to
                        /dev/ttyUSB7), or a device path such as /dev/ttyS0
  --settings S          baud rate, parity, data bits, stop bits, such as 19200,e,8,1
  --slave N             the panel's slave address, 0 to 255
                        (port, settings and address default to the Pelmora window's own)
  -v, --verbose         print every frame sent and received in hexadecimal with its time
  -h, --help            this text
  --version             the version

Settings files must be regular files: a folder, a device or a named pipe is refused, and a
file is read no further than its first MiB.

Exit status:
  0  success
  1  the panel did not answer or refused, the port cannot be opened, or --verify found a
     difference
  2  the command line was not understood
  3  a settings file is invalid or cannot be read or written, or standard output cannot be
     written (a full disk, a closed pipe, a file size limit)
)";
}

} // namespace pelmora
