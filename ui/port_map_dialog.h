// "Port Map": the device each of COM1 to COM8 stands for, chosen from the serial ports the
// system reports or typed (any path, or a network port such as rtu-tcp://HOST:PORT), and the
// RS-485 direction its line is driven with. Kept in the preferences store, where the port
// looks each number up when it opens.
#pragma once

#include "link/rs485_mode.h"
#include "link/system_ports.h"

#include <QDialog>

#include <array>

class QComboBox;
class QPushButton;

namespace pelmora::ui {

class PortMapDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the map as stored; the choices are the ports `systemPorts` reports.
    explicit PortMapDialog(const SystemPortLister& systemPorts, QWidget* parent = nullptr);

    // What COMn would be stored as: a chosen port as its stable name where it has one, typed
    // text as typed (without surrounding blanks); empty for the default device.
    QString Value(int comNo) const;
    // The RS-485 direction chosen for COMn.
    Rs485Mode Rs485(int comNo) const;

    // OK (also Enter): stores the entries changed in the dialog, in one write of the store, and
    // closes; a value the map cannot keep is named in a warning and the dialog stays open with
    // every entry in place.
    void Ok();

    std::array<QComboBox*, 9> ComboDevice{}; // index = port number, 1 to 8
    std::array<QComboBox*, 9> ComboRs485{};  // the same
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    std::vector<SystemPort> ports_;
    std::array<QString, 9> shown_; // each entry's value when the dialog opened
    std::array<Rs485Mode, 9> shownRs485_{};
};

// One entry of the choice list: the name that is stored, then what the system knows of it.
QString PortChoiceText(const SystemPort& port);

// Tools > "Port Map...": the dialog, modal.
void ShowPortMapDialog(const SystemPortLister& systemPorts, QWidget* parent);

} // namespace pelmora::ui
