// The timing of the simulator's line: each answer byte leaves at its own time, one character
// time after the one before, with the gaps and the hold the faults ask for, and a request counts
// as arrived only once its own wire time has passed. Time is given, never read here, so the
// timing runs on any clock.
#pragma once

#include "sim/annunciator_slave.h"

#include <chrono>
#include <deque>
#include <vector>

namespace pelmora::sim {

using Clock = std::chrono::steady_clock;

// `ms` milliseconds as the clock counts them.
Clock::duration Ms(double ms);

// One part of an answer on the line: the silence before it, and whether the line goes down
// after it.
struct AnswerPiece {
    Bytes bytes;
    double gapMs = 0;
    bool hangUpAfter = false;
};

// A reply in the pieces it goes out in: whole; in two halves `splitGapMs` apart; or half of it
// and the line down; then its stray bytes `strayGapMs` later.
std::vector<AnswerPiece> AnswerPieces(const Reply& reply, double splitGapMs, double strayGapMs);

// When a request of `length` bytes whose first byte came at `first` has fully arrived.
Clock::time_point Arrival(Clock::time_point first, double charMs, std::size_t length);

// The answer bytes waiting to go out, each with the time it is due.
class AnswerPacer {
public:
    // `charMs`: the wire time of one character; 0 sends each piece at once.
    explicit AnswerPacer(double charMs) : charMs_(charMs) {}

    // Queues the pieces to start at `start`.
    void Queue(Clock::time_point start, const std::vector<AnswerPiece>& pieces);

    struct Due {
        Bytes bytes;
        bool hangUp = false; // the line goes down once they are out; nothing else is left
    };
    // Takes the bytes due at `now`, up to a hang-up.
    Due Take(Clock::time_point now);

    // The bytes taken left at `sentAt`: a gap that follows counts from then, however late.
    void Sent(Clock::time_point sentAt);

    bool Empty() const { return out_.empty(); }
    Clock::time_point NextDue() const { return out_.front().due; }
    void Clear() { out_.clear(); }

private:
    struct Out {
        Clock::time_point due;
        std::uint8_t byte;
        Clock::duration gapBefore; // silence the line keeps before this byte
        bool hangUpAfter;          // the line goes down once this byte is out
    };
    double charMs_;
    std::deque<Out> out_;
};

// A line that never falls silent: one byte per character time, counting up; a reader that falls
// behind loses bytes, as on a wire.
class EndlessBytes {
public:
    explicit EndlessBytes(double charMs) : gap_(Ms(charMs)) {}

    void Start(Clock::time_point now);
    void Stop() { on_ = false; }
    bool On() const { return on_; }
    // The bytes due by `now`, at most 4096 at a time.
    Bytes Take(Clock::time_point now);
    Clock::time_point Next() const { return next_; }

private:
    Clock::duration gap_;
    bool on_ = false;
    Clock::time_point next_;
    std::uint8_t byte_ = 0;
};

} // namespace pelmora::sim
