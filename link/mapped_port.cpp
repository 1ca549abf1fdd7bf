#include "link/mapped_port.h"

namespace pelmora {

MappedPort::~MappedPort() {
    if (network_)
        network_->SetByteReceived({});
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
    serial_.SetDevice(IsNetworkPortText(device.toStdString()) ? QString() : device);
}

CommResult MappedPort::SetSettings(const QString& text) {
    if (CommResult failed = serial_.SetSettings(text))
        return failed;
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
        network_.reset();
        return serial_.SetPortOpen(true);
    }
    std::string why;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(mapped.toStdString(), &why);
    if (!address)
        return CommError{kErrPortOpenFailed,
                         QStringLiteral("%1: %2").arg(
                             device_.isEmpty() ? QStringLiteral("COM%1").arg(CommPort()) : device_,
                             QString::fromStdString(why))};
    network_ = std::make_unique<NetworkPort>(*address);
    (void)network_->SetCommPort(serial_.CommPort());
    (void)network_->SetSettings(serial_.Settings());
    network_->SetByteReceived(byteReceived_);
    network_->KeepEarlierAnswers(keepEarlier_);
    return network_->SetPortOpen(true);
}

void MappedPort::SetByteReceived(std::function<void(std::uint8_t)> handler) {
    byteReceived_ = handler;
    serial_.SetByteReceived(handler);
    if (network_)
        network_->SetByteReceived(std::move(handler));
}

} // namespace pelmora
