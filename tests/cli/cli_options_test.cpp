// The command line of pelmora-cli as parsed, without running it.
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelmora {
namespace {

// One row of the table below holds the arguments without the program name, whether parsing must
// succeed, and on success the command and files expected. The name becomes the test's name, so it
// must be unique and made of letters. Rows that must fail leave command and file empty, and those
// fields go unchecked.
struct OptionsCase {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    CliCommand command;
    std::string file; // the file the command works on: -o, -i, or the files, one per line
};

// A case shows as the command line it stands for.
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << "pelmora-cli";
    // Lets gtest show a failing row as the command line it stands for, such as pelmora-cli read -o
    // a.dat, instead of the struct's bytes.
    for (const std::string& a : c.args)
        *os << ' ' << a;
}

// The file names a command takes, as one text.
std::string FilesOf(const CliOptions& o) {
    // Read reports its -o file and Write its -i file. Every other command joins its files with a
    // newline between them, so diff a.dat b.dat gives "a.dat\nb.dat", and a command without files
    // gives an empty text.
    if (o.command == CliCommand::Read)
        return o.output;
    if (o.command == CliCommand::Write)
        return o.input;
    std::string files;
    for (const std::string& f : o.files)
        files += (files.empty() ? "" : "\n") + f;
    return files;
}

class CliOptionsTable : public testing::TestWithParam<OptionsCase> {};

// Checks only the outcome, the command and the files, and prints the parser's message when the
// outcome differs. Exact error wording is checked in the tests below, so here a failure need only
// give some message.
TEST_P(CliOptionsTable, Parses) {
    const OptionsCase& c = GetParam();
    CliOptions o;
    std::string error;
    EXPECT_EQ(ParseCliOptions(c.args, o, error), c.ok) << error;
    if (c.ok) {
        EXPECT_EQ(o.command, c.command);
        // FilesOf picks the field by command, so one column covers -o, -i and the positional
        // files.
        EXPECT_EQ(FilesOf(o), c.file);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// The last argument names each instance after its row, such as
// Cases/CliOptionsTable.Parses/DiffTwoFiles. Among the rows, --help makes parsing succeed with no
// command even beside an unknown command. A name starting with - is a file only after --, and
// anything after -- is a file, even --verify. Show takes -o, but its file is still the one shown.
// COM9 and an empty --port= are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOptionsTable,
    testing::Values(
        OptionsCase{
            "ReadWithEverything",
            {"read", "--port", "com3", "--settings", "9600,n,8,1", "--slave=7", "-o", "a.dat"},
            true,
            CliCommand::Read,
            "a.dat"},
        OptionsCase{"ReadWithoutOutput", {"read", "--port", "/dev/ttyS0"}, false, {}, {}},
        OptionsCase{"PortBeyondCom8", {"read", "--port", "COM9", "-o", "a.dat"}, false, {}, {}},
        OptionsCase{"EmptyPort", {"read", "--port=", "-o", "a.dat"}, false, {}, {}},
        OptionsCase{"SlaveBeyond255", {"read", "--slave", "256", "-o", "a.dat"}, false, {}, {}},
        OptionsCase{"OutputAttached", {"read", "-oa.dat"}, true, CliCommand::Read, "a.dat"},
        OptionsCase{
            "OutputAfterEquals", {"--output=a.dat", "read"}, true, CliCommand::Read, "a.dat"},
        OptionsCase{"OutputStandard", {"read", "-o", "-"}, true, CliCommand::Read, "-"},
        OptionsCase{"OutputTwiceLastWins",
                    {"read", "-o", "a.dat", "-ob.dat"},
                    true,
                    CliCommand::Read,
                    "b.dat"},
        OptionsCase{"OutputWithoutValue", {"read", "-o"}, false, {}, {}},
        OptionsCase{
            "OutputOnShow", {"show", "a.dat", "-o", "b.pdf"}, true, CliCommand::Show, "a.dat"},
        OptionsCase{"OutputOnDiff", {"diff", "a.dat", "b.dat", "-o", "c.txt"}, false, {}, {}},
        OptionsCase{"WriteVerifyVerbose",
                    {"write", "-i", "a.dat", "--verify", "-v"},
                    true,
                    CliCommand::Write,
                    "a.dat"},
        OptionsCase{
            "InputAttachedInAGroup", {"write", "-qvia.dat"}, true, CliCommand::Write, "a.dat"},
        OptionsCase{"InputAfterEquals",
                    {"write", "--input=a.dat", "--quiet"},
                    true,
                    CliCommand::Write,
                    "a.dat"},
        OptionsCase{"WriteWithoutInput", {"write", "--verify"}, false, {}, {}},
        OptionsCase{"FlagWithValue", {"write", "-i", "a.dat", "--verify=1"}, false, {}, {}},
        OptionsCase{
            "ShowHtml", {"show", "a.dat", "--format", "html"}, true, CliCommand::Show, "a.dat"},
        OptionsCase{
            "ShowJson", {"show", "--format=json", "a.dat"}, true, CliCommand::Show, "a.dat"},
        OptionsCase{
            "ShowPdf", {"show", "a.dat", "--format", "pdf"}, true, CliCommand::Show, "a.dat"},
        OptionsCase{"ShowWithPort", {"show", "a.dat", "--port", "COM1"}, false, {}, {}},
        OptionsCase{"EndOfOptions", {"show", "--", "-a.dat"}, true, CliCommand::Show, "-a.dat"},
        OptionsCase{"DashFileWithoutEnd", {"show", "-a.dat"}, false, {}, {}},
        OptionsCase{"OptionAfterEndIsAFile",
                    {"diff", "a.dat", "--", "--verify"},
                    true,
                    CliCommand::Diff,
                    "a.dat\n--verify"},
        OptionsCase{"DiffOneFile", {"diff", "a.dat"}, false, {}, {}},
        OptionsCase{
            "DiffTwoFiles", {"diff", "a.dat", "b.dat"}, true, CliCommand::Diff, "a.dat\nb.dat"},
        OptionsCase{"DiffJsonQuiet",
                    {"diff", "-q", "a.dat", "b.dat", "--format", "json"},
                    true,
                    CliCommand::Diff,
                    "a.dat\nb.dat"},
        OptionsCase{"DiffCsv", {"diff", "a.dat", "b.dat", "--format", "csv"}, false, {}, {}},
        OptionsCase{"Ports", {"ports"}, true, CliCommand::Ports, ""},
        OptionsCase{"PortsWithFormat", {"ports", "--format", "json"}, false, {}, {}},
        OptionsCase{"PortsExtra", {"ports", "extra"}, false, {}, {}},
        OptionsCase{
            "Scan", {"scan", "--port", "COM2", "--slaves", "1-20,30"}, true, CliCommand::Scan, ""},
        OptionsCase{"ScanJson", {"scan", "--format", "json"}, true, CliCommand::Scan, ""},
        OptionsCase{"ScanCsv", {"scan", "--format", "csv"}, false, {}, {}},
        OptionsCase{"ScanBadRange", {"scan", "--slaves", "20-1"}, false, {}, {}},
        OptionsCase{"ScanWithOneSlave", {"scan", "--slave", "3"}, false, {}, {}},
        OptionsCase{"Sweep", {"scan", "--sweep", "--slave", "3"}, true, CliCommand::Scan, ""},
        OptionsCase{"SweepWithoutSlave", {"scan", "--sweep"}, false, {}, {}},
        OptionsCase{"SweepWithSettings",
                    {"scan", "--sweep", "--slave", "3", "--settings", "9600,n,8,1"},
                    false,
                    {},
                    {}},
        OptionsCase{"SweepOnRead", {"read", "-o", "a.dat", "--sweep"}, false, {}, {}},
        OptionsCase{"HelpShort", {"-h"}, true, CliCommand::None, ""},
        OptionsCase{"HelpWithAnythingElse", {"flash", "--help"}, true, CliCommand::None, ""},
        OptionsCase{"Version", {"--version"}, true, CliCommand::None, ""},
        OptionsCase{"UnknownLong", {"ports", "--bogus"}, false, {}, {}},
        OptionsCase{"UnknownShort", {"-x", "ports"}, false, {}, {}},
        OptionsCase{"UnknownCommand", {"flash"}, false, {}, {}},
        OptionsCase{"NoCommand", {}, false, {}, {}}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

// One CliOptions is parsed into three times. The group -qvi sets quiet and verbose and takes
// a.dat, the next argument, as the value of -i. --slave accepts 0 here, while --slaves refuses it.
TEST(CliOptions, SetsEveryFlag) {
    CliOptions o;
    std::string error;
    ASSERT_TRUE(ParseCliOptions({"write", "-qvi", "a.dat", "--verify", "--slave", "0"}, o, error))
        << error;
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.verbose);
    EXPECT_TRUE(o.verify);
    EXPECT_EQ(o.slave, 0);
    ASSERT_TRUE(ParseCliOptions({"--version"}, o, error));
    EXPECT_TRUE(o.version);
    // quiet was true after the first parse and is false now, so each parse starts from defaults
    // rather than adding to what the options held.
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.slave);
    ASSERT_TRUE(ParseCliOptions({"show", "x.dat", "--format=json"}, o, error));
    EXPECT_EQ(o.format, ReportFormat::Json);
    // With no --rs485 given, the direction stays unset.
    EXPECT_FALSE(o.rs485);
}

// --rs485 on each command that opens a port, by its three words only.
TEST(CliOptions, TakesAnRs485Direction) {
    // Each case pairs a command line with the direction it must give. The value may follow as the
    // next argument or after =, and write with --slaves takes it just as write with one address
    // does.
    const std::pair<std::vector<std::string>, std::optional<Rs485Mode>> cases[] = {
        {{"read", "-o", "a.dat", "--rs485", "rts-high"}, Rs485Mode::RtsHigh},
        {{"write", "-i", "a.dat", "--rs485=rts-low"}, Rs485Mode::RtsLow},
        {{"write", "-i", "a.dat", "--slaves", "1-3", "--rs485", "off"}, Rs485Mode::Off},
        {{"scan", "--rs485", "rts-high"}, Rs485Mode::RtsHigh},
        {{"scan", "--sweep", "--slave", "3", "--rs485", "rts-low"}, Rs485Mode::RtsLow},
    };
    for (const auto& [args, mode] : cases) {
        CliOptions o;
        std::string error;
        ASSERT_TRUE(ParseCliOptions(args, o, error)) << error;
        // args.back() is the mode word, or the whole option for the = form, and tells which case
        // failed.
        EXPECT_EQ(o.rs485, mode) << args.back();
    }
}

// The messages a user sees, one line each.
TEST(CliOptions, SaysWhatWentWrong) {
    // These are exact texts. An unknown letter in a group of short options names both the letter
    // and the group. A value is quoted as given, so an empty --rs485 shows as "" and upper case is
    // refused.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"ports", "--bogus"}, "unknown option --bogus"},
        {{"-vx", "ports"}, "unknown option -x in -vx"},
        {{"show", "-a.dat"},
         "unknown option -a in -a.dat; a file name that starts with - goes "
         "after --"},
        {{"read", "-o"}, "missing value after '-o'"},
        {{"write", "-i", "a.dat", "--verify=1"}, "unexpected value after '--verify'"},
        {{"show", "a.dat", "--format", "xml"},
         "--format needs text, csv, html, json or pdf, not \"xml\""},
        {{"read", "-o", "a.dat", "--rs485", "RTS-HIGH"},
         "--rs485 needs off, rts-high or rts-low, not \"RTS-HIGH\""},
        {{"read", "-o", "a.dat", "--rs485", ""},
         "--rs485 needs off, rts-high or rts-low, not \"\""},
    };
    // Every case must both fail and give exactly this text. The error string is new for each case,
    // so no earlier message can remain in it.
    for (const auto& [args, message] : cases) {
        CliOptions o;
        std::string error;
        EXPECT_FALSE(ParseCliOptions(args, o, error));
        EXPECT_EQ(error, message);
    }
}

// Each command refuses what does not go with it, and says what it is missing, in one line.
TEST(CliOptions, RefusesWhatACommandDoesNotTake) {
    // This prefix is shared by the messages where backup or drift is given a port option, since
    // their ports come from the site file.
    const std::string sitePorts = "the site file gives the ports, settings and addresses; ";
    // Address ranges must lie in 1 to 247 and run upward. The message names the first address that
    // breaks the rule, so 240-250 is refused for 248 and 3,0 for 0. A write given a site file as
    // an argument takes its ports, addresses and RS-485 direction from that file. --timeout allows
    // 0 to 600000 ms, and --port refuses the bare name ttyS0.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"read", "-o", "a.dat", "x.dat"}, "too many arguments"},
        {{"show"}, "show needs a settings file"},
        {{"diff", "a.dat"}, "diff needs two settings files"},
        {{"backup", "-o", "out"}, "backup needs a site file"},
        {{"drift", "site.csv", "b.csv", "--against", "saved"}, "too many arguments"},
        {{"read"}, "read needs -o FILE.dat"},
        {{"write"}, "write needs -i FILE.dat"},
        {{"backup", "site.csv"}, "backup needs -o DIR, the folder for the saved files"},
        {{"drift", "site.csv"}, "drift needs --against DIR, the folder of saved files"},
        {{"show", "a.dat", "--against", "saved"}, "--against goes with drift only"},
        {{"show", "a.dat", "--timeout", "5"},
         "--timeout goes with read, write, scan, backup and drift only"},
        {{"ports", "--settings", "9600,n,8,1"},
         "--port, --settings, --slave and --rs485 go with read, write and scan only"},
        {{"read", "-o", "a.dat", "--slaves", "1-3"}, "--slaves goes with write and scan only"},
        {{"read", "-o", "a.dat", "--sweep"}, "--sweep goes with scan only"},
        {{"write", "-i", "a.dat", "--sweep"}, "--sweep goes with scan only"},
        {{"diff", "a.dat", "b.dat", "-o", "c"}, "-o goes with read, show and backup only"},
        {{"scan", "-i", "a.dat"}, "-i and --verify go with write only"},
        {{"read", "-o", "a.dat", "--verify"}, "-i and --verify go with write only"},
        {{"ports", "--format", "json"}, "--format goes with show, diff, scan and drift only"},
        {{"backup", "site.csv", "-o", "out", "--port", "COM1"},
         sitePorts + "backup takes no --port, --settings, --slave or --slaves"},
        {{"drift", "site.csv", "--against", "saved", "--slaves", "1-3"},
         sitePorts + "drift takes no --port, --settings, --slave or --slaves"},
        {{"show", "a.dat", "--rs485", "off"},
         "--port, --settings, --slave and --rs485 go with read, write and scan only"},
        {{"backup", "site.csv", "-o", "out", "--rs485", "rts-high"},
         "the site file gives each port's RS-485 direction; backup takes no --rs485"},
        {{"drift", "site.csv", "--against", "saved", "--rs485", "off"},
         "the site file gives each port's RS-485 direction; drift takes no --rs485"},
        {{"write", "-i", "a.dat", "site.csv", "--rs485", "rts-low"},
         "write to a site takes each port's RS-485 direction from the site file, not --rs485"},
        {{"drift", "site.csv", "--against", "saved", "--format", "csv"},
         "drift gives text or json only"},
        {{"write", "-i", "a.dat", "site.csv", "--slave", "3"},
         "write to a site takes the ports and addresses from the site file, not --port, "
         "--settings, --slave or --slaves"},
        {{"write", "-i", "a.dat", "--slave", "3", "--slaves", "1-3"},
         "write takes --slave N or --slaves RANGE, not both"},
        {{"write", "-i", "a.dat", "--slaves", "1-300"},
         "--slaves needs addresses from 1 to 247 such as 1-12 or 3,17, not \"1-300\""},
        {{"scan", "--slaves", "9-1"},
         "--slaves needs addresses from 1 to 247 such as 1-12 or 3,17, not \"9-1\""},
        // Many-panel commands never ask the broadcast address or a reserved one.
        {{"write", "-i", "a.dat", "--slaves", "0-2"},
         "--slaves 0-2: address 0 is the broadcast address: a request to it reaches every panel "
         "on the line and none answers (panels take 1 to 247)"},
        {{"scan", "--slaves", "3,0"},
         "--slaves 3,0: address 0 is the broadcast address: a request to it reaches every panel "
         "on the line and none answers (panels take 1 to 247)"},
        {{"write", "-i", "a.dat", "--slaves", "240-250"},
         "--slaves 240-250: address 248 is one Modbus reserves (248 to 255): no panel on a shared "
         "line takes it (panels take 1 to 247)"},
        {{"scan", "--slaves", "255"},
         "--slaves 255: address 255 is one Modbus reserves (248 to 255): no panel on a shared "
         "line takes it (panels take 1 to 247)"},
        {{"scan", "--sweep", "--slave", "3", "--slaves", "1-3"},
         "scan --sweep needs --slave N, and tries the settings itself"},
        {{"scan", "--slave", "3"}, "scan takes --slaves RANGE (--slave goes with --sweep)"},
        {{"scan", "--format", "html"}, "scan gives text or json only"},
        {{"read", "-o", "a.dat", "--timeout", "600001"},
         "--timeout needs milliseconds from 0 to 600000, not \"600001\""},
        {{"read", "-o", "a.dat", "--port", "ttyS0"},
         "--port needs COM1 to COM8 or a device path, not \"ttyS0\""},
    };
    for (const auto& [args, message] : cases) {
        CliOptions o;
        std::string error;
        // The expected message is streamed on failure so the case can be found, since these cases
        // have no names.
        EXPECT_FALSE(ParseCliOptions(args, o, error)) << message;
        EXPECT_EQ(error, message);
    }
}

