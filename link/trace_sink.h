// The one record of the traffic on the link: the engine reports every exchange here once, when
// it has ended, and whoever shows traffic (pelmora-cli's -v, the window's communication log,
// the hidden link diagnostics, tests) reads it or is told of each new exchange. A ring: the
// oldest exchanges make room for new ones.
#pragma once

#include "link/verdict.h"
#include "model/settings_model.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora {

inline constexpr std::size_t kTraceCapacity = 5000;

struct ExchangeRecord {
    std::uint64_t Number = 0;  // of this exchange, counted from the sink's start
    std::uint64_t Request = 0; // of the request it belongs to; its tries share it
    int Try = 0;               // 1 for the first try; 0 for bytes with no request waiting
    Bytes Frame;               // as sent, with its CRC; empty for bytes with no request
    Bytes Answer;              // as received, up to one byte beyond the largest frame
    // Milliseconds on the sink's clock; -1 when there was none (no frame, no answer).
    std::int64_t SentAt = -1;
    std::int64_t FirstByteAt = -1;
    std::int64_t LastByteAt = -1;
    std::int64_t EndedAt = -1;
    bool Accepted = false;
    // Accepted, the answer check's reason (no answer, wrong CRC, an exception, ...), the
    // port's own reason for no answer, or a late answer; `Verdict` is its words ("accepted",
    // "no answer", "exception 02", ...) for display.
    pelmora::Verdict Result;
    std::string Verdict;
    // The port's own words when no answer came and the port knew why; empty otherwise.
    std::string PortReason;
};

class TraceSink {
public:
    explicit TraceSink(std::size_t capacity = kTraceCapacity);

    // Milliseconds since the sink began, on a steady clock (or the one set for tests).
    std::int64_t Now() const;
    // The wall-clock time (ms since the epoch) at which the sink's clock read 0.
    std::int64_t StartedAt() const { return startedAt_; }
    // Replaces the steady clock, for tests on virtual time.
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    // Keeps the exchange, numbering it, and tells every listener.
    void Report(ExchangeRecord record);

    std::size_t Capacity() const { return capacity_; }
    std::size_t Size() const { return size_; }
    // Oldest first.
    const ExchangeRecord& At(std::size_t index) const;
    // Forgets what it holds; the numbering goes on.
    void Clear();

    // Called after each report with the new exchange; returns an id for Unsubscribe.
    int Subscribe(std::function<void(const ExchangeRecord&)> listener);
    void Unsubscribe(int id);

private:
    std::size_t capacity_;
    std::vector<ExchangeRecord> ring_;
    std::size_t head_ = 0; // the oldest
    std::size_t size_ = 0;
    std::uint64_t reported_ = 0;
    QElapsedTimer steady_;
    std::int64_t startedAt_ = 0;
    std::function<std::int64_t()> clock_;
    struct Listener {
        int id;
        std::function<void(const ExchangeRecord&)> call;
    };
    std::vector<Listener> listeners_;
    int nextId_ = 1;
};

} // namespace pelmora
