/*
 * Turns a reply into timed pieces, then into one queued entry per byte, each with the time it is
 * due. The server drains the queue with Take as the clock passes, and Sent shifts what remains
 * when a gap would otherwise start late. EndlessBytes produces a counting byte stream on its own
 * schedule.
 */
#include "sim/line_pacing.h"

#include <algorithm>

namespace pelmora::sim {

Clock::duration Ms(double ms) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
}

std::vector<AnswerPiece> AnswerPieces(const Reply& reply, double splitGapMs, double strayGapMs) {
    const Bytes& answer = reply.answer;
    const auto split = answer.begin() + static_cast<std::ptrdiff_t>(reply.splitAt);
    std::vector<AnswerPiece> pieces;
    if (reply.splitAt == 0) {
        pieces.push_back({answer, 0, false});
    } else if (reply.dropAt) {
        // With the line dropped after the first half, neither the second half nor the stray bytes
        // are queued.
        return {{Bytes(answer.begin(), split), 0, true}};
    } else {
        pieces.push_back({Bytes(answer.begin(), split), 0, false});
        pieces.push_back({Bytes(split, answer.end()), splitGapMs, false});
    }
    if (!reply.stray.empty())
        pieces.push_back({reply.stray, strayGapMs, false});
    return pieces;
}

// At 19200 baud with 11 bits a character, charMs is about 0.573, so an 8-byte request arrives
// about 4.58 ms after its first byte.
Clock::time_point Arrival(Clock::time_point first, double charMs, std::size_t length) {
    return first + Ms(charMs * static_cast<double>(length));
}

void AnswerPacer::Queue(Clock::time_point start, const std::vector<AnswerPiece>& pieces) {
    Clock::time_point at = start;
    for (const AnswerPiece& piece : pieces) {
        at += Ms(piece.gapMs);
        for (std::size_t i = 0; i < piece.bytes.size(); ++i) {
            // A byte is due once it has fully left, one character time after the previous byte or
            // after the gap; with charMs 0 a whole piece is due at once.
            at += Ms(charMs_);
            const bool last = i + 1 == piece.bytes.size();
            out_.push_back({at, piece.bytes[i], i == 0 ? Ms(piece.gapMs) : Clock::duration::zero(),
                            last && piece.hangUpAfter});
        }
    }
}

AnswerPacer::Due AnswerPacer::Take(Clock::time_point now) {
    Due due;
    while (!out_.empty() && out_.front().due <= now && !due.hangUp) {
        due.hangUp = out_.front().hangUpAfter;
        due.bytes.push_back(out_.front().byte);
        out_.pop_front();
    }
    if (due.hangUp)
        out_.clear();
    return due;
}

void AnswerPacer::Sent(Clock::time_point sentAt) {
    if (out_.empty() || out_.front().gapBefore <= Clock::duration::zero())
        return;
    // Example: a 10 ms gap before a byte due at 15 ms, with the previous bytes sent at 8 ms, gives
    // late = 3 ms, and every queued byte moves 3 ms later.
    const Clock::duration late = sentAt + out_.front().gapBefore - out_.front().due;
    if (late > Clock::duration::zero()) {
        for (Out& o : out_)
            o.due += late;
    }
}

void EndlessBytes::Start(Clock::time_point now) {
    on_ = true;
    next_ = now;
}

Bytes EndlessBytes::Take(Clock::time_point now) {
    Bytes chunk;
    while (next_ <= now && chunk.size() < 4096) {
        chunk.push_back(byte_++);
        next_ += gap_;
    }
    // Once the 4096 cap is reached, the backlog behind now is dropped rather than sent later.
    next_ = std::max(next_, now);
    return chunk;
}

} // namespace pelmora::sim
