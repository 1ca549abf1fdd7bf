#include "storage/settings_file.h"

#include <algorithm>
#include <limits>

namespace pelmora {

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

enum class FieldValue { Number, NotANumber, OutOfRange };

// A field's text, blanks already trimmed: an optional sign and decimal digits.
FieldValue ConvertField(std::string_view field, std::int16_t& out) {
    out = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    if (i == field.size())
        return FieldValue::NotANumber;
    long value = 0;
    bool overflow = false;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return FieldValue::NotANumber;
        if (!overflow) {
            value = value * 10 + (c - '0');
            overflow = value > 32768;
        }
    }
    if (negative)
        value = -value;
    if (overflow || value > std::numeric_limits<std::int16_t>::max() ||
        value < std::numeric_limits<std::int16_t>::min())
        return FieldValue::OutOfRange;
    out = static_cast<std::int16_t>(value);
    return FieldValue::Number;
}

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

} // namespace

SettingsFileParse ParseSettingsFile(std::string_view text) {
    SettingsFileParse result;
    // A text editor may have put a byte order mark before the first value.
    std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (int n = 0; n < kSettingsFileValueCount; ++n) {
        // Line ends before a value only separate; commas delimit fields, so ",," is an empty one.
        while (pos < text.size() && (IsBlank(text[pos]) || IsLineEnd(text[pos])))
            ++pos;
        if (pos >= text.size()) {
            result.error = "Input past end of file";
            return result;
        }
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos]))
            ++pos;
        std::size_t end = pos;
        while (end > start && IsBlank(text[end - 1]))
            --end;
        if (pos < text.size() && text[pos] == ',')
            ++pos;
        std::int16_t value = 0;
        if (ConvertField(text.substr(start, end - start), value) == FieldValue::OutOfRange) {
            result.error = "Value " + std::to_string(n + 1) + " of " +
                           std::to_string(kSettingsFileValueCount) + " is out of range";
            return result;
        }
        *Slot(result.values, n) = value;
    }
    result.ok = true;
    return result;
}

bool CheckSettingsFileValues(SettingsFileValues& v) {
    bool valid = true;
    const auto repair = [&valid](std::int16_t& field, bool bad, std::int16_t replacement) {
        if (bad) {
            field = replacement;
            valid = false;
        }
    };
    repair(v.GeneralFlags, v.GeneralFlags >= 128, 0);
    repair(v.AuxFunction[0], v.AuxFunction[0] > 4, 3);
    repair(v.AuxFunction[1], v.AuxFunction[1] > 4, 0);
    repair(v.AuxFunction[2], v.AuxFunction[2] > 4, 0);
    repair(v.AlarmSilenceDelay, v.AlarmSilenceDelay == 0, 1);
    repair(v.RingbackSilenceDelay, v.RingbackSilenceDelay == 0, 1);
    if (v.AcknowledgeDelay == 0)
        v.AcknowledgeDelay = 1;
    const int live = std::clamp<int>(v.WindowCount, 0, kPointCount);
    for (int i = 0; i < live; ++i) {
        repair(v.PointAuxOutputs[i], v.PointAuxOutputs[i] > 7, 1);
        repair(v.PointInputDelay[i], v.PointInputDelay[i] == 0, 1);
    }

    // Every one of these travels to the annunciator as one byte.
    const auto isByte = [](std::int16_t x) { return x >= 0 && x <= 255; };
    const std::int16_t general[] = {v.GeneralFlags,    v.AuxFunction[0],    v.AuxFunction[1],
                                    v.AuxFunction[2],  v.AlarmSilenceDelay, v.RingbackSilenceDelay,
                                    v.AcknowledgeDelay};
    if (!std::all_of(std::begin(general), std::end(general), isByte))
        valid = false;
    for (const auto* points : {&v.PointConfig, &v.PointAuxOutputs, &v.PointInputDelay})
        if (!std::all_of(points->begin(), points->end(), isByte))
            valid = false;
    if (v.SetAll != 0 && v.SetAll != 1)
        valid = false;
    return valid;
}

SettingsFileLoad LoadSettingsText(std::string_view text) {
    SettingsFileLoad load;
    // No text file holds a zero byte; a program, a picture or a UTF-16 text does.
    if (text.find('\0') != std::string_view::npos) {
        load.message = kBinarySettingsFile;
        return load;
    }
    SettingsFileParse parse = ParseSettingsFile(text);
    if (!parse.ok) {
        load.message = parse.error;
        return load;
    }
    load.values = parse.values;
    // The point checks cannot go past the 64 entries a file holds. Every count the arrays hold
    // loads, so that any panel's file that was read and saved comes back; the point panel shows
    // no more than its buttons.
    if (load.values.WindowCount < 0 || load.values.WindowCount > kPointCount) {
        load.message = kInvalidWindowCount;
        return load;
    }
    if (!CheckSettingsFileValues(load.values)) {
        load.outcome = SettingsFileOutcome::Invalid;
        load.message = kInvalidSettingsFile;
        return load;
    }
    load.outcome = SettingsFileOutcome::Loaded;
    return load;
}

} // namespace pelmora
