// The serial ports as Qt's serial port information reports them, with their stable names.
#include "link/system_ports.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace pelmora {

// Reads Qt's list of available ports and pairs each with its link in the by-id folder; vendor and
// product numbers stay empty when Qt has none, so PortDetails can leave the USB part out.
std::vector<SystemPort> ListSystemPorts(const QString& byIdFolder) {
    std::vector<SystemPort> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemPort p;
        p.path = info.systemLocation();
        p.byId = ByIdName(p.path, byIdFolder);
        p.description = info.description();
        p.manufacturer = info.manufacturer();
        p.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier())
            p.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            p.productId = info.productIdentifier();
        out.push_back(std::move(p));
    }
    // Sorted by the path as text, so /dev/ttyUSB10 comes before /dev/ttyUSB2.
    std::sort(out.begin(), out.end(),
              [](const SystemPort& a, const SystemPort& b) { return a.path < b.path; });
    return out;
}

} // namespace pelmora
