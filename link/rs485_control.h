// RS-485 direction control on an open serial line: the driver's own switching where it has it
// (the kernel's RS-485 mode, Windows' RTS toggle), otherwise RTS raised before each frame and
// dropped once its bytes have left the wire. The wire time is waited for on the event loop's
// timer, so the program keeps running meanwhile; only what is left after the timer (the
// driver's drain, a fraction of a millisecond) is waited for in place.
#pragma once

#include "link/rs485_mode.h"
#include "link/transaction_engine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pelmora {

// What the direction control needs of the open device and of time: the serial port gives the
// system's calls and a steady clock, the tests a recording double on virtual time.
class ModemLines {
public:
    virtual ~ModemLines() = default;
    // Sets RTS; empty on success, else the system's reason.
    virtual QString SetRts(bool high) = 0;
    // Hands the switching to the driver; false when the driver cannot do it for `mode`.
    virtual bool StartDriverSwitching(Rs485Mode mode) = 0;
    // Leaves the driver as it was before StartDriverSwitching.
    virtual void StopDriverSwitching() = 0;
    // Returns once the bytes handed to the driver have been sent (some USB adapters return
    // before the last of them has left the wire).
    virtual void WaitSent() = 0;
    // A steady clock in microseconds, and a wait until one of its moments.
    virtual std::int64_t NowUs() = 0;
    virtual void WaitUntilUs(std::int64_t at) = 0;
};

// The system's steady clock under the modem lines of a real device.
class SteadyClockLines : public ModemLines {
public:
    std::int64_t NowUs() override;
    void WaitUntilUs(std::int64_t at) override;
};

class Rs485Control {
public:
    Rs485Control(ModemLines& lines, OneShotTimer& timer);
    ~Rs485Control();
    Rs485Control(const Rs485Control&) = delete;
    Rs485Control& operator=(const Rs485Control&) = delete;

    // On opening the line, before anything is sent: with a mode other than off, the driver's
    // switching, or else RTS at the level it keeps between frames. Empty on success; else
    // why RTS cannot be driven (nothing must be sent then).
    std::optional<QString> Begin(Rs485Mode mode, const LineSettings& line);
    // The line settings the wire time is reckoned from, when they change while open.
    void SetLine(const LineSettings& line) { line_ = line; }
    // Sends a frame of `bytes` bytes through `write` (which hands them to the driver and says
    // whether it took them), with RTS at its sending level until the frame has left the wire.
    bool Send(std::size_t bytes, const std::function<bool()>& write);
    // Before the line is closed: a frame still going out is waited for, RTS dropped, the
    // driver left as it was.
    void End();

    Rs485Mode Mode() const { return mode_; }
    // Whether the driver switches (no RTS changes of ours).
    bool DriverSwitches() const { return driver_; }
    // Whether RTS is at its sending level now.
    bool Sending() const { return sending_; }

private:
    void Finish();

    ModemLines& lines_;
    OneShotTimer& timer_;
    Rs485Mode mode_ = Rs485Mode::Off;
    LineSettings line_;
    bool driver_ = false;
    bool sending_ = false;
    std::int64_t endUs_ = 0; // when the last byte handed over has left the wire, at the soonest
};

} // namespace pelmora
