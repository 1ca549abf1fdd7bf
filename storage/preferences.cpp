/*
 * Loads, checks and stores the tool's preferences and the port map through ReadPreference and
 * WritePreferences. Numbers are read as text and converted by ToInt16, so a missing or malformed
 * value leaves the model's field as it was. LoadPreferences then replaces the whole set with
 * defaults when the serial part fails PreferencesUsable. Saves gather every value into one batch,
 * so the store is rewritten once. Port map entries are keyed "COMn" and "COMn.RS485" for n from 1
 * to 8, and PortMappingProblem checks a path before it is written.
 */
#include "storage/preferences.h"

#include "link/line_settings.h"
#include "link/network_address.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace pelmora {

namespace {

// A value is read into 255 bytes with its terminating zero.
constexpr std::size_t kMaxPortMappingBytes = 254;

// A stored number as a 16-bit signed value; nothing for an empty text, one that is not a
// number, or one outside the 16-bit signed range.
std::optional<std::int16_t> ToInt16(std::string_view s) {
    // Spaces around the number are allowed, so " 12 " reads as 12.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping at 32768 keeps long digit strings from overflowing and still lets "-32768"
        // through. An unsigned "32768" is refused below.
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

void LoadNumber(const char* name, std::int16_t& field) {
    if (const auto n = ToInt16(ReadPreference(kPreferencesKey, name)))
        field = *n;
}

std::int32_t RoundedPosition(double twips) {
    if (std::isnan(twips))
        return 0;
    // For example, 2.5 rounds to 2 and 3.5 rounds to 4.
    const double r = std::nearbyint(twips); // halves to even in the default rounding mode
    // Values beyond the 32-bit range are pinned to its ends, and NaN became 0 above, so the cast
    // never sees an out-of-range double.
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and all its continuation bytes must lie inside the text, so a sequence cut
        // off by the end is refused.
        if (i + static_cast<std::size_t>(more) >= text.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it
        // is refused. F4 90 80 80 decodes above 0x10FFFF and is refused too.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

} // namespace

bool PreferencesUsable(const SettingsModel& m) {
    const auto [baud, parity, dataBits, stopBits] = ReadSettingsPositions(m.CommSettings);

    static constexpr std::string_view kBauds[] = {"300",  "600",   "1200",  "2400", "4800",
                                                  "9600", "19200", "38400", "57600"};
    bool baudKnown = false;
    for (std::string_view b : kBauds)
        baudKnown = baudKnown || baud == b;
    // A single digit gives its value; any other text counts as 0 here.
    const int stopValue =
        stopBits.size() == 1 && stopBits[0] >= '0' && stopBits[0] <= '9' ? stopBits[0] - '0' : 0;

    if (!baudKnown || dataBits != "8")
        return false;
    if (parity != "e" && parity != "o" && parity != "n")
        return false;
    // Only no parity may take a stop-bit count other than 1. So "19200,e,8,2" is refused and
    // "9600,n,8,2" passes, while "9600,n,8,3" fails the next test.
    if (stopBits != "1" && parity != "n")
        return false;
    if (stopValue > 2)
        return false;
    // The port takes numbers 1 to 8 and addresses 0 to 255 only.
    if (m.SlaveNo < 0 || m.SlaveNo >= 256)
        return false;
    return m.CommPortNo >= 1 && m.CommPortNo <= 8;
}

void LoadPreferences(SettingsModel& m) {
    m.CommSettings = ReadPreference(kPreferencesKey, "CommSettings");
    LoadNumber("CommPortNo", m.CommPortNo);
    LoadNumber("SlaveNo", m.SlaveNo);
    // "WindowNo" is kept in the store but never used: whatever panel was last connected, the
    // window count starts at 12, and the count plays no part in whether the port settings hold.
    std::int16_t summaryShown = StoredSummaryShown(m.ShowCommSetting);
    // Starts from the model's present choice in stored form, so a missing or unreadable value
    // keeps it.
    LoadNumber("Show Comm Setting", summaryShown);
    m.ShowCommSetting = SummaryShown(summaryShown);
    // The set-all check box knows only clear and set.
    const std::int16_t globalSet =
        ToInt16(ReadPreference(kPreferencesKey, "Global Set")).value_or(0);
    // Any stored value other than 1, including a missing one, clears the box.
    m.GlobalSet = globalSet == 1 ? 1 : 0;
    LoadNumber("Form Top", m.FormTop);
    LoadNumber("Form Left", m.FormLeft);
    LoadNumber("RunStatus", m.RunStatus);

    // Defaults are applied only after every value is read, so they replace all of the loaded
    // values when the check fails.
    if (!PreferencesUsable(m))
        ApplyPreferenceDefaults(m);
    // Set last, so neither the stored values nor the defaults decide the count.
    m.WindowCount = kDefaultWindowCount;
}

void SavePreferences(const SettingsModel& m, bool setAllChecked, double formTop, double formLeft,
                     std::optional<std::int16_t> runStatus) {
    const auto dword = [](const char* name, std::int32_t value) {
        return RegistryValue{kPreferencesKey, name, value, {}};
    };
    // CommSettings goes as text and every other value as a number; WindowNo stores the present
    // count.
    std::vector<RegistryValue> batch = {
        {kPreferencesKey, "CommSettings", std::nullopt, m.CommSettings},
        dword("CommPortNo", m.CommPortNo),
        dword("SlaveNo", m.SlaveNo),
        dword("WindowNo", m.WindowCount),
        dword("Show Comm Setting", StoredSummaryShown(m.ShowCommSetting)),
        dword("Global Set", setAllChecked ? 1 : 0),
        dword("Form Top", RoundedPosition(formTop)),
        dword("Form Left", RoundedPosition(formLeft)),
    };
    // Left out when absent, so the stored run marker keeps its value.
    if (runStatus)
        batch.push_back(dword("RunStatus", *runStatus));
    WritePreferences(batch);
}

void SetRunStatus(std::int16_t value) {
    WritePreferences({{kPreferencesKey, "RunStatus", value, {}}});
}

std::optional<std::string> PreferencesResetNotice() {
    const std::string copy = TakeDamagedStoreCopy();
    // An empty name means there is no damaged copy to report.
    if (copy.empty())
        return std::nullopt;
    return "The preferences could not be read and were reset to the defaults; the damaged "
           "file is kept as " +
           copy;
}

int ReadNetworkTimeout(int fallback) {
    const auto n = ToInt16(ReadPreference(kPreferencesKey, "NetworkTimeout"));
    // Negative values give the fallback; ToInt16 already caps the top at 32767.
    return n && *n >= 0 ? *n : fallback;
}

std::optional<std::string> ReadPortMapping(int comNo) {
    if (comNo < 1 || comNo > 8)
        return std::nullopt;
    std::string path = ReadPreference(kPortMapKey, "COM" + std::to_string(comNo));
    // An empty text is stored as a single space: no mapping either way.
    if (path.find_first_not_of(' ') == std::string::npos)
        return std::nullopt;
    return path;
}

bool WritePortMappings(const std::vector<std::pair<int, std::string>>& mappings) {
    std::vector<RegistryValue> batch;
    // Port numbers outside 1 to 8 are dropped without a word; the batch goes to WritePreferences
    // even when it ends up empty.
    for (const auto& [comNo, path] : mappings)
        if (comNo >= 1 && comNo <= 8)
            batch.push_back({kPortMapKey, "COM" + std::to_string(comNo), std::nullopt, path});
    return WritePreferences(batch);
}

Rs485Mode ReadPortRs485(int comNo) {
    if (comNo < 1 || comNo > 8)
        return Rs485Mode::Off;
    const std::string word = ReadPreference(kPortMapKey, "COM" + std::to_string(comNo) + ".RS485");
    // A missing or unknown word reads as Off.
    return ParseRs485Mode(word).value_or(Rs485Mode::Off);
}

bool WritePortRs485(const std::vector<std::pair<int, Rs485Mode>>& modes) {
    std::vector<RegistryValue> batch;
    for (const auto& [comNo, mode] : modes)
        if (comNo >= 1 && comNo <= 8)
            batch.push_back({kPortMapKey, "COM" + std::to_string(comNo) + ".RS485", std::nullopt,
                             Rs485ModeWord(mode)});
    return WritePreferences(batch);
}

std::string PortMappingProblem(std::string_view path) {
    // The checks run in order and the first failure is the one reported.
    if (path.size() > kMaxPortMappingBytes)
        return "the path is " + std::to_string(path.size()) + " bytes long; the port map keeps " +
               std::to_string(kMaxPortMappingBytes) + " at most";
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20)
            return "the path holds a control character";
    // The store keeps text; bytes that are no text would come back as other bytes.
    if (!IsUtf8(path))
        return "the path is not UTF-8 text; the port map cannot keep it exactly";
    std::string problem;
    // Only text that looks like a network port is parsed as an address; the parser's message,
    // empty on success, becomes the answer.
    if (IsNetworkPortText(path))
        ParseNetworkAddress(path, &problem);
    return problem;
}

} // namespace pelmora
