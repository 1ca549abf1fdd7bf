// A slave on the far end of a virtual serial line: records every frame the link sends and
// puts answer bytes on the line at chosen virtual times.
#pragma once

#include "tests/support/virtual_clock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pelmora::test {

class ScriptedPeer : public LinkPort {
public:
    explicit ScriptedPeer(VirtualClock& clock) : clock_(clock) {}

    bool open = true;     // a closed port refuses frames
    int allowance = 0;    // what the port adds to an answer's time, as a network port does
    bool network = false; // says it is a network port, and waits for answers as one does
    // While held up the link's program does not see arriving bytes until it asks for them.
    bool heldUp = false;

    struct Received {
        Bytes frame;
        std::int64_t at;
    };
    std::vector<Received> frames;

    // Answers a frame; by default the peer stays silent.
    std::function<void(const Bytes& frame)> onFrame;

    // Puts bytes on the line: the first `after` ms from now, then one every `gap` ms.
    void Send(const Bytes& bytes, std::int64_t after = 1, std::int64_t gap = 1) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t b = bytes[i];
            clock_.At(clock_.Now() + after + static_cast<std::int64_t>(i) * gap,
                      [this, b] { Deliver(b); });
        }
    }
    // Puts bytes on the line all at once, `after` ms from now: a network's burst, given to the
    // receiver in one event.
    void SendBurst(const Bytes& bytes, std::int64_t after) {
        clock_.At(clock_.Now() + after, [this, bytes] {
            delivered_ += bytes.size();
            if (heldUp)
                held_.insert(held_.end(), bytes.begin(), bytes.end());
            else if (receiver_)
                receiver_(bytes);
        });
    }
    void Deliver(std::uint8_t byte) {
        ++delivered_;
        if (heldUp)
            held_.push_back(byte);
        else if (receiver_)
            receiver_(std::span<const std::uint8_t>(&byte, 1));
    }
    void DeliverPending() override {
        const Bytes held = std::move(held_);
        held_.clear();
        for (const std::uint8_t b : held) {
            if (receiver_)
                receiver_(std::span<const std::uint8_t>(&b, 1));
        }
    }

    void Discard() override { held_.clear(); }

    bool Output(const Bytes& frame) override {
        if (!open)
            return false;
        frames.push_back({frame, clock_.Now()});
        if (onFrame)
            onFrame(frame);
        return true;
    }
    bool PortOpen() const override { return open; }
    CommResult SetPortOpen(bool wanted) override {
        open = wanted;
        return std::nullopt;
    }
    // The line's other properties are kept and read back as given.
    int CommPort() const override { return commPort_; }
    CommResult SetCommPort(int port) override {
        commPort_ = port;
        return std::nullopt;
    }
    QString Settings() const override { return settings_; }
    CommResult SetSettings(const QString& text) override {
        settings_ = text;
        return std::nullopt;
    }
    CommResult SetHandshaking(int) override { return std::nullopt; }
    int AnswerAllowance() const override { return allowance; }
    bool OverNetwork() const override { return network; }
    // A blocking wait on virtual time: the line's events up to `ms` from now, until bytes came.
    void AwaitInput(int ms) override {
        if (!network)
            return;
        const std::int64_t until = clock_.Now() + ms;
        const std::size_t before = delivered_;
        while (delivered_ == before && clock_.RunNextBy(until)) {
        }
        if (delivered_ == before)
            clock_.RunUntil(until);
    }
    void SetRTSEnable(bool) override {}

    void SetBytesReceived(Receiver handler) override { receiver_ = std::move(handler); }

private:
    VirtualClock& clock_;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("19200,e,8,1");
    Receiver receiver_;
    Bytes held_;
    std::size_t delivered_ = 0; // bytes put on the line so far
};

} // namespace pelmora::test
