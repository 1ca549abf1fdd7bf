// What the bus scan and the settings sweep of pelmora-cli say: the panel an answer describes,
// the lists on standard output, text for a terminal, durations in words, and the settings the
// sweep tries in the order it tries them.
#pragma once

#include "cli/fast_scan.h"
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
    // A panel the scan found only with a longer wait: when its answer began after its request,
    // and the --timeout that lets read reach it (none when read's own wait does).
    std::optional<long long> lateMs;
    std::optional<int> timeout;
};

// The --timeout with which read's first wait reaches a panel whose answer begins `answerMs`
// after its request, with the margin the scan gives a late panel, in whole tens of ms: the
// first wait is `firstWaitMs` plus the --timeout. None when the wait read has without
// --timeout (`firstWaitMs` plus `usualAllowance`, 1000 ms over a network) reaches it.
std::optional<int> TimeoutToReach(long long answerMs, int firstWaitMs, int usualAllowance);

// An answer that names no panel, for standard error: "an answer as slave 5 came while asking
// 4; slave 5 was not asked then, so it is not listed".
std::string StrayAnswerText(const StrayAnswer& s);

// What stands beside a late panel on standard error: how late it was and whether read reaches
// it, over a first wait of `firstWaitMs` (the usual allowance included) at `settings`.
std::string LatePanelText(const FoundPanel& p, int firstWaitMs, const std::string& settings);
// What the window's decoders make of the answer.
FoundPanel PanelOfAnswer(int slave, const Bytes& response);
// The same from a model that holds a decoded device information block.
FoundPanel PanelOfModel(int slave, const SettingsModel& m);

// One line a panel under a heading; JSON: {"port", "settings", "panels": [{"slave",
// "description", "firmware", "windows", "lateMs", "timeout"}...]}, the last two null for a
// panel that answered in its first wait.
std::string FormatScanText(const std::vector<FoundPanel>& panels);
std::string FormatScanJson(const std::vector<FoundPanel>& panels, const std::string& port,
                           const std::string& settings);
// The settings text on a line of its own; JSON: {"port", "slave", "settings" (null when none
// answered), "panel": {...} or null}.
std::string FormatSweepText(const std::string& settings);
std::string FormatSweepJson(const std::optional<FoundPanel>& panel, const std::string& port,
                            int slave, const std::string& settings);

} // namespace pelmora
