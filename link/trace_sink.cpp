#include "link/trace_sink.h"

#include <QDateTime>

#include <algorithm>

namespace pelmora {

TraceSink::TraceSink(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    // Room for every record at once, so a record never moves while a listener reads it; the
    // records themselves are made as the exchanges come, not all at the start.
    ring_.reserve(capacity_);
    steady_.start();
    startedAt_ = QDateTime::currentMSecsSinceEpoch();
}

std::int64_t TraceSink::Now() const {
    return clock_ ? clock_() : steady_.elapsed();
}

void TraceSink::Report(ExchangeRecord record) {
    record.Number = ++reported_;
    std::size_t slot = 0;
    if (size_ < ring_.size()) { // a slot emptied by Clear
        slot = (head_ + size_) % ring_.size();
        ring_[slot] = std::move(record);
        ++size_;
    } else if (ring_.size() < capacity_) { // still filling: the oldest is the first
        slot = ring_.size();
        ring_.push_back(std::move(record));
        ++size_;
    } else { // full: the oldest makes room
        slot = head_;
        ring_[slot] = std::move(record);
        head_ = (head_ + 1) % ring_.size();
    }
    // A listener may unsubscribe itself while it is told.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener& l : listeners)
        l.call(ring_[slot]);
}

const ExchangeRecord& TraceSink::At(std::size_t index) const {
    return ring_[(head_ + index) % ring_.size()];
}

void TraceSink::Clear() {
    head_ = 0;
    size_ = 0;
}

int TraceSink::Subscribe(std::function<void(const ExchangeRecord&)> listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void TraceSink::Unsubscribe(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

} // namespace pelmora
