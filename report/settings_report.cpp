/*
 * Turns a settings file's values into rows of caption, raw code and meaning, then lays those rows
 * out as an aligned text report, a CSV table or a printable HTML page, and compares two sets row
 * by row. GeneralRows and PointRows are the one source of rows: every format and the diff read
 * them, so a setting added there appears everywhere. Words come from two catalogue contexts, the
 * settings' own and this report's. Only text and HTML ask for the reader's language; CSV and the
 * diff use the English defaults. FormatReportText reads the point rows by position, so their order
 * is fixed.
 */
#include "report/settings_report.h"

#include "model/setting_texts.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace pelmora {

namespace {

// Context passed with every report word below; it matches the context named in each
// PELMORA_TRANSLATE_NOOP so the lookup can find them.
constexpr const char* kWords = "Report"; // the context of the words below
constexpr const char* kAlarmWindows = PELMORA_TRANSLATE_NOOP("Report", "Alarm Windows");
constexpr const char* kOtherFlagBits = PELMORA_TRANSLATE_NOOP("Report", "Other Flag Bits");
constexpr const char* kAlarmSilenceDelay = PELMORA_TRANSLATE_NOOP("Report", "Alarm Silence Delay");
constexpr const char* kAcknowledgeDelay = PELMORA_TRANSLATE_NOOP("Report", "Acknowledge Delay");
constexpr const char* kRingbackSilenceDelay =
    PELMORA_TRANSLATE_NOOP("Report", "Ringback Silence Delay");
constexpr const char* kAuxiliaryOutputN = PELMORA_TRANSLATE_NOOP("Report", "Auxiliary Output %1");
// Kept apart from kAuxiliaryOutputN because the point row's caption differs in case, so it is its
// own catalogue entry.
constexpr const char* kPointAuxiliaryOutputN =
    PELMORA_TRANSLATE_NOOP("Report", "Auxiliary output %1");
constexpr const char* kNotInList = PELMORA_TRANSLATE_NOOP("Report", "not in the list (%1)");
constexpr const char* kSecondsN = PELMORA_TRANSLATE_NOOP("Report", "%1 s");
constexpr const char* kMillisecondsN = PELMORA_TRANSLATE_NOOP("Report", "%1 ms");
// The leading space lets InputDelayText append this straight after the milliseconds, as in "... ms
// (code 3)".
constexpr const char* kCodeN = PELMORA_TRANSLATE_NOOP("Report", " (code %1)");
constexpr const char* kNone = PELMORA_TRANSLATE_NOOP("Report", "none");
constexpr const char* kYes = PELMORA_TRANSLATE_NOOP("Report", "Yes");
constexpr const char* kNo = PELMORA_TRANSLATE_NOOP("Report", "No");
// The text report's point table and the HTML page's signature boxes.
constexpr const char* kColumnPoint = PELMORA_TRANSLATE_NOOP("Report", "Point");
constexpr const char* kColumnContactType = PELMORA_TRANSLATE_NOOP("Report", "Contact Type");
constexpr const char* kColumnBuzzerType = PELMORA_TRANSLATE_NOOP("Report", "Buzzer Type");
constexpr const char* kColumnAuxN = PELMORA_TRANSLATE_NOOP("Report", "Aux %1");
constexpr const char* kSignPanel = PELMORA_TRANSLATE_NOOP("Report", "Panel");
constexpr const char* kSignEngineer = PELMORA_TRANSLATE_NOOP("Report", "Engineer");
constexpr const char* kSignDate = PELMORA_TRANSLATE_NOOP("Report", "Date");
// Every GeneralFlags bit outside this mask is reported in the Other Flag Bits row.
constexpr std::int16_t kEditorFlagBits = 0x7D; // the six bits the general panel edits

// A setting's word, a report's own word.
std::string SettingWord(Wording wording, const char* english) {
    return Word(wording, kSettingsContext, english);
}

std::string ReportWord(Wording wording, const char* english) {
    return Word(wording, kWords, english);
}

// Looks a code up in a caption table; a negative or too large code gives "not in the list (7)"
// instead of indexing past the table, so an unknown code still yields a row.
template <std::size_t N>
std::string ListText(const std::array<const char*, N>& list, int code, Wording wording) {
    if (code >= 0 && static_cast<std::size_t>(code) < list.size())
        return SettingWord(wording, list[static_cast<std::size_t>(code)]);
    return WithArgument(ReportWord(wording, kNotInList), std::to_string(code));
}

std::string Seconds(int value, Wording wording) {
    return WithArgument(ReportWord(wording, kSecondsN), std::to_string(value));
}

// As the point editor shows it (never above 600 ms); a code the editor would not store also gets
// the code itself, so two delays that show alike still read apart.
std::string InputDelayText(std::int16_t code, Wording wording) {
    std::string text = WithArgument(ReportWord(wording, kMillisecondsN),
                                    std::to_string(std::min(InputDelayDisplayMs(code), 600)));
    // The codes the editor stores are 1 and the even codes 2 to 240; for example, 3 or 242 gets "
    // (code 3)" or " (code 242)" appended.
    const bool editorCode = code == 1 || (code >= 2 && code <= 240 && code % 2 == 0);
    if (!editorCode)
        text += WithArgument(ReportWord(wording, kCodeN), std::to_string(code));
    return text;
}

// Masked to 16 bits, so a negative int16 prints as four hex digits (-1 gives 0xFFFF); at least two
// digits, so 8 gives 0x08.
std::string Hex(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(value) & 0xFFFF);
    return buffer;
}

