// The connection doctor: for COM1 to COM8, the device each port number stands for, and for
// every serial port the system reports, whether it is there, what adapter it is, and why it
// cannot be opened, in plain words.
#pragma once

#include "link/rs485_mode.h"
#include "link/system_ports.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pelmora {

struct PortReport {
    int commPort = 0; // 0 for a port of the system's list
    QString path;     // the device the number stands for, or the system's device
    QString resolved; // where a symbolic link leads; empty when it is no link
    bool exists = false;
    bool canOpen = false;
    QString problem;    // why it cannot be opened; empty when it can
    SystemPort device;  // what the system reports of it; empty fields when it does not know it
    QStringList mapped; // system's list: "COM3" for every port number that leads to it
    Rs485Mode rs485 = Rs485Mode::Off; // the port number's RS-485 direction in the port map
};

// Looks at one port number; opens it briefly to learn whether it is free.
PortReport ExaminePort(int commPort, const std::vector<SystemPort>& system);
// Looks at one device of the system's list the same way.
PortReport ExamineDevice(const SystemPort& device);

// The port numbers as text: one line a port, details indented below it.
QString FormatPortReports(const std::vector<PortReport>& reports);
// The system's ports under a heading of their own, the same way; "none" when it reports none.
QString FormatSystemPortReports(const std::vector<PortReport>& reports);

// Why a port cannot be opened, from the port's error: "not there", "in use by another
// program", "no permission: join the group ..." or the system's own text (on Windows, for line
// settings it refuses, "the port refused 19200,e,8,1: ...").
QString OpenProblem(int errorNumber, const QString& description, const QString& path);

} // namespace pelmora
