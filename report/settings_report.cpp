#include "report/settings_report.h"

#include "model/setting_texts.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace pelmora {

namespace {

constexpr const char* kAlarmWindows = "Alarm Windows";
constexpr const char* kOtherFlagBits = "Other Flag Bits";
constexpr std::int16_t kEditorFlagBits = 0x7D; // the six bits the general panel edits

template <std::size_t N> std::string ListText(const std::array<const char*, N>& list, int code) {
    if (code >= 0 && static_cast<std::size_t>(code) < list.size())
        return list[static_cast<std::size_t>(code)];
    return "not in the list (" + std::to_string(code) + ")";
}

std::string Seconds(int value) {
    return std::to_string(value) + " s";
}

// As the point editor shows it (never above 600 ms); a code the editor would not store also gets
// the code itself, so two delays that show alike still read apart.
std::string InputDelayText(std::int16_t code) {
    std::string text = std::to_string(std::min(InputDelayDisplayMs(code), 600)) + " ms";
    const bool editorCode = code == 1 || (code >= 2 && code <= 240 && code % 2 == 0);
    if (!editorCode)
        text += " (code " + std::to_string(code) + ")";
    return text;
}

std::string Hex(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value) & 0xFFFF);
    return buffer;
}

const char* OnOff(bool on) {
    return on ? kOn : kOff;
}

const char* YesNo(bool yes) {
    return yes ? "Yes" : "No";
}

std::string Pad(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PointLabel(int point) {
    return point == 0 ? std::string() : "Point " + std::to_string(point) + " ";
}

} // namespace

std::string HtmlEscaped(const std::string& text) {
    return Html(text);
}

std::vector<ReportRow> GeneralRows(const SettingsFileValues& v) {
    const std::int16_t f = v.GeneralFlags;
    const auto bit = [f](int mask) { return (f & mask) != 0; };
    std::vector<ReportRow> rows = {
        {0, kAlarmWindows, v.WindowCount, std::to_string(v.WindowCount)},
        // The panel's bit says "off"; the value says "on" as every other On/Off row does.
        {0, kCaptionInternalBuzzer, !bit(FlagBuzzerOff), OnOff(!bit(FlagBuzzerOff))},
        {0, kCaptionAutoAlarmSilence, bit(FlagAutoAlarmSilence), OnOff(bit(FlagAutoAlarmSilence))},
        {0, "Alarm Silence Delay", v.AlarmSilenceDelay, Seconds(v.AlarmSilenceDelay)},
        {0, kCaptionAutoAcknowledge, bit(FlagAutoAcknowledge), OnOff(bit(FlagAutoAcknowledge))},
        {0, "Acknowledge Delay", v.AcknowledgeDelay, Seconds(v.AcknowledgeDelay)},
        {0, kCaptionAutoRingbackSilence, bit(FlagAutoRingbackSilence),
         OnOff(bit(FlagAutoRingbackSilence))},
        {0, "Ringback Silence Delay", v.RingbackSilenceDelay, Seconds(v.RingbackSilenceDelay)},
    };
    for (int i = 0; i < 3; ++i)
        rows.push_back({0, "Auxiliary Output " + std::to_string(i + 1), v.AuxFunction[i],
                        ListText(kAuxFunctionTexts, v.AuxFunction[i])});
    rows.push_back({0, kCaptionSleepInput, bit(FlagSleepInputNC),
                    bit(FlagSleepInputNC) ? kNormallyClose : kNormallyOpen});
    rows.push_back({0, kCaptionOutputDuringSleep, bit(FlagOutputDuringSleep),
                    bit(FlagOutputDuringSleep) ? kActive : kOff});
    // Bits no control edits still travel to the panel; a difference there must show.
    const int other = f & ~kEditorFlagBits;
    rows.push_back({0, kOtherFlagBits, other, other == 0 ? "none" : Hex(other)});
    rows.push_back({0, kCaptionSetAll, v.SetAll, YesNo(v.SetAll != 0)});
    return rows;
}

std::vector<ReportRow> PointRows(const SettingsFileValues& v, int point) {
    const auto p = static_cast<std::size_t>(point - 1);
    const std::int16_t c = v.PointConfig[p];
    const std::int16_t m = v.PointAuxOutputs[p];
    const std::int16_t d = v.PointInputDelay[p];
    std::vector<ReportRow> rows = {
        {point, kCaptionContactType, ContactType(c),
         ContactType(c) != 0 ? kNormallyClose : kNormallyOpen},
        {point, kCaptionSequence, SequenceIndex(c), ListText(kSequenceTexts, SequenceIndex(c))},
        {point, kCaptionBuzzerType, BuzzerTypeIndex(c), ListText(kBuzzerTexts, BuzzerTypeIndex(c))},
    };
    for (int n = 1; n <= 3; ++n)
        rows.push_back({point, "Auxiliary output " + std::to_string(n), AuxOutputBit(m, n),
                        YesNo(AuxOutputBit(m, n))});
    rows.push_back({point, kCaptionInputDelay, d, InputDelayText(d)});
    return rows;
}

int ReportPointCount(const SettingsFileValues& v) {
    return std::clamp<int>(v.WindowCount, 0, kPointCount);
}

