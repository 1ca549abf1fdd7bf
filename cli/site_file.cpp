/*
 * Turns a site file listing panels, in CSV or in JSON, into SitePanels. ParseSite strips a byte
 * order mark and splits the text into lines. It chooses JSON when the first non-comment line
 * starts with '[' or '{', and CSV otherwise. Each panel must pass Check, and the first bad panel
 * ends the parse with its error. Afterwards the list must be non-empty with no name repeated, case
 * ignored, and on any error the panels are cleared, so a caller gets either the full list or an
 * error. LoadSite adds a size limit and the path to the message.
 */
#include "cli/site_file.h"

#include "cli/cli_options.h"
#include "cli/scan_report.h"
#include "cli/whole_number.h"
#include "link/line_settings.h"
#include "link/mapped_port.h"
#include "link/network_address.h"
#include "link/serial_port.h"
#include "link/slave_address.h"
#include "storage/whole_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace pelmora {

namespace {

// 4 << 20 is 4194304 bytes, 4 MiB.
constexpr std::size_t kMaxSiteBytes = 4u << 20;

// Also removes '\r', so a file with CRLF line ends parses the same; an all-blank string becomes
// empty.
std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Blank lines and lines starting with '#' or "//" after trimming are skipped by both parsers.
bool IsComment(const std::string& line) {
    const std::string t = Trim(line);
    return t.empty() || t[0] == '#' || t.rfind("//", 0) == 0;
}

// Fields split at commas outside double quotes; "" inside quotes is one quote.
std::vector<std::string> CsvFields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one field. For example, a,"b,c","x""y"
    // gives a, b,c and x"y. Fields are trimmed afterwards, so spaces at the ends of a quoted field
    // go too.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& f : fields)
        f = Trim(f);
    return fields;
}

std::string Where(int line) {
    return "line " + std::to_string(line) + ": ";
}

