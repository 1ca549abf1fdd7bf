// The port of the window: serial, or a network port when the port map names one
// ("rtu-tcp://HOST:PORT", "modbus-tcp://HOST:PORT") for the port number; the choice is made
// on each open.
#pragma once

#include "link/network_port.h"
#include "link/serial_port.h"

#include <functional>
#include <memory>
#include <optional>

namespace pelmora {

// The RS-485 direction mode the port map gives a port number (the window's choice per port);
// off for every port while there is none.
void SetRs485Resolver(std::function<Rs485Mode(int commPort)> resolver);
Rs485Mode MappedRs485(int commPort);

class MappedPort : public LinkPort {
public:
    MappedPort() = default;
    ~MappedPort() override;
    MappedPort(const MappedPort&) = delete;
    MappedPort& operator=(const MappedPort&) = delete;

    // The serial port keeps the port number and the settings either way.
    SerialPort& Serial() { return serial_; }

    // The device this port opens, a serial device or a network port ("rtu-tcp://HOST:PORT",
    // "modbus-tcp://HOST:PORT"), given by its owner; empty, as in the window: the device the
    // port number names through the port map.
    void SetDevice(const QString& device);

    int CommPort() const override { return serial_.CommPort(); }
    CommResult SetCommPort(int port) override;
    QString Settings() const override { return serial_.Settings(); }
    CommResult SetSettings(const QString& text) override;
    bool PortOpen() const override { return Active().PortOpen(); }
    CommResult SetPortOpen(bool open) override;
    CommResult SetHandshaking(int mode) override { return serial_.SetHandshaking(mode); }
    void SetRTSEnable(bool on) override { serial_.SetRTSEnable(on); }

    bool Output(const Bytes& frame) override { return Active().Output(frame); }
    void SetBytesReceived(Receiver handler) override;
    void DeliverPending() override { Active().DeliverPending(); }
    void AwaitInput(int ms) override { Active().AwaitInput(ms); }
    void Discard() override { Active().Discard(); }
    QString LinkProblem() const override { return Active().LinkProblem(); }
    bool OverNetwork() const override { return Active().OverNetwork(); }
    int AnswerAllowance() const override {
        return OverNetwork() ? networkAllowance_ : lineAllowance_;
    }
    // The allowance of whatever network port the port map names (ms).
    void SetNetworkAllowance(int ms) { networkAllowance_ = ms; }
    // The allowance on a serial line, for a panel that answers later than the line's own
    // first wait (ms); 0 unless set.
    void SetLineAllowance(int ms) { lineAllowance_ = ms; }

    // The RS-485 direction mode of the serial line from the next open on, named `setting` in
    // messages; none: the port map's for the port number.
    void SetRs485(std::optional<Rs485Mode> mode, const QString& setting = {});

    // Modbus TCP passes on answers to earlier requests too (see NetworkPort).
    void KeepEarlierAnswers(bool keep) { keepEarlier_ = keep; }

private:
    const LinkPort& Active() const;
    LinkPort& Active();

    SerialPort serial_;
    QString device_;
    std::unique_ptr<NetworkPort> network_; // while a network port is chosen
    Receiver bytesReceived_;
    bool keepEarlier_ = false;
    std::optional<Rs485Mode> rs485_;
    QString rs485Setting_;
    int networkAllowance_ = kDefaultNetworkAllowance;
    int lineAllowance_ = 0;
};

} // namespace pelmora
