// The "Communication Settings" dialog (object name "ConfigScrn"): the serial port, its baud rate,
// parity and stop bits, and the annunciator's slave address. Created for each opening, destroyed on
// close.
#pragma once

#include "ui/port_control.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelmora::ui {

class CommSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the controls and runs the opening sequence: the probe of the ports, then the
    // port's present settings and the slave address.
    explicit CommSettingsDialog(PortControl& pc, QWidget* parent = nullptr);

    // OK (also Enter): applies the choices; the dialog stays open when the port refuses them.
    void Ok();

    // Selects an option as a click on it does, running its rule.
    void Select(QRadioButton* option);

    // Dialog state.
    int ChosenPort = 0;
    QString BaudText;
    QString ParityLetter;
    QString DataBitsText; // no control sets it: the port keeps its data bits
    QString StopBitsText;

    // Baud options in the order 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600.
    std::array<QRadioButton*, 9> Baud{};
    QRadioButton* Stop1 = nullptr;
    QRadioButton* Stop2 = nullptr;
    QRadioButton* NoParity = nullptr;
    QRadioButton* OddParity = nullptr;
    QRadioButton* EvenParity = nullptr;
    std::array<QRadioButton*, 9> ComPort{}; // index = port number, 1 to 8
    QLineEdit* TextAddress = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Each port option's tooltip: the device its number stands for.
    void ShowPortDevices();
    void OpeningSequence();
    void RunRule(QRadioButton* option);
    void AddressChanged();

    PortControl& pc_;
};

// Numeric value of the address text: its leading decimal number, 0 when there is none.
int AddressValue(const QString& text);

// "Communication &Settings..." and the double-click on the summary line: the dialog, modal.
void ShowCommSettingsDialog(PortControl& pc, QWidget* parent);

} // namespace pelmora::ui
