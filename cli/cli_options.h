// The command line of pelmora-cli: subcommands, their options and the usage text. The options
// follow the usual conventions ("--", -oFILE, --output=FILE) through Qt's own parser; what each
// command takes, and says of what it does not take, is its row in cli/command_table.
#pragma once

#include "link/rs485_mode.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora {

// The commands, one for each row of the command table.
enum class CliCommand { None, Read, Write, Show, Diff, Ports, Scan, Backup, Drift };

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;    // the panel did not answer, refused, or the port failed
inline constexpr int kExitDiffer = 1;    // diff: the files differ, as diff and cmp say it
inline constexpr int kExitNoneFound = 1; // scan: no panel answered
inline constexpr int kExitUsage = 2;     // the command line was not understood
inline constexpr int kExitBadFile = 3;   // a file is invalid or cannot be read or written, standard
                                         // output and the port map included

// The file name that stands for standard output.
inline constexpr const char* kStandardStream = "-";

// The most buses read at a time unless --jobs says otherwise, and the most it takes.
inline constexpr int kDefaultJobs = 16;
inline constexpr int kMaxJobs = 256;

// The longest --timeout: ten minutes.
inline constexpr int kMaxNetworkTimeout = 600000;

enum class ReportFormat { Text, Csv, Html, Json, Pdf };

struct CliOptions {
    CliCommand command = CliCommand::None;
    // "COM1".."COM8", a device path, rtu-tcp://HOST:PORT or modbus-tcp://HOST:PORT; empty:
    // the tool's preferences
    std::string port;
    std::string settings; // "19200,e,8,1"; empty: the tool's preferences
    std::optional<int> slave;
    std::optional<Rs485Mode> rs485; // --rs485; none: as the port map says
    std::string slaves;             // scan: the addresses to ask, such as "1-247"
    bool sweep = false;             // scan: the line settings at one address instead
    std::optional<int> timeout;     // ms a network port adds to the first wait of a try
    std::string input;              // write -i
    std::string output;             // read and show -o; "-" for standard output; backup: the folder
    std::string site;               // backup, drift and write: the site file
    std::string against;            // drift: the folder of saved files
    bool verify = false;
    int jobs = kDefaultJobs; // backup and drift: the most buses read at a time
    ReportFormat format = ReportFormat::Text;
    std::vector<std::string> files; // show: one, diff: two
    // ports --map COMn=PATH and --unmap COMn: port number and path as typed, empty to unmap;
    // in port order.
    std::vector<std::pair<int, std::string>> portMap;
    bool verbose = false;
    bool quiet = false; // no status lines; errors and warnings still show
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. False with a one-line message when they are not
// understood.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& out, std::string& error);

// The port number 1 to 8 of "COM1" to "COM8" (any case); empty for anything else.
std::optional<int> ComPortNumber(const std::string& port);

std::string CliUsage();

} // namespace pelmora