std::string OnOff(bool on, Wording wording) {
    return SettingWord(wording, on ? kOn : kOff);
}

std::string YesNo(bool yes, Wording wording) {
    return ReportWord(wording, yes ? kYes : kNo);
}

// Padded to a width in characters (UTF-8: the bytes that begin one).
std::string Pad(std::string text, std::size_t width) {
    const auto characters =
        static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            // Bytes of the form 10xxxxxx continue a character, so counting the others counts
            // characters: "Ü", two bytes, counts as one.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    // Text already as wide as the column is not cut; it pushes the following columns to the right.
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}

std::string CsvField(const std::string& text) {
    // Only a comma, quote, CR or LF forces quoting; any other field goes out as it is.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside is doubled, so a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Escapes the four characters that matter in element text and in double-quoted attributes; every
// other byte, UTF-8 included, passes through.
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

// Prefix for FormatDifferences: empty for a general setting, "Point 3 " with its trailing space
// for a point.
std::string PointLabel(int point) {
    return point == 0 ? std::string() : "Point " + std::to_string(point) + " ";
}

} // namespace

std::string HtmlEscaped(const std::string& text) {
    return Html(text);
}

// The On/Off rows carry 1 or 0 as their value, so CSV and the diff compare a boolean. The flag
// rows all read bits of the one GeneralFlags word.
std::vector<ReportRow> GeneralRows(const SettingsFileValues& v, Wording w) {
    const std::int16_t f = v.GeneralFlags;
    const auto bit = [f](int mask) { return (f & mask) != 0; };
    const auto setting = [w](const char* english) { return SettingWord(w, english); };
    const auto word = [w](const char* english) { return ReportWord(w, english); };
    std::vector<ReportRow> rows = {
        {0, word(kAlarmWindows), v.WindowCount, std::to_string(v.WindowCount)},
        // The panel's bit says "off"; the value says "on" as every other On/Off row does.
        {0, setting(kCaptionInternalBuzzer), !bit(FlagBuzzerOff), OnOff(!bit(FlagBuzzerOff), w)},
        {0, setting(kCaptionAutoAlarmSilence), bit(FlagAutoAlarmSilence),
         OnOff(bit(FlagAutoAlarmSilence), w)},
        {0, word(kAlarmSilenceDelay), v.AlarmSilenceDelay, Seconds(v.AlarmSilenceDelay, w)},
        {0, setting(kCaptionAutoAcknowledge), bit(FlagAutoAcknowledge),
         OnOff(bit(FlagAutoAcknowledge), w)},
        {0, word(kAcknowledgeDelay), v.AcknowledgeDelay, Seconds(v.AcknowledgeDelay, w)},
        {0, setting(kCaptionAutoRingbackSilence), bit(FlagAutoRingbackSilence),
         OnOff(bit(FlagAutoRingbackSilence), w)},
        {0, word(kRingbackSilenceDelay), v.RingbackSilenceDelay,
         Seconds(v.RingbackSilenceDelay, w)},
    };
    // Three general auxiliary outputs, numbered 1 to 3 in the caption but 0 to 2 in AuxFunction.
    for (int i = 0; i < 3; ++i)
        rows.push_back({0, WithArgument(word(kAuxiliaryOutputN), std::to_string(i + 1)),
                        v.AuxFunction[i], ListText(kAuxFunctionTexts, v.AuxFunction[i], w)});
    // The value is the raw bit; the meaning names the contact it selects.
    rows.push_back({0, setting(kCaptionSleepInput), bit(FlagSleepInputNC),
                    setting(bit(FlagSleepInputNC) ? kNormallyClose : kNormallyOpen)});
    rows.push_back({0, setting(kCaptionOutputDuringSleep), bit(FlagOutputDuringSleep),
                    setting(bit(FlagOutputDuringSleep) ? kActive : kOff)});
    // Bits no control edits still travel to the panel; a difference there must show.
    const int other = f & ~kEditorFlagBits;
    // Example: with GeneralFlags 0x0185, bits 0 and 2 fall inside the editor mask and 0x180
    // remains, shown as "0x180".
    rows.push_back({0, word(kOtherFlagBits), other, other == 0 ? word(kNone) : Hex(other)});
    rows.push_back({0, setting(kCaptionSetAll), v.SetAll, YesNo(v.SetAll != 0, w)});
    return rows;
}

