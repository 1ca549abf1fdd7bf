#include "cli/fast_scan.h"

#include "link/answer_timing.h"
#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "link/slave_address.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

constexpr std::size_t kRequestLength = 8; // a device information request with its CRC
constexpr int kRechecksPerAddress = 2;
constexpr std::uint8_t kExceptionAnswer = 0x83;

double CharMs(long baud) {
    return baud > 0 ? 11000.0 / static_cast<double>(baud) : 1.0;
}

} // namespace

ScanWaits FastScanWaits(long baud, bool network, int allowance, std::optional<int> fixedMs) {
    const int charTime = AnswerSilenceFor(baud);
    ScanWaits w;
    if (fixedMs) {
        w.fixed = true;
        w.shortWait = std::max(1, *fixedMs);
        w.horizon = w.shortWait;
        w.silence = std::max(charTime, 1) + (network ? 100 : 0);
        return w;
    }
    // The request on the wire, the panel's own silence before it answers and a few characters
    // more, and the few milliseconds a system takes to pass bytes on.
    const double chars = CharMs(baud);
    w.shortWait =
        static_cast<int>(std::ceil(static_cast<double>(kRequestLength) * chars + 8 * chars)) + 5 +
        (network ? 5 : 0);
    w.horizon =
        std::max(400, TryDeadlineFor(charTime, baud, kRequestLength)) + (network ? allowance : 0);
    w.silence = std::max(charTime, 1) + (network ? 100 : 0);
    return w;
}

ScanEstimate EstimateFastScan(std::size_t count, const ScanWaits& waits) {
    const auto n = static_cast<long long>(count);
    if (waits.fixed)
        return {n * waits.shortWait, n * waits.shortWait};
    // At worst every address is asked a second time and checked twice with the longest wait,
    // with a quiet period after each round.
    const long long typical = n * waits.shortWait + waits.horizon;
    const long long bound =
        n * (2LL * waits.shortWait + kRechecksPerAddress * 2LL * waits.horizon) +
        3LL * waits.horizon;
    return {typical, bound};
}

FastScan::FastScan(std::vector<int> addresses, ScanWaits waits) : waits_(waits) {
    // The broadcast address reaches every panel and none answers it; reserved ones no panel
    // takes. Neither is asked, whatever the list.
    for (const int a : addresses)
        if (ManyPanelAddress(a))
            addresses_.push_back(a);
    state_.resize(addresses_.size());
}

FastScan::Address* FastScan::Find(int slave) {
    const auto it = std::find(addresses_.begin(), addresses_.end(), slave);
    return it == addresses_.end() ? nullptr
                                  : &state_[static_cast<std::size_t>(it - addresses_.begin())];
}

std::optional<ScanStep> FastScan::Next(long long now) {
    if (current_ >= 0 && !answered_)
        needQuiet_ = true; // its answer may still come
    answered_ = false;
    listening_ = false;
    current_ = -1;
    const auto ask = [&](int slave, int waitMs, bool first) {
        current_ = slave;
        currentWait_ = std::max(1, waitMs);
        Find(slave)->askedAt = now;
        history_.emplace_back(now, slave);
        lastSent_ = now;
        ++requests_;
        return ScanStep{slave, std::max(1, waitMs), first};
    };
    if (next_ < addresses_.size()) {
        const int slave = addresses_[next_++];
        return ask(slave, waits_.shortWait, true);
    }
    if (waits_.fixed)
        return End();
    while (!secondPass_.empty()) {
        const int slave = secondPass_.front();
        secondPass_.erase(secondPass_.begin());
        if (!Find(slave)->found)
            return ask(slave, waits_.shortWait, false);
    }
    if (needQuiet_) {
        needQuiet_ = false;
        const long long left = lastSent_ + waits_.horizon - now;
        if (left > 0) {
            listening_ = true;
            return ScanStep{-1, static_cast<int>(left), false};
        }
    }
    while (!rechecks_.empty()) {
        const auto [slave, wait] = rechecks_.front();
        rechecks_.erase(rechecks_.begin());
        Address* a = Find(slave);
        a->queued = false;
        if (a->found)
            continue;
        ++a->rechecks;
        return ask(slave, wait, false);
    }
    return End();
}

std::nullopt_t FastScan::End() {
    // A late answer that was never confirmed names no panel: its sender may carry another
    // address, or answer for another.
    if (!over_) {
        over_ = true;
        for (std::size_t i = 0; i < state_.size(); ++i)
            if (!state_[i].found && state_[i].late)
                Stray(addresses_[i], state_[i].lateWhileAsking,
                      waits_.fixed ? StrayAnswer::Why::AfterWait : StrayAnswer::Why::Unconfirmed);
    }
    return std::nullopt;
}

void FastScan::Received(long long now, std::uint8_t byte) {
    if (!rx_.empty() && now - rxLast_ >= waits_.silence) {
        // What came before the gap never became a frame.
        Garbage(rxFirst_);
        rx_.clear();
    }
    if (rx_.empty())
        rxFirst_ = now;
    rx_.push_back(byte);
    rxLast_ = now;
    Scan(now);
}

