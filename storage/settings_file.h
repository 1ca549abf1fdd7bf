// The ".dat" settings file: 201 decimal values in a fixed order, written byte for byte the same
// every time and read back exactly: a file either loads to the numbers it holds or is refused. Pure
// text in and out; the commands that show the dialogs and touch the panels live in the user
// interface.
#pragma once

#include "model/settings_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The text is not 201 decimal numbers laid out as the writer lays them out: a field that is
    // empty or not a decimal number, a value beyond 16 bits, or anything after the 201st value.
    bool malformed = false;
    std::string error; // what went wrong when not ok
    SettingsFileValues values;
};

// Reads the 201 values: each an optional sign and decimal digits, separated by a comma or a line
// end (CR, LF, any mix, with or without the comma before it), blanks around a value and a byte
// order mark ignored. After the 201st value only its comma and line ends may follow. Fewer than
// 201 values is the end-of-file error; every other departure is malformed.
SettingsFileParse ParseSettingsFile(std::string_view text);

// Empty when every value fits its field: the general settings and the point entries one byte
// each (as the panel holds them, 0 included), the set-all value 0 or 1. Otherwise which value
// does not fit, in words.
std::string SettingsFileValueProblem(const SettingsFileValues& v);

// The values that fit their fields but lie outside what the editor offers (general flag bit 7,
// an auxiliary function, sequence or buzzer type without a list entry, a delay of 0, point
// output bits beyond the three outputs, a window count the point panel cannot lay out), one
// line each. Only the live points are looked at.
std::vector<std::string> ValuesOutsideEditorLists(const SettingsFileValues& v);

enum class SettingsFileOutcome {
    Loaded,     // values read and fitting their fields; ready to go into the model unchanged
    Invalid,    // not a settings file as the tool writes one, or a value that does not fit
    Unreadable, // the reader failed, or the window count is outside 0 to 64
};

struct SettingsFileLoad {
    SettingsFileOutcome outcome = SettingsFileOutcome::Unreadable;
    std::string message;               // text of the warning box unless Loaded
    std::string detail;                // when Invalid: which value, for the command line
    std::vector<std::string> warnings; // when Loaded: ValuesOutsideEditorLists
    SettingsFileValues values;
};

inline constexpr const char* kInvalidSettingsFile = "Invalid Settings File";
inline constexpr const char* kInvalidWindowCount = "Invalid number of alarm windows";
inline constexpr const char* kBinarySettingsFile =
    "Not a settings file: it holds binary data, not 201 values";

// Empty when a settings file can carry a panel of `windowCount` alarm windows (0 to 64); else
// why a save of it is refused: "the panel reports 70 alarm windows; a settings file holds 0 to
// 64, so nothing was saved". Such a file would not load again.
std::string UnsavableWindowCount(int windowCount);

// Read and check a whole file's text; nothing outside the result is touched, and a file that
// loads carries exactly the numbers it holds. A text holding a zero byte is no settings file.
SettingsFileLoad LoadSettingsText(std::string_view text);

} // namespace pelmora
