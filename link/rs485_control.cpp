#include "link/rs485_control.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace pelmora {

std::int64_t SteadyClockLines::NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClockLines::WaitUntilUs(std::int64_t at) {
    // What is left once the timer has run out: the part of a millisecond it rounds away.
    if (at > NowUs())
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::microseconds(at)));
}

Rs485Control::Rs485Control(ModemLines& lines, OneShotTimer& timer) : lines_(lines), timer_(timer) {
    timer_.SetTimeout([this] { Finish(); });
}

Rs485Control::~Rs485Control() {
    timer_.Stop();
    timer_.SetTimeout({});
}

std::optional<QString> Rs485Control::Begin(Rs485Mode mode, const LineSettings& line) {
    timer_.Stop();
    mode_ = mode;
    line_ = line;
    driver_ = false;
    sending_ = false;
    endUs_ = 0;
    if (mode_ == Rs485Mode::Off)
        return std::nullopt;
    if (lines_.StartDriverSwitching(mode_)) {
        driver_ = true;
        return std::nullopt;
    }
    // The level between frames; a device without modem lines refuses it.
    if (QString why = lines_.SetRts(!Rs485SendLevel(mode_)); !why.isEmpty()) {
        mode_ = Rs485Mode::Off;
        return why;
    }
    return std::nullopt;
}

bool Rs485Control::Send(std::size_t bytes, const std::function<bool()>& write) {
    if (mode_ == Rs485Mode::Off || driver_)
        return write();
    if (!sending_) {
        (void)lines_.SetRts(Rs485SendLevel(mode_));
        sending_ = true;
    }
    const std::int64_t start = lines_.NowUs();
    if (!write()) {
        Finish();
        return false;
    }
    // Bytes handed over while earlier ones are still going out follow them on the wire.
    endUs_ = std::max(endUs_, start) + WireTimeUs(line_, bytes);
    const std::int64_t left = std::max<std::int64_t>(0, endUs_ - lines_.NowUs());
    timer_.Start(static_cast<int>((left + 999) / 1000));
    return true;
}

void Rs485Control::Finish() {
    timer_.Stop();
    if (!sending_)
        return;
    lines_.WaitSent();
    lines_.WaitUntilUs(endUs_); // the timer ends no sooner; a driver may return too soon
    (void)lines_.SetRts(!Rs485SendLevel(mode_));
    sending_ = false;
}

void Rs485Control::End() {
    Finish();
    if (driver_)
        lines_.StopDriverSwitching();
    driver_ = false;
    mode_ = Rs485Mode::Off;
}

} // namespace pelmora
