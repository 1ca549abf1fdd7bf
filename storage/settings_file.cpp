/*
 * Converts the panel settings between the model and the comma-separated text of a settings file.
 * Saving copies the model into SettingsFileValues with TakeSettingsFileValues and turns them into
 * bytes with FormatSettingsFile. Loading runs LoadSettingsText, which rejects text holding a zero
 * byte, parses it, checks the window count and each field's range, and gathers warnings. Only then
 * may PutSettingsFileValues copy the values into the model. Slot and FieldName share one index
 * scheme: 0 to 8 are the first-line values, and from 9 on each point takes three values in a row.
 */
#include "storage/settings_file.h"

#include "model/setting_texts.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pelmora {

// setAll becomes 0 or 1, the only values SettingsFileValueProblem accepts for index 8, so a file
// written from here passes that check.
SettingsFileValues TakeSettingsFileValues(const SettingsModel& m, bool setAll) {
    SettingsFileValues v;
    v.WindowCount = m.WindowCount;
    v.GeneralFlags = m.GeneralFlags;
    v.AuxFunction = m.AuxFunction;
    v.AlarmSilenceDelay = m.AlarmSilenceDelay;
    v.RingbackSilenceDelay = m.RingbackSilenceDelay;
    v.AcknowledgeDelay = m.AcknowledgeDelay;
    v.SetAll = setAll ? 1 : 0;
    v.PointConfig = m.PointConfig;
    v.PointAuxOutputs = m.PointAuxOutputs;
    v.PointInputDelay = m.PointInputDelay;
    return v;
}

// SetAll is left out because the check box is not part of the model; the caller sets it from
// v.SetAll.
void PutSettingsFileValues(const SettingsFileValues& v, SettingsModel& m) {
    m.WindowCount = v.WindowCount;
    m.GeneralFlags = v.GeneralFlags;
    m.AuxFunction = v.AuxFunction;
    m.AlarmSilenceDelay = v.AlarmSilenceDelay;
    m.RingbackSilenceDelay = v.RingbackSilenceDelay;
    m.AcknowledgeDelay = v.AcknowledgeDelay;
    m.PointConfig = v.PointConfig;
    m.PointAuxOutputs = v.PointAuxOutputs;
    m.PointInputDelay = v.PointInputDelay;
}

// The nine first-line values are joined by commas and end with CR LF. Each of the 192 point values
// is followed by a comma, the last one too, so the text ends in a comma and has no final line end.
std::string FormatSettingsFile(const SettingsFileValues& v) {
    std::string out;
    out.reserve(1024);
    const std::int16_t head[] = {v.WindowCount,          v.GeneralFlags,     v.AuxFunction[0],
                                 v.AuxFunction[1],       v.AuxFunction[2],   v.AlarmSilenceDelay,
                                 v.RingbackSilenceDelay, v.AcknowledgeDelay, v.SetAll};
    for (std::size_t i = 0; i < std::size(head); ++i) {
        out += std::to_string(head[i]);
        out += i + 1 < std::size(head) ? "," : "\r\n";
    }
    for (int i = 0; i < kPointCount; ++i) {
        for (std::int16_t value : {v.PointConfig[i], v.PointAuxOutputs[i], v.PointInputDelay[i]}) {
            out += std::to_string(value);
            out += ',';
        }
    }
    return out;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// n must lie in 0 to kSettingsFileValueCount - 1, because nothing is bounds-checked. For example,
// n = 13 gives (13-9)/3 = 1 and (13-9)%3 = 1, so the slot is PointAuxOutputs[1]. n = 200 gives
// point 63 with remainder 2, which is PointInputDelay[63], the last slot.
std::int16_t* Slot(SettingsFileValues& v, int n) {
    std::int16_t* head[] = {&v.WindowCount,          &v.GeneralFlags,     &v.AuxFunction[0],
                            &v.AuxFunction[1],       &v.AuxFunction[2],   &v.AlarmSilenceDelay,
                            &v.RingbackSilenceDelay, &v.AcknowledgeDelay, &v.SetAll};
    if (n < 9)
        return head[n];
    const int point = (n - 9) / 3;
    switch ((n - 9) % 3) {
    case 0:
        return &v.PointConfig[point];
    case 1:
        return &v.PointAuxOutputs[point];
    default:
        return &v.PointInputDelay[point];
    }
}

// What value n (0-based, file order) holds, in the report's words.
std::string FieldName(int n) {
    static constexpr const char* kHead[] = {"Alarm Windows",
                                            "General Flags",
                                            "Auxiliary Output 1 function",
                                            "Auxiliary Output 2 function",
                                            "Auxiliary Output 3 function",
                                            "Alarm Silence Delay",
                                            "Ringback Silence Delay",
                                            "Acknowledge Delay",
                                            kCaptionSetAll};
    if (n < 9)
        return kHead[n];
    static constexpr const char* kPoint[] = {"configuration", "auxiliary outputs", "input delay"};
    // Points are numbered from 1, so n = 13 reads "Point 2 auxiliary outputs".
    return "Point " + std::to_string((n - 9) / 3 + 1) + " " + kPoint[(n - 9) % 3];
}

std::string ValueNumber(int n) {
    // n counts from 0 but the text counts from 1, so n = 0 reads "value 1 of 201".
    return "value " + std::to_string(n + 1) + " of " + std::to_string(kSettingsFileValueCount);
}

// A piece of the file as it may be shown on a terminal: control characters and bytes outside
// ASCII as \xHH, and no more than a few dozen characters.
std::string Shown(std::string_view text) {
    static constexpr std::size_t kMostShown = 24;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMostShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash and the double quote are escaped as well, so the quoted result cannot be
        // mistaken for its own delimiters. A tab, for example, shows as \x09.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // "..." marks text that was cut after 24 characters.
    if (text.size() > kMostShown)
        out += "...";
    return "\"" + out + "\"";
}

// The field that starts at `start`: up to the next comma or line end, blanks trimmed.
std::string_view FieldAt(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && text[end] != ',' && !IsLineEnd(text[end]))
        ++end;
    // Only trailing blanks are trimmed, because callers pass a start that already follows
    // SkipBlanks. An empty result means a comma or line end came straight after the blanks.
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

void SkipBlanks(std::string_view text, std::size_t& pos, bool lineEndsToo) {
    while (pos < text.size() && (IsBlank(text[pos]) || (lineEndsToo && IsLineEnd(text[pos]))))
        ++pos;
}

} // namespace