int FastScan::WaitOver(long long now) {
    if (rx_.empty())
        return 0;
    if (now - rxLast_ < waits_.silence)
        return static_cast<int>(waits_.silence - (now - rxLast_));
    Garbage(rxFirst_);
    rx_.clear();
    return 0;
}

void FastScan::Scan(long long now) {
    // Bytes that cannot start an answer are dropped one at a time, so a frame that follows
    // noise is still found.
    while (!rx_.empty()) {
        // Answers under any address are taken whole, so one under an address not asked is told
        // apart from noise and reported.
        std::size_t length = 0;
        if (rx_.size() >= 2)
            length = rx_[1] == kReadHoldingRegisters ? kDeviceInfoResponseLength
                     : rx_[1] == kExceptionAnswer    ? 5
                                                     : 0;
        const bool wrong = (rx_.size() >= 2 && length == 0) ||
                           (rx_.size() >= 3 && rx_[1] == kReadHoldingRegisters &&
                            rx_[2] != 2 * kDeviceInfoRegisters);
        if (!wrong && (length == 0 || rx_.size() < length))
            return; // more to come
        if (!wrong) {
            const Bytes frame(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
            if (FrameCheck(frame)) {
                rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
                Frame(rxFirst_, frame);
                rxFirst_ = now;
                continue;
            }
        }
        Garbage(rxFirst_);
        rx_.erase(rx_.begin());
        rxFirst_ = now;
    }
}

int FastScan::AskedBefore(long long at) const {
    const auto it = std::upper_bound(history_.begin(), history_.end(), at,
                                     [](long long t, const auto& h) { return t < h.first; });
    return it == history_.begin() ? -1 : std::prev(it)->second;
}

void FastScan::Stray(int as, int whileAsking, StrayAnswer::Why why) {
    for (const StrayAnswer& s : strays_)
        if (s.as == as && s.whileAsking == whileAsking && s.why == why)
            return;
    strays_.push_back({as, whileAsking, why});
}

void FastScan::Frame(long long at, const Bytes& frame) {
    Address* a = Find(frame[0]);
    if (!a || a->askedAt < 0 || at < a->askedAt) {
        // No request to this address came before it: it answers for another.
        Stray(frame[0], AskedBefore(at), StrayAnswer::Why::NotAsked);
        return;
    }
    if (a->found)
        return;
    if (frame[0] == current_ && !listening_) {
        // An answer to its own address within that request's wait.
        a->found = true;
        a->answer = frame;
        a->answerMs = at - a->askedAt;
        // Late: it needed a longer wait than the first ask's, and took it.
        a->lateFind = currentWait_ > waits_.shortWait && a->answerMs > waits_.shortWait;
        answered_ = true;
        return;
    }
    // An answer to an earlier request, or one under this address for another: ask again,
    // waiting as long as it took and a margin. Only an answer to that request names the panel.
    const long long lateness = std::max(0LL, at - a->askedAt);
    late_.push_back({frame[0], lateness});
    if (!a->late) {
        a->late = true;
        a->lateWhileAsking = AskedBefore(at);
    }
    if (waits_.fixed)
        return;
    const long long wait = lateness + std::max(20LL, lateness / 2);
    Recheck(frame[0], static_cast<int>(std::min<long long>(wait, 2LL * waits_.horizon)));
}

void FastScan::Recheck(int slave, int waitMs) {
    Address* a = Find(slave);
    if (a->found || a->rechecks >= kRechecksPerAddress)
        return;
    if (a->queued) {
        for (auto& r : rechecks_)
            if (r.first == slave)
                r.second = std::max(r.second, waitMs);
        return;
    }
    a->queued = true;
    rechecks_.emplace_back(slave, waitMs);
}

void FastScan::Garbage(long long at) {
    if (waits_.fixed || (lastGarbage_ >= 0 && at - lastGarbage_ < waits_.silence)) {
        lastGarbage_ = std::max(lastGarbage_, at);
        return;
    }
    lastGarbage_ = at;
    ++collisions_;
    // The request asked while the bytes came, and the one before it, get a whole wait each;
    // any other address asked within the horizon before may have been the late talker.
    auto it = std::upper_bound(history_.begin(), history_.end(), at,
                               [](long long t, const auto& h) { return t < h.first; });
    int neighbours = 0;
    while (it != history_.begin()) {
        --it;
        if (at - it->first > waits_.horizon)
            break;
        Address* a = Find(it->second);
        if (neighbours++ < 2)
            Recheck(it->second, waits_.horizon);
        else if (!a->found && !a->suspected) {
            a->suspected = true;
            secondPass_.push_back(it->second);
        }
    }
}

std::vector<ScanFind> FastScan::Finds() const {
    std::vector<ScanFind> out;
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        if (state_[i].found)
            out.push_back(
                {addresses_[i], state_[i].answer, state_[i].answerMs, state_[i].lateFind});
    return out;
}

std::vector<std::pair<int, Bytes>> FastScan::Answers() const {
    std::vector<std::pair<int, Bytes>> out;
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        if (state_[i].found)
            out.emplace_back(addresses_[i], state_[i].answer);
    return out;
}

} // namespace pelmora
