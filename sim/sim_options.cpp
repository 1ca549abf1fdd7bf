/*
 * Parses the command line into SimOptions in two layers: tables map each option name to an action,
 * and getopt_long, built from those names, only finds the options and their values. Values go
 * through small readers for a whole number in a range, a line setting, a listen address or an
 * address list, and each reader leaves its output alone on failure. Helpers derive the character
 * time, the request silence and the split gap from the line settings. Options are parsed into a
 * fresh copy, checked for clashes, and copied out only when everything holds.
 */
#include "sim/sim_options.h"

#include "link/answer_timing.h"
#include "link/slave_address.h"

#include <getopt.h>

#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace pelmora::sim {

namespace {

// getopt_long's code for the n-th long option: above every single character.
constexpr int kLongOptionBase = 256;

// A whole decimal number (or 0x hexadecimal when allowed) within [low, high].
bool ReadInt(const std::string& text, long low, long high, long& out, bool hex = false) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    // The prefix needs at least one digit after it; "0x" alone is read as decimal and fails.
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    long value = 0;
    // from_chars takes no leading whitespace or plus sign, so " 5" and "+5" fail; with hex
    // allowed, "0x1100" gives 4352.
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // Empty text, trailing characters, overflow and values outside the range all fail, and out is
    // left unchanged.
    if (begin == end || ec != std::errc() || ptr != end || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool ReadMs(const std::string& text, double& out) {
    long ms = 0;
    // Whole milliseconds only: "2.5" fails at the point.
    if (!ReadInt(text, 0, 60000, ms))
        return false;
    out = static_cast<double>(ms);
    return true;
}

} // namespace

bool ParseLineSettings(const std::string& text, LineSettings& out) {
    const std::optional<LineSettings> line = pelmora::ParseLineSettings(text);
    // The general parser's result is narrowed to 50 to 4000000 baud, and out is set only when it
    // passes.
    if (!line || line->Baud < 50 || line->Baud > 4000000)
        return false;
    out = *line;
    return true;
}

double CharWireMs(const LineSettings& line) {
    // Start bit, data bits, one parity bit unless the parity is 'n', and stop bits: 19200,e,8,1
    // gives 11 bits and 11000 / 19200, about 0.573 ms.
    const double bits = 1 + line.DataBits + (line.Parity == 'n' ? 0 : 1) + line.StopBits;
    return bits * 1000.0 / static_cast<double>(line.Baud);
}

double RequestSilenceMs(const LineSettings& line) {
    // The ternary covers the whole expression: above 19200 baud a fixed 1.75 ms, otherwise 3.5
    // characters, about 2.0 ms at 19200,e,8,1 and 3.65 ms at 9600,n,8,1.
    return line.Baud > 19200 ? 1.75 : 3.5 * CharWireMs(line);
}

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
    std::string h = "127.0.0.1";
    std::string p = text;
    // The last colon splits, so "[::1]:502" gives host ::1 and port 502 once the brackets are
    // stripped; a bare "502" keeps the loopback host, and ":502" fails for its empty host.
    if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
        if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
            h = h.substr(1, h.size() - 2);
        if (h.empty())
            return false;
    }
    long n = 0;
    if (!ReadInt(p, 0, 65535, n))
        return false;
    host = h;
    port = static_cast<int>(n);
    return true;
}

