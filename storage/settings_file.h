// The ".dat" settings file: 201 decimal values in a fixed order, written byte for byte the same
// every time and read back tolerantly. Pure text in and out; the commands that show the dialogs
// and touch the panels live in the user interface.
#pragma once

#include "model/settings_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

constexpr int kSettingsFileValueCount = 201; // 9 on the first line, 3 for each of 64 points
// A settings file is a few hundred bytes; a file picked by mistake is read no further than
// this. The values of any real settings file lie well within it.
constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

// Everything a settings file carries, in file order. Loading fills one of these apart from the
// model, so the model changes only once the whole file was read and passed its checks.
struct SettingsFileValues {
    std::int16_t WindowCount = 0;
    std::int16_t GeneralFlags = 0;
    std::array<std::int16_t, 3> AuxFunction{};
    std::int16_t AlarmSilenceDelay = 0;
    std::int16_t RingbackSilenceDelay = 0;
    std::int16_t AcknowledgeDelay = 0;
    std::int16_t SetAll = 0; // state of the set-all check box: 0 clear, 1 set
    std::array<std::int16_t, kPointCount> PointConfig{};
    std::array<std::int16_t, kPointCount> PointAuxOutputs{};
    std::array<std::int16_t, kPointCount> PointInputDelay{};

    bool operator==(const SettingsFileValues&) const = default;
};

// The file's values from the model and the set-all check box (not GlobalSet).
SettingsFileValues TakeSettingsFileValues(const SettingsModel& m, bool setAll);
// Puts WindowCount, the general settings and all 64 point entries into the model. The set-all
// value goes to the check box, which the caller owns.
void PutSettingsFileValues(const SettingsFileValues& v, SettingsModel& m);

// The exact bytes of the file: nine values separated by commas, CR LF, then every point value
// followed by a comma, and no line end at the end.
std::string FormatSettingsFile(const SettingsFileValues& v);

struct SettingsFileParse {
    bool ok = false;
    std::string error; // what went wrong when not ok, for the warning box
    SettingsFileValues values;
};

// Reads the 201 values: separated by commas or line ends (CR, LF, any mix), blanks around a
// value ignored, an empty or non-numeric field reads as 0. A value outside the 16-bit signed
// range or fewer than 201 values is an error; anything after the 201st value is ignored.
SettingsFileParse ParseSettingsFile(std::string_view text);

// Checks and repairs the values in their fixed order. Returns false when the file is invalid
// (the repairs are made all the same); an AcknowledgeDelay of 0 alone is mended quietly.
// Also invalid: a set-all value other than 0 or 1, and any one-byte field outside 0 to 255.
bool CheckSettingsFileValues(SettingsFileValues& v);

enum class SettingsFileOutcome {
    Loaded,     // values read, checked and repaired; ready to go into the model
    Invalid,    // the file failed the checks
    Unreadable, // the reader failed, or the window count is outside 0 to 64
};

struct SettingsFileLoad {
    SettingsFileOutcome outcome = SettingsFileOutcome::Unreadable;
    std::string message; // text of the warning box unless Loaded
    SettingsFileValues values;
};

inline constexpr const char* kInvalidSettingsFile = "Invalid Settings File";
inline constexpr const char* kInvalidWindowCount = "Invalid number of alarm windows";
inline constexpr const char* kBinarySettingsFile =
    "Not a settings file: it holds binary data, not 201 values";

// Read, check and repair a whole file's text; nothing outside the result is touched. A text
// holding a zero byte is no settings file.
SettingsFileLoad LoadSettingsText(std::string_view text);

} // namespace pelmora
