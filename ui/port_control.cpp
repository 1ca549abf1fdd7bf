/*
 * Turns the port's settings text into the connection summary line and carries out the Tools menu's
 * port commands on the pieces a PortControl gathers. ReadSettingsTexts splits the settings by
 * position, ParityWord names the parity letter, and ConnectionSummaryText joins them with the port
 * number, its state and the slave address. TogglePort flips the port and then calls
 * RefreshConnectionSummary, which sets the check mark and label from what the port reports
 * afterwards. ToggleShowCommSettings only shows or hides that label and saves the choice.
 */
#include "ui/port_control.h"

#include "link/line_settings.h"
#include "link/link_port.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace pelmora::ui {

// The QString goes through Latin-1 bytes so that ReadSettingsPositions can read it as a
// string_view; each field is turned back into a QString while `bytes` still exists.
SettingsTexts ReadSettingsTexts(const QString& settings) {
    const QByteArray bytes = settings.toLatin1();
    const SettingsPositions f = ReadSettingsPositions(std::string_view(bytes.data(), bytes.size()));
    const auto text = [](std::string_view v) {
        return QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size()));
    };
    return {text(f.Baud), text(f.Parity), text(f.DataBits), text(f.StopBits)};
}

// Only the lower-case letters n, e and o become words; any other text, an upper-case letter or an
// empty field included, is shown as it stands.
QString ParityWord(const QString& parityChar) {
    if (parityChar == QLatin1String("n"))
        return QCoreApplication::translate("ConnectionSummary", "none");
    if (parityChar == QLatin1String("e"))
        return QCoreApplication::translate("ConnectionSummary", "even");
    if (parityChar == QLatin1String("o"))
        return QCoreApplication::translate("ConnectionSummary", "odd");
    return parityChar;
}

// The data bits field is read but left out of the line; each piece goes through the
// ConnectionSummary context, so a translation can change both the words and the spacing.
QString ConnectionSummaryText(const QString& settings, int commPort, bool portOpen, int slaveNo) {
    const SettingsTexts f = ReadSettingsTexts(settings);
    return QCoreApplication::translate("ConnectionSummary", "Com: ") + QString::number(commPort) +
           QCoreApplication::translate("ConnectionSummary", "  Baud: ") + f.Baud +
           QCoreApplication::translate("ConnectionSummary", "bps") +
           QCoreApplication::translate("ConnectionSummary", "  Parity: ") + ParityWord(f.Parity) +
           QCoreApplication::translate("ConnectionSummary", "  Stop bit: ") + f.StopBits +
           QCoreApplication::translate("ConnectionSummary", "  Port: ") +
           (portOpen ? QCoreApplication::translate("ConnectionSummary", "Open")
                     : QCoreApplication::translate("ConnectionSummary", "Close")) +
           QCoreApplication::translate("ConnectionSummary", "   Address: ") +
           QString::number(slaveNo);
}

void TogglePort(PortControl& pc) {
    if (pc.port != nullptr) {
        // The request is the opposite of what the port reports now, so running the command again
        // undoes it.
        const CommResult err = pc.port->SetPortOpen(!pc.port->PortOpen());
        if (err && err->Number == kErrPortAlreadyOpen)
            Warn(QCoreApplication::translate("Messages", kPortInUseText));
        else if (err)
            Warn(err->Description);
    }
    // Set from the port's state after the attempt, not from the request, so the mark follows the
    // port even when the attempt failed; with no port it is cleared.
    if (pc.MOpen != nullptr)
        pc.MOpen->setChecked(pc.port != nullptr && pc.port->PortOpen());
    RefreshConnectionSummary(pc);
}

void RefreshConnectionSummary(PortControl& pc) {
    // The label needs the slave address from the model, so without either the port or the model
    // nothing is changed.
    if (pc.port == nullptr || pc.model == nullptr)
        return;
    const QString settings = pc.port->Settings();
    const bool open = pc.port->PortOpen();
    if (pc.MOpen != nullptr)
        pc.MOpen->setChecked(open);
    if (pc.LabelCommSet != nullptr)
        pc.LabelCommSet->setText(
            ConnectionSummaryText(settings, pc.port->CommPort(), open, pc.model->SlaveNo));
    // A hidden main window is brought on screen, so a refresh also makes the window visible.
    if (pc.window != nullptr && !pc.window->isVisible())
        ShowOnScreen(*pc.window);
}

void ToggleShowCommSettings(PortControl& pc) {
    if (pc.MShowComm == nullptr)
        return;
    // The mark is flipped by hand from its present state, and the label, the model's
    // ShowCommSetting and the saved preferences all follow that new value.
    const bool shown = !pc.MShowComm->isChecked();
    pc.MShowComm->setChecked(shown);
    if (pc.LabelCommSet != nullptr)
        pc.LabelCommSet->setVisible(shown);
    if (pc.model != nullptr)
        pc.model->ShowCommSetting = shown;
    if (pc.SavePreferences)
        pc.SavePreferences();
}

} // namespace pelmora::ui