bool ParseAddressList(const std::string& text, std::vector<int>& out) {
    std::vector<int> addresses;
    std::size_t from = 0;
    for (;;) {
        // With no comma left, comma - from is huge and substr takes the rest of the text.
        const std::size_t comma = text.find(',', from);
        long n = 0;
        // An empty part, as in "1,,2" or with a trailing comma, fails here.
        if (!ReadInt(text.substr(from, comma - from), kBroadcastAddress, kHighestAddress, n))
            return false;
        // A repeated address is refused, so no two panels share one.
        for (int known : addresses)
            if (known == n)
                return false;
        addresses.push_back(static_cast<int>(n));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // Assigned only when every part has passed, so a bad list leaves out as it was.
    out = addresses;
    return true;
}

double SplitGapMs(const SimOptions& o) {
    // Only a value of 0 or more is used as given; otherwise the default is twice the answer
    // silence at the baud rate, plus 10 ms.
    return o.splitGapMs >= 0 ? o.splitGapMs : 2.0 * AnswerSilenceFor(o.line.Baud) + 10;
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
    // Parsed into a fresh copy, so out changes only when the whole command line is good.
    SimOptions o;
    Annunciator& dev = o.slave.device;
    FaultPlan& f = o.slave.faults;
    using Flag = std::function<void()>;
    using Valued = std::function<bool(const std::string&)>;
    // A scratch value shared by the numeric lambdas; each reads it right after ReadInt sets it.
    long n = 0;
    const std::map<std::string, Flag> flags = {
        {"--help", [&] { o.help = true; }},           {"--pace", [&] { o.pace = true; }},
        {"--fault-silent", [&] { f.silent = true; }}, {"--fault-bad-crc", [&] { f.badCrc = true; }},
        {"--fault-split", [&] { f.split = true; }},   {"--fault-echo", [&] { f.echo = true; }},
        {"--fault-stream", [&] { f.stream = true; }}, {"--version", [&] { o.version = true; }},
        {"--fault-drop", [&] { f.drop = true; }},     {"--line-check", [&] { o.lineCheck = true; }},
    };
    const std::map<std::string, Valued> valued = {
        {"--slave",
         [&](const std::string& v) {
             // The comma expression makes the first listed address the device's own only after the
             // list has parsed, and still yields true.
             return ParseAddressList(v, o.addresses) && (dev.slave = o.addresses.front(), true);
         }},
        {"--listen",
         [&](const std::string& v) { return ParseListenAddress(v, o.listenHost, o.listenPort); }},
        {"--framing",
         [&](const std::string& v) {
             if (v != "rtu" && v != "mbap")
                 return false;
             o.framing = v == "rtu" ? Framing::Rtu : Framing::Mbap;
             return true;
         }},
        {"--windows",
         [&](const std::string& v) {
             // windowsGiven keeps LoadState from replacing this count with the state file's.
             return ReadInt(v, 0, 99, n) && (dev.windows = int(n), o.windowsGiven = true);
         }},
        {"--firmware",
         [&](const std::string& v) {
             return ReadInt(v, 0, 99, n) && (dev.firmware = int(n), true);
         }},
        {"--description",
         [&](const std::string& v) { return v.size() <= 12 && (dev.description = v, true); }},
        {"--settings",
         [&](const std::string& v) {
             // The text is kept as given, beside the parsed settings.
             return ParseLineSettings(v, o.line) && (o.settingsText = v, true);
         }},
        {"--link", [&](const std::string& v) { return !v.empty() && (o.link = v, true); }},
        {"--state", [&](const std::string& v) { return !v.empty() && (o.state = v, true); }},
        {"--log", [&](const std::string& v) { return !v.empty() && (o.log = v, true); }},
        {"--fault-exception",
         [&](const std::string& v) {
             return ReadInt(v, 1, 255, n) && (f.exceptionCode = int(n), true);
         }},
        {"--fault-from-try",
         [&](const std::string& v) {
             return ReadInt(v, 1, 1000, n) && (f.answerFromTry = int(n), true);
         }},
        {"--fault-stray",
         [&](const std::string& v) {
             return ReadInt(v, 1, 255, n) && (f.strayBytes = int(n), true);
         }},
        {"--fault-keep",
         [&](const std::string& v) {
             // A default model is only probed, to check that the field name exists.
             SettingsModel probe;
             return FieldByName(probe, v) != nullptr && (f.keepField = v, true);
         }},
        {"--fault-register",
         [&](const std::string& v) {
             return ReadInt(v, 0, 0xFFFF, n, true) && (f.onlyRegister = int(n), true);
         }},
        {"--fault-function",
         [&](const std::string& v) {
             return ReadInt(v, 0, 255, n, true) && (f.onlyFunction = int(n), true);
         }},
        {"--fault-alter",
         [&](const std::string& v) { return IsAlteration(v) && (f.alter = v, true); }},
        {"--fault-late",
         [&](const std::string& v) {
             // "50-200" gives 50 and 200; without a dash both come from the whole value, so "80"
             // gives 80 and 80; "200-50" and "-5" fail.
             const std::size_t dash = v.find('-');
             double low = 0, high = 0;
             if (!ReadMs(v.substr(0, dash), low) ||
                 !ReadMs(dash == std::string::npos ? v : v.substr(dash + 1), high) || high < low)
                 return false;
             f.lateMinMs = static_cast<int>(low);
             f.lateMaxMs = static_cast<int>(high);
             return true;
         }},
        {"--split-gap", [&](const std::string& v) { return ReadMs(v, o.splitGapMs); }},
        {"--stray-gap", [&](const std::string& v) { return ReadMs(v, o.strayGapMs); }},
    };

    // getopt_long gives the usual forms ("--slave 1", "--slave=1", "--" to end the options) and
    // keeps no state between parses once optind is 0. It only sees the option names; the
    // tables above hold what each one does.
    std::vector<std::string> names;
    // Maps iterate in key order and the flags come first, so an index below flagCount is a flag,
    // and each option's code is kLongOptionBase plus its index.
    for (const auto& [name, action] : flags)
        names.push_back(name.substr(2));
    const std::size_t flagCount = names.size();
    for (const auto& [name, action] : valued)
        names.push_back(name.substr(2));
    std::vector<option> table;
    // The table points into names, which must stay unchanged while the table is in use.
    for (std::size_t i = 0; i < names.size(); ++i)
        table.push_back({names[i].c_str(), i < flagCount ? no_argument : required_argument, nullptr,
                         kLongOptionBase + static_cast<int>(i)});
    table.push_back({nullptr, 0, nullptr, 0});

    // A program name goes first, where getopt_long expects argv[0]; the strings live in storage so
    // the char pointers stay valid.
    std::vector<std::string> storage{"pelmora-sim"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());
    optind = 0;
    // getopt_long prints nothing; every message is built below.
    opterr = 0;
    // The leading ':' makes a missing value return ':' rather than '?'; -h is the only short
    // option.
    for (int c = 0; (c = getopt_long(argc, argv.data(), ":h", table.data(), nullptr)) != -1;) {
        // The last argument taken; in the error cases below it is the option itself, such as
        // "--pace=1".
        const std::string given = argv[optind - 1];
        if (c == 'h') {
            o.help = true;
        } else if (c == ':') {
            error = "option " + given + " needs a value";
            return false;
        } else if (c == '?') {
            // A flag given a value: "--pace=1" gives "option --pace takes no value"; an unknown
            // short option is named by its character.
            if (optopt >= kLongOptionBase)
                error = "option --" + given.substr(2, given.find('=') - 2) + " takes no value";
            else if (optopt != 0)
                error = std::string("unknown option: -") + static_cast<char>(optopt);
            else
                error = "unknown option: " + given;
            return false;
        } else if (const auto i = static_cast<std::size_t>(c - kLongOptionBase); i < flagCount) {
            // c is an option code here; indexes below flagCount are flags, the rest are the valued
            // options.
            flags.at("--" + names[i])();
        } else if (!valued.at("--" + names[i])(optarg)) {
            // The value is quoted as given, whichever form carried it.
            error = "bad value for --" + names[i] + ": '" + optarg + "'";
            return false;
        }
    }
    // Arguments left after the options, or after "--", are refused.
    if (optind < argc) {
        error = "unexpected argument: " + std::string(argv[optind]);
        return false;
    }
    // Without --slave, one panel alone on its line at the broadcast address, as the window's
    // default address.
    if (o.addresses.empty())
        o.addresses.push_back(dev.slave = kBroadcastAddress);
    // These checks run after all the options, so their order on the command line does not matter.
    if (o.listenPort >= 0 && !o.link.empty()) {
        error = "--link names a pseudo-terminal; it does not go with --listen";
        return false;
    }
    if (o.lineCheck && o.listenPort >= 0) {
        error = "--line-check checks a pseudo-terminal's line; it does not go with --listen";
        return false;
    }
    out = o;
    return true;
}

std::string SimUsage() {
    return R"(Usage: pelmora-sim [options]
A simulated alarm annunciator: a Modbus RTU slave on a pseudo-terminal, or on TCP with
--listen. It answers function 3 (read holding registers) and 16 (write multiple registers) on
the device information block (0x0000, 8 registers, read only), the general block (0x1100, 5
registers) and the points (0x1000, 2 registers for each of 64 points); anything else gets a
Modbus exception (01 illegal function, 02 illegal data address, 03 illegal data value). When it
serves it prints one line "ready PATH" ("ready HOST:PORT" with --listen); SIGINT or SIGTERM
removes the link and ends it with status 0.

Device:
  --slave N[,N...]      slave address it answers, 0 to 255 (default 0, a panel alone on its
                        line, as the window's default address); with several, one panel
                        answers at each, all alike but each with its own settings: a bus
  --windows N           number of alarm windows, 0 to 99 (default 16, or the state file's)
  --firmware NN         firmware version in tenths, 0 to 99 (default 14, version 1.4)
  --description TEXT    up to 12 characters: description part A (6) then part B (6)
                        (default PELSIMRTU-01)
Line:
  --link PATH           put a symbolic link to the pseudo-terminal at PATH
  --settings TEXT       serial settings such as 19200,e,8,1 (default); they set the timing only,
                        the pseudo-terminal itself stays raw without parity
  --pace                take the wire time of every byte at that baud rate, both ways
  --line-check          answer only while the tool has set the pseudo-terminal to the baud rate
                        and stop bits of --settings, as a panel on a wire hears nothing but
                        noise otherwise (a pseudo-terminal keeps no parity, so parity is not
                        checked)
Network (instead of a pseudo-terminal):
  --listen [HOST:]PORT  accept TCP connections at HOST (default 127.0.0.1, loopback only; any
                        other address only when given) and PORT (0: a free one, named on the
                        "ready" line); one connection at a time, a new one takes over
  --framing rtu|mbap    rtu (default): RTU frames as on the serial line, as behind a serial
                        device server; mbap: Modbus TCP, the MBAP header instead of the CRC,
                        the unit id as slave address, the answer echoing the transaction id
Files:
  --state FILE          settings file (the tool's .dat format) read at start when it exists and
                        rewritten after every accepted write
  --log FILE            one line per frame received and sent: "rx 00 03 ..." / "tx ..."
Faults (for every request, or only those matched by --fault-register / --fault-function):
  --fault-silent        never answer
  --fault-bad-crc       answer with a wrong CRC
  --fault-exception C   answer with exception code C (1 to 255) instead
  --fault-from-try K    answer a request only from its K-th try in a row (the same request
                        bytes repeated are tries); the count starts again after an answer
  --fault-split         send the answer in two halves with a gap longer than the tool's
                        end-of-response silence
  --split-gap MS        that gap in milliseconds (default: twice the silence, plus 10)
  --fault-stray N       send N stray bytes (FF) after the answer
  --stray-gap MS        silence before the stray bytes (default 0)
  --fault-keep FIELD    echo a write but keep the old value of FIELD: GeneralFlags,
                        AuxFunction(0-2), AlarmSilenceDelay, RingbackSilenceDelay,
                        AcknowledgeDelay, PointConfig(0-63), PointAuxOutputs(0-63),
                        PointInputDelay(0-63)
  --fault-alter WHAT    answer with a correct CRC but another slave's address (address), a
                        read's byte count 2 short (byte-count) or a write's echoed register
                        2 on (register)
  --fault-late MS[-MS]  hold each answer MS milliseconds, or between the two, varying
  --fault-register R    faults only for requests whose first register is R (0x1100 or 4352)
  --fault-function F    faults only for requests with function code F
  --fault-drop          send half the answer, then close the connection (--listen), or stop
                        there (a pseudo-terminal)
With --framing mbap, an answer that --fault-bad-crc damages comes back as exception 0B, as a
gateway reports a panel whose answers it cannot use.
Faults of the line (for every request):
  --fault-echo          no panel: the line returns every request as it was sent
  --fault-stream        from the first request on, bytes without end at the line's speed
  -h, --help            this text
  --version             the version
An option takes its value as the next argument or after "=" (--slave=1); "--" ends the
options. The "ready" line goes to standard output, messages to standard error.
Exit status: 0 after SIGINT or SIGTERM, 1 when the line or the listening socket cannot be set
up, 2 for bad options.
)";
}

} // namespace pelmora::sim