std::string FormatReportText(const SettingsFileValues& v, const std::string& title) {
    std::ostringstream out;
    if (!title.empty())
        out << title << "\n\n";
    out << kCaptionGeneralSettings << "\n";
    for (const ReportRow& r : GeneralRows(v))
        out << "  " << Pad(r.setting, 26) << r.meaning << "\n";
    out << "\n" << kCaptionIndividualSettings << "\n";
    out << "  " << Pad("Point", 7) << Pad("Contact Type", 16) << Pad("Alarm Sequence", 20)
        << Pad("Buzzer Type", 24) << Pad("Aux 1", 6) << Pad("Aux 2", 6) << Pad("Aux 3", 6)
        << kCaptionInputDelay << "\n";
    for (int point = 1; point <= ReportPointCount(v); ++point) {
        const std::vector<ReportRow> r = PointRows(v, point);
        out << "  " << Pad(std::to_string(point), 7) << Pad(r[0].meaning, 16)
            << Pad(r[1].meaning, 20) << Pad(r[2].meaning, 24) << Pad(r[3].meaning, 6)
            << Pad(r[4].meaning, 6) << Pad(r[5].meaning, 6) << r[6].meaning << "\n";
    }
    return out.str();
}

std::string FormatReportCsv(const SettingsFileValues& v) {
    std::ostringstream out;
    out << "point,setting,value,meaning\r\n";
    const auto row = [&out](const ReportRow& r) {
        out << (r.point == 0 ? std::string() : std::to_string(r.point)) << ','
            << CsvField(r.setting) << ',' << r.value << ',' << CsvField(r.meaning) << "\r\n";
    };
    for (const ReportRow& r : GeneralRows(v))
        row(r);
    for (int point = 1; point <= ReportPointCount(v); ++point)
        for (const ReportRow& r : PointRows(v, point))
            row(r);
    return out.str();
}

// A4 or Letter, portrait: the general block and up to 40 points fit on one page, 64 on two.
std::string FormatReportHtml(const SettingsFileValues& v, const std::string& title) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<title>" << Html(title) << "</title>\n<style>\n"
        << "@page { size: auto; margin: 12mm; }\n"
        << "body { font-family: sans-serif; font-size: 9pt; margin: 0; }\n"
        << "h1 { font-size: 13pt; margin: 0 0 4pt 0; }\n"
        << "h2 { font-size: 10.5pt; margin: 8pt 0 3pt 0; }\n"
        << "table { border-collapse: collapse; }\n"
        << "th, td { border: 0.5pt solid #888; padding: 1pt 5pt; text-align: left; }\n"
        << "th { background: #e8e8e8; }\n"
        << "tr { page-break-inside: avoid; }\n"
        << "thead { display: table-header-group; }\n"
        << "td.n { text-align: right; }\n"
        << "table.general td:first-child { font-weight: bold; }\n"
        << ".sign { margin-top: 12pt; }\n"
        << ".sign span { display: inline-block; width: 30%; border-top: 0.5pt solid #000; "
           "margin-right: 3%; padding-top: 2pt; }\n"
        << "</style>\n</head>\n<body>\n"
        << "<h1>" << Html(title) << "</h1>\n"
        << "<h2>" << kCaptionGeneralSettings << "</h2>\n<table class=\"general\">\n";
    for (const ReportRow& r : GeneralRows(v))
        out << "<tr><td>" << Html(r.setting) << "</td><td>" << Html(r.meaning) << "</td></tr>\n";
    out << "</table>\n<h2>" << kCaptionIndividualSettings << "</h2>\n<table>\n<thead><tr><th>"
        << kCaptionAlarmPoint << "</th><th>" << kCaptionContactType << "</th><th>"
        << kCaptionSequence << "</th><th>" << kCaptionBuzzerType
        << "</th><th>Aux 1</th><th>Aux 2</th><th>Aux 3</th><th>" << kCaptionInputDelay
        << "</th></tr></thead>\n<tbody>\n";
    for (int point = 1; point <= ReportPointCount(v); ++point) {
        out << "<tr><td class=\"n\">" << point << "</td>";
        for (const ReportRow& r : PointRows(v, point))
            out << "<td>" << Html(r.meaning) << "</td>";
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n"
        << "<p class=\"sign\"><span>Panel</span><span>Engineer</span><span>Date</span></p>\n"
        << "</body>\n</html>\n";
    return out.str();
}

std::vector<SettingDifference> DiffSettings(const SettingsFileValues& a,
                                            const SettingsFileValues& b, int points) {
    std::vector<SettingDifference> out;
    const auto compare = [&out](const std::vector<ReportRow>& x, const std::vector<ReportRow>& y) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].value == y[i].value && x[i].meaning == y[i].meaning)
                continue;
            out.push_back(
                {x[i].point, x[i].setting, x[i].meaning, y[i].meaning, x[i].value, y[i].value});
        }
    };
    compare(GeneralRows(a), GeneralRows(b));
    for (int point = 1; point <= std::clamp(points, 0, kPointCount); ++point) {
        compare(PointRows(a, point), PointRows(b, point));
        // Output bits beyond the three outputs have no row, yet travel to the panel.
        const auto p = static_cast<std::size_t>(point - 1);
        const int x = a.PointAuxOutputs[p] & ~7;
        const int y = b.PointAuxOutputs[p] & ~7;
        if (x != y)
            out.push_back({point, "Other Output Bits", x == 0 ? "none" : Hex(x),
                           y == 0 ? "none" : Hex(y), x, y});
    }
    return out;
}

std::string FormatDifferences(const std::vector<SettingDifference>& differences) {
    std::string out;
    for (const SettingDifference& d : differences)
        out += PointLabel(d.point) + d.setting + ": " + d.before + " -> " + d.after + "\n";
    return out;
}

} // namespace pelmora
