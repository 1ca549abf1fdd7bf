#include "cli/port_doctor.h"

#include "link/port_permission.h"
#include "link/serial_port.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include <cerrno>

namespace pelmora {

QString OpenProblem(int errorNumber, const QString& description, const QString& path) {
    if (!QFileInfo::exists(path))
        return QStringLiteral("not there");
    switch (errorNumber) {
    case kErrInvalidPortNumber:
        return QStringLiteral("not there");
    case kErrPortAlreadyOpen:
        return QStringLiteral("in use by another program");
    default: {
        const QString rights = PermissionProblem(path);
        return rights.isEmpty() ? description : rights;
    }
    }
}

PortReport ExaminePort(int commPort) {
    PortReport r;
    r.commPort = commPort;
    r.path = PortPath(commPort).value_or(QString());
    const QFileInfo info(r.path);
    r.exists = !r.path.isEmpty() && info.exists();
    if (info.isSymLink())
        r.resolved =
            info.canonicalFilePath().isEmpty() ? info.symLinkTarget() : info.canonicalFilePath();
    if (!r.exists) {
        r.problem = QStringLiteral("not there");
        return r;
    }

    const QString device = r.resolved.isEmpty() ? r.path : r.resolved;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) {
        if (p.systemLocation() != device && p.portName() != device)
            continue;
        r.description = p.description();
        r.manufacturer = p.manufacturer();
        r.serialNumber = p.serialNumber();
        if (p.hasVendorIdentifier())
            r.vendorId = p.vendorIdentifier();
        if (p.hasProductIdentifier())
            r.productId = p.productIdentifier();
    }

    SerialPort port;
    if (CommResult failed = port.SetCommPort(commPort)) {
        r.problem = failed->Description;
        return r;
    }
    const CommResult failed = port.SetPortOpen(true);
    if (!failed) {
        r.canOpen = true;
        port.SetPortOpen(false);
        return r;
    }
    r.problem = OpenProblem(failed->Number, failed->Description, r.path);
    return r;
}

QString FormatPortReports(const std::vector<PortReport>& reports) {
    QString out;
    for (const PortReport& r : reports) {
        QString line = QStringLiteral("COM%1  %2").arg(r.commPort).arg(r.path);
        if (!r.resolved.isEmpty())
            line += QStringLiteral(" -> ") + r.resolved;
        line += QStringLiteral("  ");
        line += r.canOpen ? QStringLiteral("free") : r.problem;
        out += line + QLatin1Char('\n');
        QStringList details;
        if (!r.description.isEmpty())
            details << r.description;
        if (!r.manufacturer.isEmpty())
            details << QStringLiteral("maker ") + r.manufacturer;
        if (!r.serialNumber.isEmpty())
            details << QStringLiteral("serial number ") + r.serialNumber;
        if (r.vendorId || r.productId)
            details << QStringLiteral("USB %1:%2")
                           .arg(r.vendorId.value_or(0), 4, 16, QLatin1Char('0'))
                           .arg(r.productId.value_or(0), 4, 16, QLatin1Char('0'));
        if (!details.isEmpty())
            out +=
                QStringLiteral("      ") + details.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    return out;
}

} // namespace pelmora