// Seven rows in a fixed order: contact type, sequence, buzzer type, auxiliary outputs 1 to 3,
// input delay. The first three are decoded from the one PointConfig word. point is 1-based and
// indexes the arrays at point - 1.
std::vector<ReportRow> PointRows(const SettingsFileValues& v, int point, Wording w) {
    const auto p = static_cast<std::size_t>(point - 1);
    const std::int16_t c = v.PointConfig[p];
    const std::int16_t m = v.PointAuxOutputs[p];
    const std::int16_t d = v.PointInputDelay[p];
    const auto setting = [w](const char* english) { return SettingWord(w, english); };
    std::vector<ReportRow> rows = {
        {point, setting(kCaptionContactType), ContactType(c),
         setting(ContactType(c) != 0 ? kNormallyClose : kNormallyOpen)},
        {point, setting(kCaptionSequence), SequenceIndex(c),
         ListText(kSequenceTexts, SequenceIndex(c), w)},
        {point, setting(kCaptionBuzzerType), BuzzerTypeIndex(c),
         ListText(kBuzzerTexts, BuzzerTypeIndex(c), w)},
    };
    // Each of the three outputs is one bit of PointAuxOutputs; DiffSettings compares the bits
    // above them separately.
    for (int n = 1; n <= 3; ++n)
        rows.push_back({point,
                        WithArgument(ReportWord(w, kPointAuxiliaryOutputN), std::to_string(n)),
                        AuxOutputBit(m, n), YesNo(AuxOutputBit(m, n), w)});
    rows.push_back({point, setting(kCaptionInputDelay), d, InputDelayText(d, w)});
    return rows;
}

int ReportPointCount(const SettingsFileValues& v) {
    // WindowCount bounds how many points are live: a value of 80 gives 64 and a negative one gives
    // 0, so the loops that call PointRows stay within 1 to kPointCount.
    return std::clamp<int>(v.WindowCount, 0, kPointCount);
}

// An empty title leaves out the heading and its blank line. The header and the point rows use the
// same Pad widths, so a width changed in one must change in the other.
std::string FormatReportText(const SettingsFileValues& v, const std::string& title) {
    std::ostringstream out;
    constexpr Wording w = Wording::Reader;
    const auto aux = [](int n) {
        return WithArgument(ReaderWord(kWords, kColumnAuxN), std::to_string(n));
    };
    if (!title.empty())
        out << title << "\n\n";
    out << SettingWord(w, kCaptionGeneralSettings) << "\n";
    for (const ReportRow& r : GeneralRows(v, w))
        out << "  " << Pad(r.setting, 26) << r.meaning << "\n";
    out << "\n" << SettingWord(w, kCaptionIndividualSettings) << "\n";
    out << "  " << Pad(ReportWord(w, kColumnPoint), 7) << Pad(ReportWord(w, kColumnContactType), 16)
        << Pad(SettingWord(w, kCaptionSequence), 20) << Pad(ReportWord(w, kColumnBuzzerType), 24)
        << Pad(aux(1), 6) << Pad(aux(2), 6) << Pad(aux(3), 6) << SettingWord(w, kCaptionInputDelay)
        << "\n";
    for (int point = 1; point <= ReportPointCount(v); ++point) {
        const std::vector<ReportRow> r = PointRows(v, point, w);
        // r[0] to r[6] follow PointRows's order; the point number column comes from the loop, not
        // from a row.
        out << "  " << Pad(std::to_string(point), 7) << Pad(r[0].meaning, 16)
            << Pad(r[1].meaning, 20) << Pad(r[2].meaning, 24) << Pad(r[3].meaning, 6)
            << Pad(r[4].meaning, 6) << Pad(r[5].meaning, 6) << r[6].meaning << "\n";
    }
    return out.str();
}

