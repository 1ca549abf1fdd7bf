// The serial ports Windows reports: the names under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, with
// what the device manager knows of each (its friendly name, maker and USB identity).
#include "link/system_ports.h"

#include "link/windows_api.h"
// clang-format off: the GUIDs must be defined before the device classes name them.
#include <devguid.h>
#include <initguid.h>
#include <setupapi.h>
// clang-format on

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace pelmora {

namespace {

// The COM names the serial drivers have registered, e.g. "COM1", "COM7".
std::vector<QString> RegisteredPorts() {
    std::vector<QString> out;
    HKEY key = nullptr;
    // Without the SERIALCOMM key, for example when no serial driver has registered a port, the
    // list is empty.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return out;
    // Values are read by index until the registry reports no more; a value that fails to read or
    // is not a plain string is skipped, and the loop goes on.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        wchar_t data[256];
        DWORD nameLen = 256;
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, name, &nameLen, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // The byte count includes the terminating null, so "COM3" arrives as 10 bytes, that is 5
        // characters, and is then cut at the null at index 4.
        QString port = QString::fromWCharArray(data, static_cast<int>(dataBytes / sizeof(wchar_t)));
        port.truncate(port.indexOf(QChar(0)) < 0 ? port.size() : port.indexOf(QChar(0)));
        if (!port.isEmpty())
            out.push_back(port.trimmed());
    }
    RegCloseKey(key);
    return out;
}

// Gives an empty string when the property cannot be read or is not text; for a multi-string only
// the first string is kept, because the conversion stops at the first null.
QString DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[512];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text, nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    return QString::fromWCharArray(text);
}

// What the device manager says of each port, by COM name.
std::map<QString, SystemPort> DeviceDetails() {
    std::map<QString, SystemPort> out;
    // Only devices of the Ports class that are present now are listed.
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return out;
    SP_DEVINFO_DATA device{};
    // The API requires cbSize to be set before the first enumeration call.
    device.cbSize = sizeof device;
    // For an instance id "USB\VID_1234&PID_ABCD\X9" this gives vendor 0x1234, product 0xABCD and
    // serial "X9"; a last part with '&' in it still gives the vendor and product, but no serial.
    static const QRegularExpression usbId(
        QStringLiteral("VID_([0-9A-Fa-f]{4})&PID_([0-9A-Fa-f]{4})(?:\\\\([^\\\\&]+)$)?"));
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t name[64];
        DWORD bytes = sizeof name;
        DWORD type = 0;
        // A device whose key has no string PortName is left out of the map.
        const bool named =
            RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                             &bytes) == ERROR_SUCCESS &&
            type == REG_SZ;
        RegCloseKey(key);
        if (!named)
            continue;
        SystemPort p;
        p.path = QString::fromWCharArray(name).trimmed();
        p.description = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
        // The friendly name is preferred; the device description is used only when it is missing.
        if (p.description.isEmpty())
            p.description = DeviceProperty(set, device, SPDRP_DEVICEDESC);
        p.manufacturer = DeviceProperty(set, device, SPDRP_MFG);
        wchar_t instance[512];
        if (SetupDiGetDeviceInstanceIdW(set, &device, instance, 512, nullptr)) {
            const QRegularExpressionMatch m = usbId.match(QString::fromWCharArray(instance));
            if (m.hasMatch()) {
                p.vendorId = static_cast<quint16>(m.captured(1).toUInt(nullptr, 16));
                p.productId = static_cast<quint16>(m.captured(2).toUInt(nullptr, 16));
                p.serialNumber = m.captured(3);
            }
        }
        // When two devices report the same port name, the later one replaces the earlier.
        out[p.path] = std::move(p);
    }
    SetupDiDestroyDeviceInfoList(set);
    return out;
}

// "COM2" before "COM10".
int PortNumber(const QString& name) {
    // Names that do not start with COM, or whose rest is not a number, give 0 and so sort first.
    return name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? name.mid(3).toInt() : 0;
}

} // namespace

std::vector<SystemPort> ListSystemPorts(const QString& /*byIdFolder: none on Windows*/) {
    const std::map<QString, SystemPort> details = DeviceDetails();
    std::vector<SystemPort> out;
    // Every registered name is listed, even one the device manager does not know; the lookup is
    // exact and case-sensitive.
    for (const QString& name : RegisteredPorts()) {
        const auto known = details.find(name);
        SystemPort p = known != details.end() ? known->second : SystemPort{};
        p.path = name;
        out.push_back(std::move(p));
    }
    // "COM2" (2) comes before "COM10" (10); names with equal numbers, or with 0, fall back to text
    // order.
    std::sort(out.begin(), out.end(), [](const SystemPort& a, const SystemPort& b) {
        return PortNumber(a.path) != PortNumber(b.path) ? PortNumber(a.path) < PortNumber(b.path)
                                                        : a.path < b.path;
    });
    return out;
}

} // namespace pelmora