// A name that makes a file name of its own in any folder, and never a hidden one.
bool GoodName(const std::string& name) {
    // At most 64 characters of letters, digits, '-', '_' and '.', with no leading dot.
    return !name.empty() && name[0] != '.' && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                      c == '.';
           });
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A name and port that work on every system: no device name of Windows, where NAME.dat of
// "con" or "com1" opens the device rather than a file, whatever follows the first dot; no
// control character in the port, which would reach the terminal in every message about it.
// Empty when they are good.
std::string PortableProblem(const SitePanel& p) {
    // The part before the first dot is checked, lowercased, so "Com3.old" is refused as COM3.
    const std::string base = Lower(p.name.substr(0, p.name.find('.')));
    const bool numbered = base.size() == 4 &&
                          (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) &&
                          std::isdigit(static_cast<unsigned char>(base[3]));
    if (numbered || base == "con" || base == "prn" || base == "aux" || base == "nul")
        return "the name \"" + p.name +
               "\" is a device on Windows (CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9, "
               "with any extension), not a file name";
    if (std::any_of(p.port.begin(), p.port.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return p.name + ": the port \"" + p.port + "\" holds a control character";
    return {};
}

// The first name used twice, also where the two differ only in case, as they name one file on
// Windows; empty when every name is its own.
std::string DuplicateName(const std::vector<SitePanel>& panels) {
    // Keyed by the lowercased name. For example, "Tank" then "tank" reports "tank ... (as Tank)",
    // while "Tank" twice reports a plain repeat.
    std::map<std::string, std::string> seen; // by the name in lower case: as first written
    for (const SitePanel& p : panels) {
        const auto [at, added] = seen.emplace(Lower(p.name), p.name);
        if (added)
            continue;
        if (at->second == p.name)
            return "the name " + p.name + " is used twice";
        return "the name " + p.name + " is used twice (as " + at->second +
               "): names that differ only in case are one file on Windows";
    }
    return {};
}

// Spreadsheets begin a UTF-8 text with a byte order mark.
std::string WithoutByteOrderMark(const std::string& text) {
    // Drops the three bytes of a UTF-8 byte order mark when the text begins with them.
    return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
}

// Checks one panel; empty when it is good.
std::string Check(const SitePanel& p) {
    // Checks run in order: name, Windows device name and port characters, a port present, a
    // network address that parses, settings if given, then the slave address. The first problem is
    // returned.
    if (!GoodName(p.name))
        return "the name \"" + p.name +
               "\" must be letters, digits, '-', '_' or '.' (not first), at most 64";
    if (std::string why = PortableProblem(p); !why.empty())
        return why;
    if (p.port.empty())
        return p.name + " needs a port";
    // Only a port that looks like a network address is parsed here.
    if (IsNetworkPortText(p.port)) {
        std::string why;
        if (!ParseNetworkAddress(p.port, &why))
            return p.name + ": " + why;
    }
    // Empty settings are allowed; given settings must parse and be supported by the port.
    if (!p.settings.empty()) {
        const auto line = ParseLineSettings(p.settings);
        if (!line || !PortSupports(*line))
            return p.name +
                   ": settings need baud rate, parity, data bits and stop bits, such as "
                   "19200,e,8,1, not \"" +
                   p.settings + "\"";
    }
    if (!ManyPanelAddress(p.slave))
        return p.name + ": " + ManyPanelRefusal(p.slave);
    return {};
}

// The RS-485 direction of a panel as written; empty when it is good (an empty word leaves it
// to the port map).
std::string TakeRs485(const std::string& word, SitePanel& p) {
    // An empty word leaves p.rs485 unset, so SitePanelRs485 falls back to the port map.
    if (word.empty())
        return {};
    const std::optional<Rs485Mode> mode = ParseRs485Mode(word);
    if (!mode)
        return p.name + ": rs485 must be " + kRs485ModeWords + ", not \"" + word + "\"";
    p.rs485 = mode;
    return {};
}

SiteLoad ParseCsv(const std::vector<std::string>& lines) {
    SiteLoad out;
    // The first non-comment line is skipped as a header when its first field is "name" in any
    // case.
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsComment(lines[i]))
            continue;
        const int n = static_cast<int>(i) + 1;
        std::vector<std::string> f = CsvFields(lines[i]);
        if (first && !f.empty()) {
            first = false;
            std::string head = f[0];
            std::transform(head.begin(), head.end(), head.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (head == "name")
                continue;
        }
        // Settings written without quotes arrive as four fields and are joined back. For example,
        // P1,COM3,19200,e,8,1,5 becomes P1, COM3, "19200,e,8,1", 5.
        if (f.size() == 7 || f.size() == 8) { // the settings unquoted, as four fields
            f[2] = f[2] + "," + f[3] + "," + f[4] + "," + f[5];
            f.erase(f.begin() + 3, f.begin() + 6);
        }
        if (f.size() != 4 && f.size() != 5) {
            out.error = Where(n) + "needs name,port,settings,slave (the settings in quotes: "
                                   "\"19200,e,8,1\")";
            return out;
        }
        // A slave that is not a whole number becomes -1, which Check judges.
        const std::optional<int> slave = WholeNumber(f[3]);
        SitePanel p{f[0], f[1], f[2], slave.value_or(-1), n};
        std::string why = Check(p);
        if (why.empty() && f.size() == 5)
            why = TakeRs485(f[4], p);
        if (!why.empty()) {
            out.error = Where(n) + why;
            return out;
        }
        out.panels.push_back(p);
    }
    return out;
}

SiteLoad ParseJson(const std::vector<std::string>& lines) {
    SiteLoad out;
    std::string text;
    for (const std::string& line : lines)
        text += (IsComment(line) ? std::string() : line) + "\n"; // keeps the line numbers
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (doc.isNull()) {
        // The line is one more than the number of newlines before the error offset.
        const int line =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + error.offset, '\n'));
        out.error = Where(line) + error.errorString().toStdString();
        return out;
    }
    // Accepts either a top-level array or an object with an array under "panels".
    const QJsonArray list = doc.isArray() ? doc.array() : doc.object()["panels"].toArray();
    if (!doc.isArray() && !doc.object()["panels"].isArray()) {
        out.error = "needs a list of panels, or an object with one under \"panels\"";
        return out;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list[i].toObject();
        const std::string which = "panel " + std::to_string(i + 1) + ": ";
        const QJsonValue slave = o["slave"];
        if (!list[i].isObject() || !o["name"].isString() || !o["port"].isString() ||
            !(o["settings"].isString() || o["settings"].isUndefined()) || !slave.isDouble() ||
            slave.toDouble() != static_cast<double>(slave.toInt())) {
            out.error = which + "needs \"name\" and \"port\" as text, \"settings\" as text or "
                                "left out, and \"slave\" as a whole number";
            return out;
        }
        SitePanel p{o["name"].toString().toStdString(), o["port"].toString().toStdString(),
                    o["settings"].toString().toStdString(), slave.toInt(), 0};
        std::string why = Check(p);
        // An "rs485" that is present but is not text is an error.
        if (why.empty() && !o["rs485"].isUndefined())
            why = o["rs485"].isString() ? TakeRs485(o["rs485"].toString().toStdString(), p)
                                        : p.name + ": rs485 must be " + kRs485ModeWords;
        if (!why.empty()) {
            out.error = which + why;
            return out;
        }
        out.panels.push_back(p);
    }
    return out;
}

} // namespace

SiteLoad ParseSite(const std::string& file) {
    const std::string text = WithoutByteOrderMark(file);
    std::vector<std::string> lines;
    std::size_t from = 0;
    // The test `from <= size` keeps an empty last line after a final newline, e.g. "a\n" gives "a"
    // and "".
    while (from <= text.size()) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    bool json = false;
    for (const std::string& line : lines) {
        if (IsComment(line))
            continue;
        const std::string t = Trim(line);
        // t is never empty here, since blank lines count as comments. A file of only comments goes
        // to the CSV parser and then fails with "lists no panel".
        json = t[0] == '[' || t[0] == '{';
        break;
    }
    SiteLoad out = json ? ParseJson(lines) : ParseCsv(lines);
    if (out.error.empty() && out.panels.empty())
        out.error = "lists no panel";
    if (out.error.empty())
        out.error = DuplicateName(out.panels);
    // Clearing on any error means no partial list ever leaves ParseSite.
    if (!out.error.empty())
        out.panels.clear();
    return out;
}

// An explicit rs485 wins; otherwise a COM port's number is looked up in the port map; otherwise
// the mode is Off.
Rs485Mode SitePanelRs485(const SitePanel& p) {
    if (p.rs485)
        return *p.rs485;
    if (const std::optional<int> n = ComPortNumber(p.port))
        return MappedRs485(*n);
    return Rs485Mode::Off;
}

SiteLoad LoadSite(const std::string& path) {
    const FileRead read = ReadWholeFile(path, kMaxSiteBytes);
    if (!read.ok)
        return {{}, "cannot read " + path + ": " + read.error};
    SiteLoad site = ParseSite(read.text);
    // The file's own text in the message is shown as the scan shows a panel's.
    if (!site.error.empty())
        site.error = path + ": " + TerminalText(site.error);
    return site;
}

} // namespace pelmora
