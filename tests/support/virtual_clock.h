// Virtual time for the link's tests: scheduled actions run in time order, either one per turn
// of the event loop (so they run inside an exchange's wait) or all at once from the test.
#pragma once

#include "link/transaction_engine.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelmora::test {

class VirtualClock {
public:
    // At the same instant timers go first: a silence of exactly the timer's interval has
    // elapsed before a byte that arrives at that instant.
    enum Priority { TimerFirst = 0, Line = 1 };

    std::int64_t Now() const { return now_; }

    // Schedules `action` at virtual time `t` (not before now); the id serves Cancel.
    int At(std::int64_t t, std::function<void()> action, Priority priority = Line) {
        const int id = ++lastId_;
        entries_.push_back({std::max(t, now_), priority, id, std::move(action)});
        Post();
        return id;
    }
    void Cancel(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    bool Idle() const { return entries_.empty(); }

    // Runs everything scheduled, in order, without the event loop.
    void RunAll() {
        while (RunNext()) {
        }
    }
    // Runs the next action when it is due by `t`; false when none is.
    bool RunNextBy(std::int64_t t) {
        if (entries_.empty() || Earliest()->t > t)
            return false;
        return RunNext();
    }
    // Runs what is due up to `t` and moves the clock to `t`.
    void RunUntil(std::int64_t t) {
        while (!entries_.empty() && Earliest()->t <= t)
            RunNext();
        now_ = std::max(now_, t);
    }

private:
    struct Entry {
        std::int64_t t;
        int priority;
        int id;
        std::function<void()> action;
    };

    std::vector<Entry>::iterator Earliest() {
        return std::min_element(entries_.begin(), entries_.end(),
                                [](const Entry& a, const Entry& b) {
                                    if (a.t != b.t)
                                        return a.t < b.t;
                                    if (a.priority != b.priority)
                                        return a.priority < b.priority;
                                    return a.id < b.id;
                                });
    }

    bool RunNext() {
        if (entries_.empty())
            return false;
        const auto it = Earliest();
        Entry e = std::move(*it);
        entries_.erase(it);
        now_ = e.t;
        e.action();
        return true;
    }

    // One action per turn of the event loop, so a waiting exchange sees them as events.
    void Post() {
        if (posted_ || QCoreApplication::instance() == nullptr)
            return;
        posted_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                posted_ = false;
                RunNext();
                if (!entries_.empty())
                    Post();
            },
            Qt::QueuedConnection);
    }

    std::int64_t now_ = 0;
    int lastId_ = 0;
    bool posted_ = false;
    std::vector<Entry> entries_;
    QObject context_; // pending turns die with the clock
};

// The engine's timer on virtual time; remembers every interval it was started with.
class VirtualTimer : public OneShotTimer {
public:
    explicit VirtualTimer(VirtualClock& clock) : clock_(clock) {}
    ~VirtualTimer() override { Stop(); }
    VirtualTimer(const VirtualTimer&) = delete;
    VirtualTimer& operator=(const VirtualTimer&) = delete;

    void Start(int ms) override {
        Stop();
        intervals.push_back(ms);
        pending_ = clock_.At(
            clock_.Now() + ms,
            [this] {
                pending_ = 0;
                if (timeout_)
                    timeout_();
            },
            VirtualClock::TimerFirst);
    }
    void Stop() override {
        if (pending_ != 0)
            clock_.Cancel(pending_);
        pending_ = 0;
    }
    void SetTimeout(std::function<void()> handler) override { timeout_ = std::move(handler); }
    bool Running() const { return pending_ != 0; }

    std::vector<int> intervals;

private:
    VirtualClock& clock_;
    int pending_ = 0;
    std::function<void()> timeout_;
};

} // namespace pelmora::test
