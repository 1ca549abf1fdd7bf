/*
 * Holds the table of commands that the command line is read, refused and run from, and answers
 * questions about it. Each row pairs a command with the options it takes, its argument count, its
 * help text, an optional check of the options as read and its handler. Lookups by name or by
 * command walk the rows in help order and hand back pointers into one table that is built on first
 * use and lives for the run. Refusal messages come from a row's own refusals first, else from
 * kOptionRefusals grouped by the commands that take each option.
 */
#include "cli/command_table.h"

#include "cli/file_commands.h"
#include "cli/panel_commands.h"
#include "cli/ports_command.h"
#include "cli/scan_command.h"
#include "cli/site_commands.h"
#include "cli/slave_range.h"

#include <utility>

namespace pelmora {

namespace {

using enum CliOption;

// The options that go with some commands only, as a refusal names them, in the order a refusal
// looks for them among those given.
constexpr std::pair<CliOption, const char*> kOptionRefusals[] = {
    {Against, "--against"}, {Port, "--port"},     {Settings, "--settings"}, {Slave, "--slave"},
    {Timeout, "--timeout"}, {Slaves, "--slaves"}, {Sweep, "--sweep"},       {Output, "-o"},
    {Input, "-i"},          {Verify, "--verify"}, {Map, "--map"},           {Unmap, "--unmap"},
    {Format, "--format"},   {Jobs, "--jobs"},     {Rs485, "--rs485"},
};

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& words) {
    // Joins with ", " except before the last word, which gets " and ": for {"a","b","c"}, i=0
    // gives "a", i=1 adds ", b", i=2 is the last and adds " and c", giving "a, b and c"; one word
    // stands alone and no words give an empty string.
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

// The commands that take `option`, in the order of the help.
std::vector<std::string> CommandsTaking(CliOption option) {
    // Walks every row, so the names follow the table's order; --slaves, for one, gives {"write",
    // "scan"}. CliRefusalOf compares these lists by value to find options that go with exactly the
    // same commands.
    std::vector<std::string> names;
    for (const CliCommandRow& row : CliCommands())
        if (row.options.Has(option))
            names.emplace_back(row.name);
    return names;
}

// Empty means accepted; csv, html and pdf are refused for commands that only print text or json.
std::string TextOrJson(const CliOptions& o, const std::string& command) {
    if (o.format != ReportFormat::Text && o.format != ReportFormat::Json)
        return command + " gives text or json only";
    return {};
}

// Only -o is required here; every other option of read is left to the parser.
std::string CheckRead(const CliOptions& o, CliOptionSet) {
    return o.output.empty() ? "read needs -o FILE.dat" : "";
}

// The site conflicts are tested first, so write with a site and --slaves reports the site message
// rather than the range or the both-options one. With no site, write -i a.dat --slave 3 --slaves
// 1-5 ends at "not both"; the range text is checked only when --slaves was given, and a missing -i
// is reported last.
std::string CheckWrite(const CliOptions& o, CliOptionSet given) {
    if (!o.site.empty() && given.Overlaps({Slaves, Port, Settings, Slave}))
        return "write to a site takes the ports and addresses from the site file, not --port, "
               "--settings, --slave or --slaves";
    if (!o.site.empty() && given.Has(Rs485))
        return "write to a site takes each port's RS-485 direction from the site file, not "
               "--rs485";
    if (given.Has(Slaves) && given.Has(Slave))
        return "write takes --slave N or --slaves RANGE, not both";
    if (given.Has(Slaves))
        if (std::string problem = SlaveRangeProblem(o.slaves); !problem.empty())
            return problem;
    return o.input.empty() ? "write needs -i FILE.dat" : "";
}

std::string CheckDiff(const CliOptions& o, CliOptionSet) {
    return TextOrJson(o, "diff");
}

// --sweep must come with --slave and without --slaves or --settings, since it tries the settings
// itself; without --sweep, --slave is refused. The range is checked only when --slaves was given,
// and the format last.
std::string CheckScan(const CliOptions& o, CliOptionSet given) {
    if (o.sweep && (!given.Has(Slave) || given.Has(Slaves) || given.Has(Settings)))
        return "scan --sweep needs --slave N, and tries the settings itself";
    if (!o.sweep && given.Has(Slave))
        return "scan takes --slaves RANGE (--slave goes with --sweep)";
    if (given.Has(Slaves))
        if (std::string problem = SlaveRangeProblem(o.slaves); !problem.empty())
            return problem;
    return TextOrJson(o, "scan");
}

// For backup -o names the folder that the saved files go into, not a file.
std::string CheckBackup(const CliOptions& o, CliOptionSet) {
    return o.output.empty() ? "backup needs -o DIR, the folder for the saved files" : "";
}

// --against is tested before the format, so drift with neither reports the missing folder.
std::string CheckDrift(const CliOptions& o, CliOptionSet) {
    if (o.against.empty())
        return "drift needs --against DIR, the folder of saved files";
    return TextOrJson(o, "drift");
}

} // namespace

// The rows are a function-local static, built once on the first call, so every pointer the lookups
// below return stays valid for the whole run. Rows that set no .check, show and ports, leave it
// nullptr.
const std::vector<CliCommandRow>& CliCommands() {
    static const std::vector<CliCommandRow> rows = {
        {
            .command = CliCommand::Read,
            .name = "read",
            .options = {Port, Settings, Slave, Timeout, Output, Rs485},
            .usage =
                R"(  read [--port PORT] [--settings S] [--slave N] [--rs485 MODE] [--timeout MS] [-v] [-q]
        -o FILE.dat
                        read the panel's settings and save them as a settings file; the old
                        file is replaced only once the new one is complete
)",
            .check = CheckRead,
            .run = Read,
        },
        {
            .command = CliCommand::Write,
            .name = "write",
            .options = {Port, Settings, Slave, Slaves, Timeout, Input, Verify, Rs485},
            .arguments = 1,
            .siteArgument = true,
            .usage =
                R"(  write -i FILE.dat [--port PORT] [--settings S] [--slave N] [--rs485 MODE] [--timeout MS]
        [--verify] [-v] [-q]
                        write a settings file to the panel
)",
            .laterUsage =
                R"(  write -i FILE.dat --slaves RANGE [--port PORT] [--settings S] [--rs485 MODE] [--verify]
        [-q]
  write -i FILE.dat SITE [--verify] [--timeout MS] [-q]
                        write one settings file to many panels in turn, one result line each
)",
            .check = CheckWrite,
            .run = Write,
        },
        {
            .command = CliCommand::Show,
            .name = "show",
            .options = {Output, Format},
            .arguments = 1,
            .argumentsMissing = "show needs a settings file",
            .usage = R"(  show FILE.dat [--format text|csv|html|json|pdf] [-o FILE]
                        every setting with its meaning, for a commissioning record; pdf
                        gives the printable record (paper of the locale, lines to sign),
                        never to a terminal
)",
            .run = Show,
        },
        {
            .command = CliCommand::Diff,
            .name = "diff",
            .options = {Format},
            .arguments = 2,
            .argumentsMissing = "diff needs two settings files",
            .usage = R"(  diff A.dat B.dat [--format text|json] [-q]
                        the settings that differ between two files (A -> B)
)",
            .check = CheckDiff,
            .run = Diff,
            .differenceStatus = true,
        },
        {
            .command = CliCommand::Ports,
            .name = "ports",
            .options = {Map, Unmap},
            .usage = R"(  ports [--map COMn=PATH]... [--unmap COMn]... [-q]
                        COM1 to COM8 with the device each stands for, then every serial port
                        the system reports, each with its adapter, its stable name and why it
                        cannot be opened; with --map or --unmap, change the port map instead
)",
            .run = Ports,
        },
        {
            .command = CliCommand::Scan,
            .name = "scan",
            .options = {Port, Settings, Slave, Slaves, Timeout, Sweep, Format, Rs485},
            .usage =
                R"(  scan [--port PORT] [--settings S] [--slaves RANGE] [--rs485 MODE] [--format text|json]
        [-v] [-q]
                        ask every address of RANGE (default 1-247) once for its device
                        information and list the panels that answer: address, description,
                        firmware version, number of windows; the time it takes comes first
  scan --sweep --slave N [--port PORT] [--rs485 MODE] [--format text|json] [-v] [-q]
                        try the baud rates and parities of the window's communication settings
                        at address N and print the settings the panel answers at
)",
            .check = CheckScan,
            .run = Scan,
        },
        {
            .command = CliCommand::Backup,
            .name = "backup",
            .options = {Output, Timeout, Jobs},
            .arguments = 1,
            .argumentsMissing = "backup needs a site file",
            .siteArgument = true,
            .refusals = {{{Port, Settings, Slave, Slaves},
                          "the site file gives the ports, settings and addresses; backup takes "
                          "no --port, --settings, --slave or --slaves"},
                         {{Rs485},
                          "the site file gives each port's RS-485 direction; backup takes no "
                          "--rs485"}},
            .usage = R"(  backup SITE -o DIR [--timeout MS] [--jobs N] [-v] [-q]
                        read every panel the site file lists and save each as DIR/NAME.dat,
                        with DIR/summary.json; the buses side by side, the panels of one bus
                        one after another
)",
            .check = CheckBackup,
            .run = Backup,
        },
        {
            .command = CliCommand::Drift,
            .name = "drift",
            .options = {Against, Format, Timeout, Jobs},
            .arguments = 1,
            .argumentsMissing = "drift needs a site file",
            .siteArgument = true,
            .refusals = {{{Port, Settings, Slave, Slaves},
                          "the site file gives the ports, settings and addresses; drift takes "
                          "no --port, --settings, --slave or --slaves"},
                         {{Rs485},
                          "the site file gives each port's RS-485 direction; drift takes no "
                          "--rs485"}},
            .usage =
                R"(  drift SITE --against DIR [--format text|json] [--timeout MS] [--jobs N] [-v]
        [-q]
                        read every panel of the site and list the settings that differ from
                        its file DIR/NAME.dat (saved -> panel)
)",
            .check = CheckDrift,
            .run = Drift,
            .differenceStatus = true,
        },
    };
    // A reference to the one static table; callers never copy it.
    return rows;
}

