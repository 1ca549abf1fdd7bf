// The serial ports the system reports, with the stable names udev gives USB adapters under
// /dev/serial/by-id: what the port map offers and what the port listing examines.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pelmora {

inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

struct SystemPort {
    QString path; // the device itself, such as /dev/ttyACM0
    QString byId; // its stable name, empty when it has none
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
};

// What to store for a port: the stable name where it has one, else the device path.
QString PreferredName(const SystemPort& port);

// The link in the folder that leads to the device (relative links as udev makes them);
// empty when none does.
QString ByIdName(const QString& device, const QString& folder);

// The ports as Qt's serial port information reports them, sorted by path.
std::vector<SystemPort> ListSystemPorts(const QString& byIdFolder = kSerialByIdFolder);

// What the system knows of the port besides its path: "Arduino Uno, maker Arduino, serial
// number 8503, USB 2341:0043"; empty when it knows nothing.
QString PortDetails(const SystemPort& port);

using SystemPortLister = std::function<std::vector<SystemPort>()>;

// The name that tells serial devices apart: where the path finally leads; on Windows the port's
// name in capitals without the "\\.\" prefix that reaches COM10 and above, so that "com12",
// "COM12" and "\\.\COM12" are one device.
QString DeviceKey(const QString& path);

// The reported port a path stands for: the device itself, its stable name, or any other link
// that leads to it (on Windows: its name in any of the forms above).
const SystemPort* FindSystemPort(const QString& path, const std::vector<SystemPort>& ports);

// "/dev/ttyACM0 (Arduino Uno)": the path, with the description when the system knows one.
QString PortWithDescription(const QString& path, const std::vector<SystemPort>& ports);

} // namespace pelmora
