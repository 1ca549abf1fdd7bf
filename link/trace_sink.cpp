#include "link/trace_sink.h"

#include <QDateTime>

#include <algorithm>

namespace pelmora {

TraceSink::TraceSink(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {
    steady_.start();
    startedAt_ = QDateTime::currentMSecsSinceEpoch();
}

std::int64_t TraceSink::Now() const {
    return clock_ ? clock_() : steady_.elapsed();
}

void TraceSink::Report(ExchangeRecord record) {
    record.Number = ++reported_;
    const std::size_t slot = (head_ + size_) % ring_.size();
    ring_[slot] = std::move(record);
    if (size_ < ring_.size())
        ++size_;
    else
        head_ = (head_ + 1) % ring_.size();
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
