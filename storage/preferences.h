// The tool's own preferences between runs, kept in the preferences store under
// SOFTWARE\Pelmora (storage/preferences_place.h says which set), and the run marker that tells
// the next start whether this run ended normally.
#pragma once

#include "link/rs485_mode.h"
#include "model/settings_model.h"
#include "storage/preferences_place.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

// Reads the nine preferences into the model, then tests the serial part; where it is unusable
// the preference defaults apply. WindowCount ends at 12 in every case; the stored "WindowNo"
// does not take part in the test.
void LoadPreferences(SettingsModel& m);

// Stores the eight preferences: the set-all check box's present state (not GlobalSet) and the
// main window's present position in the window coordinate unit, rounded halves to even. With
// a run status, "RunStatus" goes with them. All of it is one rewrite of the store.
void SavePreferences(const SettingsModel& m, bool setAllChecked, double formTop, double formLeft,
                     std::optional<std::int16_t> runStatus = std::nullopt);

// 1 while the tool runs, 0 after a normal exit.
void SetRunStatus(std::int16_t value);

// Once after the store was found damaged and its values ignored: a sentence that says so and
// names where the damaged copy is kept. Nothing otherwise.
std::optional<std::string> PreferencesResetNotice();

// Whether the serial settings text, port and address loaded from the store are usable.
bool PreferencesUsable(const SettingsModel& m);

// "NetworkTimeout": the milliseconds the window adds to the first wait of a try on a network
// port, 0 to 32767; `fallback` when the value is missing or out of range.
int ReadNetworkTimeout(int fallback);

// The device path that stands for port COMn (n 1 to 8), when the port map names one:
// text values "COM1" to "COM8" under SOFTWARE\Pelmora\Ports.
std::optional<std::string> ReadPortMapping(int comNo);

// Stores what each port stands for in one step; an empty path unmaps the port (it stands for
// its default device again). Port numbers outside 1 to 8 are skipped. True when stored.
bool WritePortMappings(const std::vector<std::pair<int, std::string>>& mappings);

// The RS-485 direction chosen for port COMn (n 1 to 8), kept beside the port map: text values
// "COM1.RS485" to "COM8.RS485" under the same key, "off", "rts-high" or "rts-low". Off when
// none is stored or the text is none of those.
Rs485Mode ReadPortRs485(int comNo);
// Stores the directions of the ports given in one step, where the preferences are written;
// false when they could not be. Port numbers outside 1 to 8 are skipped.
bool WritePortRs485(const std::vector<std::pair<int, Rs485Mode>>& modes);

// Why a path cannot be kept in the port map (the store reads at most 254 bytes back, and a
// line end would not survive; a network port needs a whole address); empty when it can.
std::string PortMappingProblem(std::string_view path);

} // namespace pelmora
