/*
 * Diagnoses serial ports for the ports command. ExaminePort starts from a port number, taking its
 * device path and RS-485 mode from the port map. ExamineDevice starts from a device the system
 * lists, and both fill one PortReport. A network address is only parsed, never opened. Otherwise
 * Locate checks that the path is there, and only then does TryOpen open and close the port to
 * learn whether it is free, with OpenProblem putting an open failure in plain words. The Format
 * functions render each report as one line, plus an indented detail line when there is anything to
 * add.
 */
#include "cli/port_doctor.h"

#include "link/mapped_port.h"
#include "link/network_address.h"
#include "link/port_permission.h"
#include "link/serial_port.h"

#include <QFileInfo>
#include <QStringList>

namespace pelmora {

namespace {

// Whether the port opens, and why not: port number `commPort`, or the device `r.path` itself
// when `commPort` is 0.
void TryOpen(PortReport& r, int commPort) {
    SerialPort port;
    if (commPort == 0)
        port.SetDevice(r.path);
    else if (CommResult failed = port.SetCommPort(commPort)) {
        r.problem = failed->Description;
        return;
    }
    const CommResult failed = port.SetPortOpen(true);
    if (!failed) {
        r.canOpen = true;
        // Closed again at once: only whether the open succeeds is wanted, so the port is not held
        // past the check.
        port.SetPortOpen(false);
        return;
    }
    r.problem = OpenProblem(failed->Number, failed->Description, r.path);
#ifdef Q_OS_WIN
    // On Windows, Locate counts any non-empty path as present, so the open's error decides: only
    // an invalid port number marks the port as absent.
    r.exists = failed->Number != kErrInvalidPortNumber;
#endif
}

// Fills in what the file system says of the path; false when it is not there. Windows' ports
// are no files: there the open says whether one is there (TryOpen).
bool Locate(PortReport& r) {
#ifdef Q_OS_WIN
    r.exists = !r.path.isEmpty();
#else
    const QFileInfo info(r.path);
    r.exists = !r.path.isEmpty() && info.exists();
    // For a symbolic link the canonical path is shown; a dangling link has none, so the raw link
    // target is shown instead.
    if (info.isSymLink())
        r.resolved =
            info.canonicalFilePath().isEmpty() ? info.symLinkTarget() : info.canonicalFilePath();
#endif
    if (!r.exists)
        r.problem = QStringLiteral("not there");
    return r.exists;
}

QString DetailLine(const PortReport& r) {
    QStringList details;
    // The stable name is added only when it differs from the path, so a port already named by its
    // by-id path does not repeat it.
    if (!r.device.byId.isEmpty() && r.device.byId != r.path)
        details << QStringLiteral("stable name ") + r.device.byId;
    if (const QString known = PortDetails(r.device); !known.isEmpty())
        details << known;
    if (details.isEmpty())
        return {};
    // Indented six spaces under the report line; when nothing is known, no detail line is written
    // at all.
    return QStringLiteral("      ") + details.join(QStringLiteral(", ")) + QLatin1Char('\n');
}

QString ReportLine(const PortReport& r) {
    // A numbered port starts with "COM3", two spaces, then its path; a report from the system's
    // list (commPort 0) starts with the path alone.
    QString line =
        r.commPort != 0 ? QStringLiteral("COM%1  %2").arg(r.commPort).arg(r.path) : r.path;
    if (!r.resolved.isEmpty())
        line += QStringLiteral(" -> ") + r.resolved;
    line += QStringLiteral("  ");
    // A port that opened says "free"; otherwise the problem set by Locate, TryOpen or the network
    // check stands.
    line += r.canOpen ? QStringLiteral("free") : r.problem;
    if (!r.mapped.isEmpty())
        line += QStringLiteral("  (") + r.mapped.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (r.rs485 != Rs485Mode::Off)
        line += QStringLiteral("  RS-485 ") + QString::fromLatin1(Rs485ModeWord(r.rs485));
    return line + QLatin1Char('\n') + DetailLine(r);
}

} // namespace

QString OpenProblem(int errorNumber, const QString& description, const QString& path) {
    // Windows' ports are no files; its port itself tells "not there" from the rest.
#ifndef Q_OS_WIN
    if (!QFileInfo::exists(path))
        return QStringLiteral("not there");
#endif
    // Off Windows, the check above runs first, so a missing device reads "not there" whatever the
    // error number. For any other error number, a permission problem found for the path wins over
    // the port's own description.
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

PortReport ExaminePort(int commPort, const std::vector<SystemPort>& system) {
    PortReport r;
    r.commPort = commPort;
    // A number with no device leaves the path empty, which Locate then reports as not there.
    r.path = PortPath(commPort).value_or(QString());
    r.rs485 = MappedRs485(commPort);
    // A network port is only reached when a frame goes out; its address can be checked here.
    if (const std::string text = r.path.toStdString(); IsNetworkPortText(text)) {
        std::string error;
        // For a network port, exists means only that the address parses; when it does not, the
        // parse error becomes the problem.
        r.exists = ParseNetworkAddress(text, &error).has_value();
        r.problem = r.exists ? QStringLiteral("network port, connected when used")
                             : QString::fromStdString(error);
        return r;
    }
    if (!Locate(r))
        return r;
    // When the system's list knows this path, its record supplies the adapter details that
    // DetailLine prints.
    if (const SystemPort* known = FindSystemPort(r.path, system))
        r.device = *known;
    TryOpen(r, commPort);
    return r;
}

PortReport ExamineDevice(const SystemPort& device) {
    PortReport r;
    r.path = device.path;
    r.device = device;
    if (!Locate(r))
        return r;
    TryOpen(r, 0);
    return r;
}

QString FormatPortReports(const std::vector<PortReport>& reports) {
    QString out;
    for (const PortReport& r : reports)
        out += ReportLine(r);
    return out;
}

QString FormatSystemPortReports(const std::vector<PortReport>& reports) {
    if (reports.empty())
        return QStringLiteral("Serial ports of this system: none reported\n");
    QString out = QStringLiteral("Serial ports of this system:\n");
    for (const PortReport& r : reports)
        out += ReportLine(r);
    return out;
}

} // namespace pelmora
