/*
 * Matches device paths to the ports the system lists, and builds their display text. Canonical
 * follows links, so a stable by-id name and the device it leads to compare equal. ByIdName looks
 * through a folder for such a link. DeviceKey reduces a path to one comparable form per platform.
 * FindSystemPort uses that key to find a listed port, and PortWithDescription adds that port's
 * description to the path.
 */
#include "link/system_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace pelmora {

namespace {

// Where a path finally leads; the path itself when it leads nowhere that exists.
QString Canonical(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist, so the path itself is kept and is
    // then compared as plain text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

QString PreferredName(const SystemPort& port) {
    return port.byId.isEmpty() ? port.path : port.byId;
}

QString ByIdName(const QString& device, const QString& folder) {
    const QString target = Canonical(device);
    const QDir dir(folder);
    // QDir::System also lists broken links; with Name order, the first matching link in
    // alphabetical order is the one returned.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    }
    return {};
}

QString PortDetails(const SystemPort& port) {
    QStringList details;
    if (!port.description.isEmpty())
        details << port.description;
    if (!port.manufacturer.isEmpty())
        details << QStringLiteral("maker ") + port.manufacturer;
    if (!port.serialNumber.isEmpty())
        details << QStringLiteral("serial number ") + port.serialNumber;
    // Each id is printed as four hex digits, and a missing one as 0000: vendor 0x2341 with no
    // product gives USB 2341:0000.
    if (port.vendorId || port.productId)
        details << QStringLiteral("USB %1:%2")
                       .arg(port.vendorId.value_or(0), 4, 16, QLatin1Char('0'))
                       .arg(port.productId.value_or(0), 4, 16, QLatin1Char('0'));
    return details.join(QStringLiteral(", "));
}

QString DeviceKey(const QString& path) {
#ifdef Q_OS_WIN
    QString key = path.toUpper();
    if (key.startsWith(QLatin1String("\\\\.\\")))
        key.remove(0, 4);
    return key;
#else
    return Canonical(path);
#endif
}

const SystemPort* FindSystemPort(const QString& path, const std::vector<SystemPort>& ports) {
    if (path.isEmpty())
        return nullptr;
    const QString target = DeviceKey(path);
    for (const SystemPort& p : ports)
        if (p.path == path || p.byId == path || DeviceKey(p.path) == target)
            return &p;
    return nullptr;
}

QString PortWithDescription(const QString& path, const std::vector<SystemPort>& ports) {
    const SystemPort* p = FindSystemPort(path, ports);
    if (p == nullptr || p->description.isEmpty())
        return path;
    return QStringLiteral("%1 (%2)").arg(path, p->description);
}

} // namespace pelmora
