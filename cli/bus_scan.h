// The bus scan and the settings sweep of pelmora-cli: which addresses and line settings to try,
// how long that takes, what an answer says about the panel, and the reports.
#pragma once

#include "model/settings_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// "0-247", "17", "1-20,100": addresses 0 to 255 in the order given, each once; empty when the
// text is not such a list.
std::optional<std::vector<int>> ParseSlaveRange(const std::string& text);

// A scan of `count` addresses: about this long when no panel answers (each address costs one
// first wait), and never longer than the bound (each at most one whole try).
struct ScanEstimate {
    long long typicalMs = 0;
    long long boundMs = 0;
};
ScanEstimate EstimateScan(std::size_t count, int firstWaitMs, int tryDeadlineMs);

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

namespace pelmora {

// The waits of a fast scan, in ms. A prompt panel's answer begins within `shortWait` of its
// request; no answer comes later than `horizon` after its request.
struct ScanWaits {
    int shortWait = 0;
    int horizon = 0;
    int silence = 0;    // a gap this long inside a frame ends it unfinished
    bool fixed = false; // every address one wait of `shortWait`, nothing asked twice
};
// For a serial line at `baud`; over a network `allowance` is added to the horizon and a share of
// it to the short wait. `fixedMs` (--timeout) gives every address that one wait instead.
ScanWaits FastScanWaits(long baud, bool network, int allowance, std::optional<int> fixedMs);
// About how long the scan of `count` silent addresses takes, and its bound.
ScanEstimate EstimateFastScan(std::size_t count, const ScanWaits& waits);

// What a fast scan does next: ask `slave` (or nobody, while it listens at the end) and wait
// `waitMs` for answers.
struct ScanStep {
    int slave = -1; // -1: listen only
    int waitMs = 0;
    bool firstAsk = false; // the address's turn in the sweep, not a repeat
};

// A late answer the scan recognised, for the record.
struct LateAnswer {
    int slave = 0;
    long long latenessMs = 0; // from the request before it to its first byte
};

// Asks each address once with a short wait and keeps listening: an answer that comes during
// later waits is recognised by its address and CRC, and that address is asked again with a wait
// that fits the lateness it showed. Bytes that make no frame (two panels talking at once) put
// the addresses asked around them back: the two neighbours with the whole horizon as their wait,
// and any other address that may have been answering late for a second short ask. A quiet
// period after the last request collects the slowest answers. Pure: times come from the caller.
class FastScan {
public:
    FastScan(std::vector<int> addresses, ScanWaits waits);

    // The next step, or none when the scan is over.
    std::optional<ScanStep> Next(long long now);
    // A received byte.
    void Received(long long now, std::uint8_t byte);
    // Whether the running step's own answer is complete: its wait may end at once.
    bool Answered() const { return answered_; }
    // Called when the step's wait has run out: 0 when it ends now, else how much longer to wait
    // for a frame still arriving.
    int WaitOver(long long now);

    // Every recognised answer, by address in the order of the list asked: a device information
    // answer or an exception.
    std::vector<std::pair<int, Bytes>> Answers() const;
    const std::vector<LateAnswer>& LateAnswers() const { return late_; }
    int Collisions() const { return collisions_; }
    std::size_t Requests() const { return requests_; }
    // Sweep position: how many addresses had their first turn, of how many.
    std::size_t Swept() const { return next_; }
    std::size_t Count() const { return addresses_.size(); }

private:
    struct Address {
        bool found = false;
        long long askedAt = -1; // the last request to it
        int rechecks = 0;
        bool suspected = false;
        bool queued = false;
        Bytes answer;
    };
    Address* Find(int slave);
    void Scan(long long now);
    void Garbage(long long at);
    void Recheck(int slave, int waitMs);
    void Frame(long long at, const Bytes& frame);

    std::vector<int> addresses_;
    ScanWaits waits_;
    std::vector<Address> state_;
    std::size_t next_ = 0;
    std::vector<int> secondPass_;                    // suspects, asked again with the short wait
    std::vector<std::pair<int, int>> rechecks_;      // address, wait
    std::vector<std::pair<long long, int>> history_; // when each request went out, to whom
    int current_ = -1;
    bool answered_ = false;
    bool listening_ = false;
    bool needQuiet_ = false;
    long long lastSent_ = 0;
    Bytes rx_;
    long long rxFirst_ = 0, rxLast_ = 0;
    long long lastGarbage_ = -1;
    std::vector<LateAnswer> late_;
    int collisions_ = 0;
    std::size_t requests_ = 0;
};

} // namespace pelmora
