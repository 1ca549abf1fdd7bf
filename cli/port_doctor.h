// The connection doctor: for COM1 to COM8, the device each port number stands for, whether it
// is there, what adapter it is, and why it cannot be opened, in plain words.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pelmora {

struct PortReport {
    int commPort = 0;
    QString path;     // the device the number stands for
    QString resolved; // where a symbolic link leads; empty when it is no link
    bool exists = false;
    bool canOpen = false;
    QString problem; // why it cannot be opened; empty when it can
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
};

// Looks at one port; opens it briefly to learn whether it is free.
PortReport ExaminePort(int commPort);

// The report as text: one line a port, details indented below it.
QString FormatPortReports(const std::vector<PortReport>& reports);

// Why a port cannot be opened, from the port's error: "not there", "in use by another
// program", "no permission: join the group ..." or the system's own text.
QString OpenProblem(int errorNumber, const QString& description, const QString& path);

} // namespace pelmora
