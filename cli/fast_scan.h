// The fast bus scan of pelmora-cli as a pure machine: which address to ask next, how long to
// wait, and what the bytes that come back say about the panels behind them. Times come from
// the caller, so it runs on a virtual clock as well as on the line.
#pragma once

#include "model/settings_model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pelmora {

// How long a scan takes: about this long when no panel answers, and never longer than the
// bound.
struct ScanEstimate {
    long long typicalMs = 0;
    long long boundMs = 0;
};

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

// A panel that answered a request to its own address within that request's wait.
struct ScanFind {
    int slave = 0;
    Bytes answer;           // a device information answer or an exception
    long long answerMs = 0; // from that request to the answer's first byte
    bool late = false;      // found only by asking again with a longer wait, which it took
};

// A well-formed answer that names no panel: under an address that was not asked, or one that
// never answered a request of its own in time. Reported, never listed.
struct StrayAnswer {
    enum class Why {
        NotAsked,    // its address was not asked (yet)
        Unconfirmed, // asked again, its address never answered in its own wait
        AfterWait,   // with fixed waits: it came after its address's wait
    };
    int as = 0;           // the address the answer carries
    int whileAsking = -1; // the address asked last before it began; -1: none
    Why why = Why::NotAsked;
};

// Asks each address once with a short wait and keeps listening: an answer that comes during
// later waits is recognised by its address and CRC, and that address is asked again with a wait
// that fits the lateness it showed. A panel is found only where it answered a request to its
// own address within that request's wait: a late answer points to its sender and nothing more.
// Only addresses a many-panel command may ask are asked; the broadcast address never is. Bytes that
// make no frame (two panels talking at once) put the addresses asked around them back: the two
// neighbours with the whole horizon as their wait, and any other address that may have been
// answering late for a second short ask. A quiet period after the last request collects the slowest
// answers. Pure: times come from the caller.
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

    // Every panel found, by address in the order of the list asked: a device information
    // answer or an exception.
    std::vector<std::pair<int, Bytes>> Answers() const;
    // The same with when each answered.
    std::vector<ScanFind> Finds() const;
    // The answers that name no panel, each address and reason once; complete when the scan is
    // over.
    const std::vector<StrayAnswer>& Strays() const { return strays_; }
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
        bool late = false; // a late answer came under its address
        int lateWhileAsking = -1;
        bool lateFind = false; // found by a request with more than the short wait
        long long answerMs = 0;
        Bytes answer;
    };
    Address* Find(int slave);
    void Scan(long long now);
    void Garbage(long long at);
    void Recheck(int slave, int waitMs);
    void Frame(long long at, const Bytes& frame);
    std::nullopt_t End();
    int AskedBefore(long long at) const;
    void Stray(int as, int whileAsking, StrayAnswer::Why why);

    std::vector<int> addresses_;
    ScanWaits waits_;
    std::vector<Address> state_;
    std::size_t next_ = 0;
    std::vector<int> secondPass_;                    // suspects, asked again with the short wait
    std::vector<std::pair<int, int>> rechecks_;      // address, wait
    std::vector<std::pair<long long, int>> history_; // when each request went out, to whom
    int current_ = -1;
    int currentWait_ = 0;
    bool answered_ = false;
    bool listening_ = false;
    bool needQuiet_ = false;
    long long lastSent_ = 0;
    Bytes rx_;
    long long rxFirst_ = 0, rxLast_ = 0;
    long long lastGarbage_ = -1;
    std::vector<LateAnswer> late_;
    std::vector<StrayAnswer> strays_;
    bool over_ = false;
    int collisions_ = 0;
    std::size_t requests_ = 0;
};

} // namespace pelmora
