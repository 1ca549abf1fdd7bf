// What the bus scan and the settings sweep of pelmora-cli say: the panel an answer describes,
// the lists on standard output, text for a terminal, durations in words, and the settings the
// sweep tries in the order it tries them.
#pragma once

#include "model/settings_model.h"

#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// "0.9 s", "21 s", "2 min 5 s".
std::string DurationText(long long ms);

// The settings of the communication settings dialog, the likeliest first: its baud rates, each
// with parity even, none (one and two stop bits) and odd, eight data bits.
std::vector<std::string> SweepSettings();

// Text from a panel for a terminal: control characters, DEL and bytes outside ASCII as \xHH
// (and the backslash doubled), so no escape sequence or line break of the panel's reaches it.
std::string TerminalText(const std::string& text);

// A panel that answered the device information request.
struct FoundPanel {
    int slave = 0;
    std::string description;
    std::string firmware; // "1.4"
    int windows = 0;
};
// What the window's decoders make of the answer.
FoundPanel PanelOfAnswer(int slave, const Bytes& response);
// The same from a model that holds a decoded device information block.
FoundPanel PanelOfModel(int slave, const SettingsModel& m);

// One line a panel under a heading; JSON: {"port", "settings", "panels": [{"slave",
// "description", "firmware", "windows"}...]}.
std::string FormatScanText(const std::vector<FoundPanel>& panels);
std::string FormatScanJson(const std::vector<FoundPanel>& panels, const std::string& port,
                           const std::string& settings);
// The settings text on a line of its own; JSON: {"port", "slave", "settings" (null when none
// answered), "panel": {...} or null}.
std::string FormatSweepText(const std::string& settings);
std::string FormatSweepJson(const std::optional<FoundPanel>& panel, const std::string& port,
                            int slave, const std::string& settings);

} // namespace pelmora