SettingsFileParse ParseSettingsFile(std::string_view text) {
    SettingsFileParse result;
    // Both lambdas return a copy of result. pastEnd leaves malformed false, and LoadSettingsText
    // uses that to tell a short file from a malformed one.
    const auto malformed = [&result](std::string error) {
        result.malformed = true;
        result.error = std::move(error);
        return result;
    };
    const auto pastEnd = [&result] {
        result.error = "Input past end of file";
        return result;
    };
    // A text editor may have put a byte order mark before the first value.
    std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // Leading blanks and blank lines before the first value are skipped.
    SkipBlanks(text, pos, true);
    for (int n = 0; n < kSettingsFileValueCount; ++n) {
        if (pos >= text.size())
            return pastEnd();
        // An optional sign, then decimal digits and nothing else.
        const std::size_t start = pos;
        bool negative = false;
        if (text[pos] == '+' || text[pos] == '-')
            negative = text[pos++] == '-';
        const std::size_t digits = pos;
        long value = 0;
        while (pos < text.size() && IsDigit(text[pos])) {
            // The value is capped at 100000 so a long run of digits cannot overflow long. The cap
            // still lies beyond the 16-bit range, so "99999999" stays 100000 and is reported as
            // out of range.
            value = std::min(value * 10 + (text[pos] - '0'), 100000L);
            ++pos;
        }
        const bool hasDigits = pos > digits; // a sign and blanks alone are no number
        SkipBlanks(text, pos, false);
        // After the digits and any blanks, the next character must be the end, a comma or a line
        // end. "12x" and "1 2" both fail here.
        const bool separated = pos >= text.size() || text[pos] == ',' || IsLineEnd(text[pos]);
        if (!hasDigits || !separated) {
            const std::string_view field = FieldAt(text, start);
            return malformed(
                ValueNumber(n) +
                (field.empty() ? " is empty" : ", " + Shown(field) + ", is not a decimal number"));
        }
        // The sign is applied only after the digits are read, so "-32768" reads as 32768 and then
        // turns into the int16 minimum, which the range check accepts.
        if (negative)
            value = -value;
        if (value > std::numeric_limits<std::int16_t>::max() ||
            value < std::numeric_limits<std::int16_t>::min())
            return malformed("Value " + std::to_string(n + 1) + " of " +
                             std::to_string(kSettingsFileValueCount) + " is out of range");
        *Slot(result.values, n) = static_cast<std::int16_t>(value);
        // The separator: a comma, a line end, or a comma and then line ends.
        if (pos < text.size() && text[pos] == ',')
            ++pos;
        // At most one comma is consumed. In ",,", the second comma starts the next field, which is
        // then reported as empty.
        SkipBlanks(text, pos, true);
    }
    // The comma after the 201st value has already been consumed, so the writer's trailing comma is
    // accepted, and only other text counts as extra.
    if (pos < text.size())
        return malformed("text after the " + std::to_string(kSettingsFileValueCount) +
                         "st value: " + Shown(text.substr(pos)));
    result.ok = true;
    return result;
}

std::string SettingsFileValueProblem(const SettingsFileValues& values) {
    SettingsFileValues v = values;
    for (int n = 0; n < kSettingsFileValueCount; ++n) {
        const std::int16_t x = *Slot(v, n);
        // 255 is the default limit because the general settings and point entries are one byte
        // each.
        int most = 255;
        if (n == 0)
            most = kPointCount; // the file holds the entries of 64 points
        else if (n == 8)
            most = 1; // the set-all check box: clear or set
        // Negative values fail here as well, since every field's range starts at 0.
        if (x < 0 || x > most)
            return ValueNumber(n) + " (" + FieldName(n) + ") is " + std::to_string(x) +
                   ", outside 0 to " + std::to_string(most);
    }
    return {};
}