// English only, since no wording is passed. There is one CRLF-ended line per row: the point column
// is blank for general settings, and the value column is the raw integer code, which never needs
// quoting.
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
    constexpr Wording w = Wording::Reader;
    const auto aux = [](int n) {
        return WithArgument(ReaderWord(kWords, kColumnAuxN), std::to_string(n));
    };
    std::ostringstream out;
    // The styles repeat the point table's header on every printed page and keep a row from
    // splitting across pages.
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
        << "<h2>" << Html(SettingWord(w, kCaptionGeneralSettings))
        << "</h2>\n<table class=\"general\">\n";
    for (const ReportRow& r : GeneralRows(v, w))
        out << "<tr><td>" << Html(r.setting) << "</td><td>" << Html(r.meaning) << "</td></tr>\n";
    out << "</table>\n<h2>" << Html(SettingWord(w, kCaptionIndividualSettings))
        << "</h2>\n<table>\n<thead><tr><th>" << Html(SettingWord(w, kCaptionAlarmPoint))
        << "</th><th>" << Html(SettingWord(w, kCaptionContactType)) << "</th><th>"
        << Html(SettingWord(w, kCaptionSequence)) << "</th><th>"
        << Html(SettingWord(w, kCaptionBuzzerType)) << "</th><th>" << Html(aux(1)) << "</th><th>"
        << Html(aux(2)) << "</th><th>" << Html(aux(3)) << "</th><th>"
        << Html(SettingWord(w, kCaptionInputDelay)) << "</th></tr></thead>\n<tbody>\n";
    for (int point = 1; point <= ReportPointCount(v); ++point) {
        // Each row holds the point number, right-aligned, then the seven PointRows meanings in the
        // header's order.
        out << "<tr><td class=\"n\">" << point << "</td>";
        for (const ReportRow& r : PointRows(v, point, w))
            out << "<td>" << Html(r.meaning) << "</td>";
        out << "</tr>\n";
    }
    // Three lined boxes for the panel, engineer and date signatures close the page.
    out << "</tbody>\n</table>\n"
        << "<p class=\"sign\"><span>" << Html(ReportWord(w, kSignPanel)) << "</span><span>"
        << Html(ReportWord(w, kSignEngineer)) << "</span><span>" << Html(ReportWord(w, kSignDate))
        << "</span></p>\n"
        << "</body>\n</html>\n";
    return out.str();
}

// Compares English rows, so captions and meanings in the result do not depend on the reader's
// language. Rows are paired by position, and a pair differs when its code or its meaning differs.
// points is clamped to 0 to kPointCount.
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
        // Masks off the three output bits: 0x0D against 0x05 leaves 0x08 and 0, reported as "0x08"
        // -> "none".
        const int x = a.PointAuxOutputs[p] & ~7;
        const int y = b.PointAuxOutputs[p] & ~7;
        if (x != y)
            out.push_back({point, "Other Output Bits", x == 0 ? "none" : Hex(x),
                           y == 0 ? "none" : Hex(y), x, y});
    }
    return out;
}

// General settings have no prefix; an empty list gives an empty string.
std::string FormatDifferences(const std::vector<SettingDifference>& differences) {
    std::string out;
    for (const SettingDifference& d : differences)
        out += PointLabel(d.point) + d.setting + ": " + d.before + " -> " + d.after + "\n";
    return out;
}

} // namespace pelmora
