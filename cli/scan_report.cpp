/*
 * Turns scan and sweep results into text and JSON. FoundPanel values are built from a decoded
 * device information answer, then either tabulated or serialised. Helper texts explain late panels
 * and stray answers. DurationText and TimeoutToReach supply the numbers the scan command prints,
 * and TerminalText escapes panel-supplied text before it reaches a terminal.
 */
#include "cli/scan_report.h"

#include "link/register_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace pelmora {

namespace {

// The text after "Label: " on a line of the device information text.
std::string AfterLabel(const std::string& line) {
    const std::size_t colon = line.find(": ");
    // A line without ": " is returned whole.
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

QJsonObject PanelJson(const FoundPanel& p) {
    return QJsonObject{{"slave", p.slave},
                       {"description", QString::fromStdString(p.description)},
                       {"firmware", QString::fromStdString(p.firmware)},
                       {"windows", p.windows}};
}

std::string Document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

std::string DurationText(long long ms) {
    char text[32];
    // Examples: 2340 ms gives "2.3 s"; 45600 ms gives "46 s", rounded half up; 150000 ms gives "2
    // min 30 s".
    if (ms < 10000)
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
    else if (ms < 120000)
        std::snprintf(text, sizeof text, "%lld s", (ms + 500) / 1000);
    else
        std::snprintf(text, sizeof text, "%lld min %lld s", ms / 60000, (ms % 60000 + 500) / 1000);
    return text;
}

std::vector<std::string> SweepSettings() {
    const char* const bauds[] = {"19200", "9600", "38400", "57600", "4800",
                                 "2400",  "1200", "600",   "300"};
    const char* const framings[] = {",e,8,1", ",n,8,1", ",n,8,2", ",o,8,1"};
    // Bauds vary slowest: 9 bauds by 4 framings give 36 settings, starting 19200,e,8,1 then
    // 19200,n,8,1.
    std::vector<std::string> all;
    for (const char* baud : bauds)
        for (const char* framing : framings)
            all.push_back(std::string(baud) + framing);
    return all;
}

FoundPanel PanelOfAnswer(int slave, const Bytes& response) {
    SettingsModel m;
    DecodeDeviceInfo(m, response);
    return PanelOfModel(slave, m);
}

FoundPanel PanelOfModel(int slave, const SettingsModel& m) {
    FoundPanel p;
    p.slave = slave;
    p.windows = m.WindowCount;
    const std::string& text = m.DeviceInfoText;
    // The text is split at carriage returns: the first line, label removed, is the description,
    // and the second is the firmware. With no carriage return the whole text is the description
    // and the firmware stays empty. With only one, the firmware is everything after it.
    const std::size_t first = text.find('\r');
    const std::size_t second = first == std::string::npos ? first : text.find('\r', first + 1);
    p.description = AfterLabel(text.substr(0, first));
    if (first != std::string::npos)
        p.firmware = AfterLabel(text.substr(first + 1, second - first - 1));
    return p;
}

std::string TerminalText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // A backslash is doubled so an escape written here cannot be confused with one in the
        // text. Control bytes and every byte from 0x7F up become \x and two hex digits; a byte
        // 0x1B, for instance, becomes \x1B.
        if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatScanText(const std::vector<FoundPanel>& panels) {
    std::string out = "Address  Description    Firmware  Windows\n";
    char line[160];
    for (const FoundPanel& p : panels) {
        // The widths match the header's columns. A longer description pushes later columns right
        // rather than being cut, while snprintf cuts a whole line beyond 159 bytes.
        std::snprintf(line, sizeof line, "%-8d %-14s %-9s %d\n", p.slave,
                      TerminalText(p.description).c_str(), TerminalText(p.firmware).c_str(),
                      p.windows);
        out += line;
    }
    return out;
}

std::string FormatScanJson(const std::vector<FoundPanel>& panels, const std::string& port,
                           const std::string& settings) {
    QJsonArray list;
    for (const FoundPanel& p : panels) {
        QJsonObject panel = PanelJson(p);
        // Panels that answered in time get null lateMs and timeout, so every panel object carries
        // both keys.
        panel["lateMs"] = p.lateMs ? QJsonValue(static_cast<qint64>(*p.lateMs)) : QJsonValue();
        panel["timeout"] = p.timeout ? QJsonValue(*p.timeout) : QJsonValue();
        list.append(panel);
    }
    return Document(QJsonObject{{"port", QString::fromStdString(port)},
                                {"settings", QString::fromStdString(settings)},
                                {"panels", list}});
}

std::optional<int> TimeoutToReach(long long answerMs, int firstWaitMs, int usualAllowance) {
    // The margin of the scan's own second ask: half the lateness, at least 20 ms.
    const long long needed = answerMs + std::max(20LL, answerMs / 2) - firstWaitMs;
    // A negative need clamps to 0, and the result is rounded up to the next multiple of 10 ms.
    const long long timeout = std::max(0LL, (needed + 9) / 10 * 10);
    if (timeout <= usualAllowance)
        return std::nullopt;
    return static_cast<int>(timeout);
}

std::string StrayAnswerText(const StrayAnswer& s) {
    const std::string as = "slave " + std::to_string(s.as);
    std::string text = "an answer as " + as + " came ";
    // A whileAsking value below 0 means the answer came before any request was sent.
    text += s.whileAsking < 0 ? std::string("before any request")
                              : "while asking " + std::to_string(s.whileAsking);
    switch (s.why) {
    case StrayAnswer::Why::NotAsked:
        return text + "; " + as + " was not asked then, so it is not listed";
    case StrayAnswer::Why::Unconfirmed:
        return text + "; " + as + " did not answer when asked itself, so it is not listed";
    case StrayAnswer::Why::AfterWait:
        return text + ", after the wait of " + as + ", so it is not listed";
    }
    return text;
}

std::string LatePanelText(const FoundPanel& p, int firstWaitMs, const std::string& settings) {
    const std::string head = "slave " + std::to_string(p.slave) + " answered late, " +
                             std::to_string(p.lateMs.value_or(0)) +
                             " ms after its request; read waits " + std::to_string(firstWaitMs) +
                             " ms at " + settings;
    // No timeout means TimeoutToReach found read's usual wait already enough for this panel.
    if (!p.timeout)
        return head + " and reaches it";
    return head + ": read and write reach it with --timeout " + std::to_string(*p.timeout);
}

std::string FormatSweepText(const std::string& settings) {
    return settings + "\n";
}

std::string FormatSweepJson(const std::optional<FoundPanel>& panel, const std::string& port,
                            int slave, const std::string& settings) {
    // Without a panel, settings and panel are both JSON null, while port and slave are still
    // given.
    return Document(QJsonObject{
        {"port", QString::fromStdString(port)},
        {"slave", slave},
        {"settings", panel ? QJsonValue(QString::fromStdString(settings)) : QJsonValue()},
        {"panel", panel ? QJsonValue(PanelJson(*panel)) : QJsonValue()}});
}

} // namespace pelmora