// Exact, case-sensitive match on the row's name; nullptr for a word that names no command.
const CliCommandRow* CliCommandNamed(const std::string& name) {
    for (const CliCommandRow& row : CliCommands())
        if (name == row.name)
            return &row;
    return nullptr;
}

// CliCommand::None has no row, so it gives nullptr.
const CliCommandRow* CliCommandRowOf(CliCommand command) {
    for (const CliCommandRow& row : CliCommands())
        if (row.command == command)
            return &row;
    return nullptr;
}

// Every CliOption enumerator has an entry in kOptionRefusals, so the empty string comes only from
// a value outside the enum.
const char* CliOptionName(CliOption option) {
    for (const auto& [id, name] : kOptionRefusals)
        if (id == option)
            return name;
    return "";
}

// The row's own refusals are tried in row order and the first one that shares an option with
// `refused` wins; backup given --port --rs485 reports the ports message, not the RS-485 one.
std::string CliRefusalOf(const CliCommandRow& row, CliOptionSet refused) {
    for (const CliRefusal& refusal : row.refusals)
        if (refused.Overlaps(refusal.options))
            return refusal.message;
    // The first refused option, with every other that goes with the same commands, and those
    // commands as the table has them.
    for (const auto& [option, name] : kOptionRefusals) {
        // Only the first refused option in kOptionRefusals order is reported, so --against is
        // named before --port when both are given.
        if (!refused.Has(option))
            continue;
        // `alike` always includes the option itself, since its own list of commands matches. For
        // show given --port: read, write and scan take --port, and so do --settings, --slave and
        // --rs485, giving "--port, --settings, --slave and --rs485 go with read, write and scan
        // only".
        const std::vector<std::string> commands = CommandsTaking(option);
        std::vector<std::string> alike;
        for (const auto& [other, otherName] : kOptionRefusals)
            if (CommandsTaking(other) == commands)
                alike.emplace_back(otherName);
        // The verb follows the count: "goes with" for one option, "go with" for several.
        return Listed(alike) + (alike.size() == 1 ? " goes with " : " go with ") +
               Listed(commands) + " only";
    }
    // Empty when `refused` holds no option at all.
    return {};
}

} // namespace pelmora
