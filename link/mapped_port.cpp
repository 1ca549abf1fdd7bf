/*
 * Puts a serial port and, when the chosen device is a network address, a network port behind one
 * LinkPort. The serial port always holds the port number, settings and receiver; each open picks
 * the device (the one set, or the port map's for the number) and either opens the serial line with
 * its RS-485 mode or builds a fresh NetworkPort that copies the number, settings, receiver and
 * earlier-answer choice. Most calls go to whichever port Active returns.
 */
#include "link/mapped_port.h"

namespace pelmora {

namespace {

std::function<Rs485Mode(int)>& Rs485Resolver() {
    // A function-local static, constructed on first use; empty until SetRs485Resolver stores one,
    // so MappedRs485 answers Off until then.
    static std::function<Rs485Mode(int)> resolver;
    return resolver;
}

} // namespace

void SetRs485Resolver(std::function<Rs485Mode(int)> resolver) {
    Rs485Resolver() = std::move(resolver);
}

Rs485Mode MappedRs485(int commPort) {
    return Rs485Resolver() ? Rs485Resolver()(commPort) : Rs485Mode::Off;
}

void MappedPort::SetRs485(std::optional<Rs485Mode> mode, const QString& setting) {
    rs485_ = mode;
    rs485Setting_ = setting;
}

MappedPort::~MappedPort() {
    if (network_)
        network_->SetBytesReceived({});
}

const LinkPort& MappedPort::Active() const {
    if (network_)
        return *network_;
    return serial_;
}

LinkPort& MappedPort::Active() {
    if (network_)
        return *network_;
    return serial_;
}

CommResult MappedPort::SetCommPort(int port) {
    if (PortOpen())
        return CommError{kErrPortOpenNotAllowed,
                         QStringLiteral("Operation not valid while the port is opened")};
    return serial_.SetCommPort(port);
}

void MappedPort::SetDevice(const QString& device) {
    device_ = device;
    // A network address is kept only in device_; the serial port is given an empty device in that
    // case.
    serial_.SetDevice(IsNetworkPortText(device.toStdString()) ? QString() : device);
}

CommResult MappedPort::SetSettings(const QString& text) {
    if (CommResult failed = serial_.SetSettings(text))
        return failed;
    // The network port gets the serial port's read-back text rather than the raw input, so both
    // hold the same form.
    if (network_)
        return network_->SetSettings(serial_.Settings());
    return std::nullopt;
}

CommResult MappedPort::SetPortOpen(bool open) {
    if (open == PortOpen())
        return std::nullopt;
    if (!open)
        return Active().SetPortOpen(false);

    const QString mapped =
        device_.isEmpty() ? PortPath(serial_.CommPort()).value_or(QString()) : device_;
    if (!IsNetworkPortText(mapped.toStdString())) {
        // Drops a network port left from an earlier open so Active turns back to the serial line.
        network_.reset();
        const int n = serial_.CommPort();
        if (rs485_)
            serial_.SetRs485(*rs485_, rs485Setting_);
        else
            serial_.SetRs485(MappedRs485(n),
                             QStringLiteral("the RS-485 direction of COM%1").arg(n));
        return serial_.SetPortOpen(true);
    }
    std::string why;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(mapped.toStdString(), &why);
    if (!address)
        return CommError{kErrPortOpenFailed,
                         QStringLiteral("%1: %2").arg(
                             device_.isEmpty() ? QStringLiteral("COM%1").arg(CommPort()) : device_,
                             QString::fromStdString(why))};
    // Built anew on each open, so a changed map or device takes effect at the next open.
    network_ = std::make_unique<NetworkPort>(*address);
    (void)network_->SetCommPort(serial_.CommPort());
    (void)network_->SetSettings(serial_.Settings());
    network_->SetBytesReceived(bytesReceived_);
    network_->KeepEarlierAnswers(keepEarlier_);
    return network_->SetPortOpen(true);
}

void MappedPort::SetBytesReceived(Receiver handler) {
    bytesReceived_ = handler;
    serial_.SetBytesReceived(handler);
    if (network_)
        network_->SetBytesReceived(std::move(handler));
}

} // namespace pelmora