// ports --map and --unmap: what the map is to become, or the one line that says what is wrong.
TEST(CliOptions, PortMapEdits) {
    using Map = std::vector<std::pair<int, std::string>>;
    // Each case gives either the map the parser must produce, as pairs of COM number and path, or
    // the one error it must report. An --unmap shows as an empty path, and pairs keep command-line
    // order. COM names accept lower case, so com3 and COM3 count as the same port. A path of only
    // a space counts as missing, and the message quotes it as given.
    const struct {
        std::vector<std::string> args;
        Map map;
        std::string error;
    } cases[] = {
        {{"ports", "--map", "com2=/dev/ttyACM0", "--unmap", "COM8"},
         Map{{2, "/dev/ttyACM0"}, {8, ""}},
         ""},
        {{"ports", "--map=COM1=rtu-tcp://10.0.0.5:4001"}, Map{{1, "rtu-tcp://10.0.0.5:4001"}}, ""},
        {{"ports", "--map", "COM9=/dev/ttyS0"},
         {},
         "--map needs COM1 to COM8, \"=\" and a path, such as COM2=/dev/ttyACM0, not "
         "\"COM9=/dev/ttyS0\""},
        {{"ports", "--map", "/dev/ttyS0"},
         {},
         "--map needs COM1 to COM8, \"=\" and a path, such as COM2=/dev/ttyACM0, not "
         "\"/dev/ttyS0\""},
        {{"ports", "--map", "COM2= "},
         {},
         "--map COM2=  needs a path after \"=\"; --unmap COM2 gives the port its default device"},
        {{"ports", "--unmap", "COM0"}, {}, "--unmap needs COM1 to COM8, not \"COM0\""},
        {{"ports", "--map", "COM3=/dev/ttyS1", "--unmap", "com3"},
         {},
         "COM3 is named more than once in --map and --unmap"},
        {{"read", "-o", "a.dat", "--unmap", "COM3"}, {}, "--map and --unmap go with ports only"},
    };
    // A fresh CliOptions and error for each case keep one case's map or message from reaching the
    // next.
    for (const auto& c : cases) {
        CliOptions o;
        std::string error;
        // Success is expected exactly when no error is. The error is compared even on success, so
        // a successful parse must leave it empty.
        EXPECT_EQ(ParseCliOptions(c.args, o, error), c.error.empty()) << c.args.back();
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            // The map is compared only on success, and its content after a failure is left
            // unchecked.
            EXPECT_EQ(o.portMap, c.map);
        }
    }
}

} // namespace
} // namespace pelmora