std::vector<std::string> ValuesOutsideEditorLists(const SettingsFileValues& v) {
    std::vector<std::string> out;
    const auto listed = [&out](const std::string& what, int code, std::size_t entries) {
        // code is checked for being negative before the size_t cast, so a negative code cannot
        // wrap into a large index.
        if (code < 0 || static_cast<std::size_t>(code) >= entries)
            out.push_back(what + " " + std::to_string(code) +
                          " is not in the editor's list (0 to " + std::to_string(entries - 1) +
                          ")");
    };
    if (v.WindowCount < 1 || v.WindowCount > kMaxWindows)
        out.push_back("Alarm Windows " + std::to_string(v.WindowCount) +
                      ": the point panel lays out 1 to " + std::to_string(kMaxWindows));
    if (v.GeneralFlags & 0x80)
        out.push_back("General Flags " + std::to_string(v.GeneralFlags) +
                      " has bit 7 (0x80) set, which the editor never sets");
    for (int i = 0; i < 3; ++i)
        listed("Auxiliary Output " + std::to_string(i + 1) + " function", v.AuxFunction[i],
               kAuxFunctionTexts.size());
    const std::pair<const char*, std::int16_t> delays[] = {
        {"Alarm Silence Delay", v.AlarmSilenceDelay},
        {"Ringback Silence Delay", v.RingbackSilenceDelay},
        {"Acknowledge Delay", v.AcknowledgeDelay}};
    for (const auto& [name, seconds] : delays)
        if (seconds == 0)
            out.push_back(std::string(name) + " 0 s is below the editor's 1 s");
    // The clamp keeps the loop inside the 64-entry arrays whatever WindowCount holds. With
    // WindowCount 10, only points 1 to 10 are checked.
    const int live = std::clamp<int>(v.WindowCount, 0, kPointCount);
    for (int i = 0; i < live; ++i) {
        const std::string point = "Point " + std::to_string(i + 1) + " ";
        listed(point + kCaptionSequence, SequenceIndex(v.PointConfig[i]), kSequenceTexts.size());
        listed(point + kCaptionBuzzerType, BuzzerTypeIndex(v.PointConfig[i]), kBuzzerTexts.size());
        // Any value above 7 has a bit set beyond the lowest three.
        if (v.PointAuxOutputs[i] > 7)
            out.push_back(point + "auxiliary outputs " + std::to_string(v.PointAuxOutputs[i]) +
                          " has bits beyond outputs 1 to 3");
        if (v.PointInputDelay[i] == 0)
            out.push_back(point + kCaptionInputDelay +
                          " code 0 is below the editor's code 1 (3 ms)");
    }
    return out;
}

std::string UnsavableWindowCount(int windowCount) {
    // The bounds match the window-count check in LoadSettingsText, so a file saved after this
    // check loads again.
    if (windowCount >= 0 && windowCount <= kPointCount)
        return {};
    return "the panel reports " + std::to_string(windowCount) +
           " alarm windows; a settings file holds 0 to " + std::to_string(kPointCount) +
           ", so nothing was saved";
}

SettingsFileLoad LoadSettingsText(std::string_view text) {
    SettingsFileLoad load;
    // No text file holds a zero byte; a program, a picture or a UTF-16 text does.
    if (text.find('\0') != std::string_view::npos) {
        load.message = kBinarySettingsFile;
        return load;
    }
    const SettingsFileParse parse = ParseSettingsFile(text);
    if (!parse.ok) {
        // A malformed text becomes Invalid, with the parser's words in detail. A text that ended
        // too early keeps the default Unreadable outcome, and its error becomes the message
        // itself.
        if (parse.malformed) {
            load.outcome = SettingsFileOutcome::Invalid;
            load.message = kInvalidSettingsFile;
            load.detail = parse.error;
        } else {
            load.message = parse.error;
        }
        return load;
    }
    load.values = parse.values;
    // The file holds 64 point entries; every count up to that loads, so that any panel's file
    // that was read and saved comes back. The point panel shows no more than its buttons.
    if (load.values.WindowCount < 0 || load.values.WindowCount > kPointCount) {
        load.message = kInvalidWindowCount;
        return load;
    }
    // The window count has already passed, so any problem found here lies in another field. The
    // model stays untouched either way, because only load.values was filled.
    if (std::string problem = SettingsFileValueProblem(load.values); !problem.empty()) {
        load.outcome = SettingsFileOutcome::Invalid;
        load.message = kInvalidSettingsFile;
        load.detail = std::move(problem);
        return load;
    }
    // Warnings are gathered only for a text that passed every check, and they never block the
    // load.
    load.warnings = ValuesOutsideEditorLists(load.values);
    load.outcome = SettingsFileOutcome::Loaded;
    return load;
}

} // namespace pelmora
