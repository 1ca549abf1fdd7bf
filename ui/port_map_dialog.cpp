/*
 * Builds the Port Map dialog: for each of COM1 to COM8 an editable device box filled from the
 * ports the lister reports and a box for the RS-485 direction, both set from the stored
 * preferences. The values shown at opening are kept in shown_ and shownRs485_. Ok compares the
 * boxes against them, checks each changed device with PortMappingProblem and writes only the
 * changes, so entries not edited here are never written. Value and Rs485 read what a box holds
 * now, in the form that is stored.
 */
#include "ui/port_map_dialog.h"

#include "link/serial_port.h"
#include "storage/preferences.h"
#include "ui/toolkit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelmora::ui {

QString PortChoiceText(const SystemPort& port) {
    QStringList details;
    // The path goes into the details only for a port with a by-id entry. With no details the entry
    // is the preferred name alone; otherwise the name is followed by the details in parentheses,
    // separated by commas.
    if (!port.byId.isEmpty())
        details << port.path;
    if (const QString known = PortDetails(port); !known.isEmpty())
        details << known;
    if (details.isEmpty())
        return PreferredName(port);
    return PreferredName(port) + QStringLiteral("  (") + details.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

PortMapDialog::PortMapDialog(const SystemPortLister& systemPorts, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PortMapDialog"));
    setWindowTitle(QCoreApplication::translate("PortMap", "Port Map"));
    // An empty lister leaves every choice list empty; the boxes still take typed devices.
    if (systemPorts)
        ports_ = systemPorts();

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QCoreApplication::translate("PortMap", "The device each port number stands for. Leave a "
                                               "port empty for its default device. RS-485: for "
                                               "adapters that need RTS to switch to sending."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Index 0 of each array is never filled, so port n lives at index n.
    for (int n = 1; n <= 8; ++n) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("ComboDevice(%1)").arg(n));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumContentsLength(50);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Each item's text is the full description and its data the name to store; Value and the
        // activated handler below rely on this pairing.
        for (const SystemPort& p : ports_)
            combo->addItem(PortChoiceText(p), PreferredName(p));
        // A chosen port shows the name that will be stored, not the whole description.
        connect(combo, &QComboBox::activated, combo,
                [combo](int index) { combo->setEditText(combo->itemData(index).toString()); });
        // The placeholder shows only while the box is empty and names the device an empty entry
        // falls back to; a port with no default shows just the suffix.
        combo->lineEdit()->setPlaceholderText(DefaultPortPath(n).value_or(QString()) +
                                              QCoreApplication::translate("PortMap", " (default)"));
        // The stored mapping, or empty text when there is none, goes into the edit text rather
        // than being picked from the list.
        combo->setEditText(QString::fromStdString(ReadPortMapping(n).value_or(std::string())));
        ComboDevice[static_cast<std::size_t>(n)] = combo;
        // Read back through Value once the text is set, so the baseline has the same form Ok
        // compares against and an untouched box is never rewritten.
        shown_[static_cast<std::size_t>(n)] = Value(n);
        auto* rs485 = new QComboBox(this);
        rs485->setObjectName(QStringLiteral("ComboRs485(%1)").arg(n));
        rs485->setAccessibleName(
            QCoreApplication::translate("PortMap", "COM%1 RS-485 direction").arg(n));
        // Each item carries its mode's word as data, which setCurrentIndex finds below and Rs485
        // parses back.
        rs485->addItem(QCoreApplication::translate("PortMap", "RS-485: adapter switches"),
                       QLatin1String(Rs485ModeWord(Rs485Mode::Off)));
        rs485->addItem(QCoreApplication::translate("PortMap", "RS-485: RTS high to send"),
                       QLatin1String(Rs485ModeWord(Rs485Mode::RtsHigh)));
        rs485->addItem(QCoreApplication::translate("PortMap", "RS-485: RTS low to send"),
                       QLatin1String(Rs485ModeWord(Rs485Mode::RtsLow)));
        const Rs485Mode stored = ReadPortRs485(n);
        rs485->setCurrentIndex(rs485->findData(QLatin1String(Rs485ModeWord(stored))));
        ComboRs485[static_cast<std::size_t>(n)] = rs485;
        shownRs485_[static_cast<std::size_t>(n)] = stored;
        auto* row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(rs485);
        // The ampersand makes the digit the label's mnemonic, and the buddy sends that shortcut to
        // the device box.
        auto* label = new QLabel(QStringLiteral("COM&%1").arg(n), this);
        label->setBuddy(combo);
        form->addRow(label, row);
    }

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QCoreApplication::translate("PortMap", "OK"),
                                  QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(QCoreApplication::translate("PortMap", "Cancel"),
                                      QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // OK goes through Ok rather than straight to accept, so a refused value or a failed write can
    // keep the dialog open.
    connect(OKButton, &QPushButton::clicked, this, [this] { Ok(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PortMapDialog::Value(int comNo) const {
    // comNo must lie from 1 to 8; the index is not checked.
    const QComboBox* combo = ComboDevice[static_cast<std::size_t>(comNo)];
    // Surrounding blanks are dropped first, so " /dev/ttyS0 " and "/dev/ttyS0" give the same
    // value.
    const QString text = combo->currentText().trimmed();
    // A choice whose description was left in the box stands for its port.
    if (const int index = combo->findText(text, Qt::MatchExactly); index >= 0)
        return combo->itemData(index).toString();
    // Text that matches no item's description is returned as typed, an empty text for the default
    // device included.
    return text;
}

Rs485Mode PortMapDialog::Rs485(int comNo) const {
    const QString word = ComboRs485[static_cast<std::size_t>(comNo)]->currentData().toString();
    // A word that does not parse, such as the empty data of a box with no selection, counts as
    // Off.
    return ParseRs485Mode(word.toStdString()).value_or(Rs485Mode::Off);
}

void PortMapDialog::Ok() {
    // Only the entries changed here: a port mapped meanwhile elsewhere (pelmora-cli ports --map)
    // keeps its device.
    std::vector<std::pair<int, std::string>> map;
    // Devices are checked in port order, and the first changed one PortMappingProblem rejects
    // stops the command before anything is written, with the focus moved to its box.
    for (int n = 1; n <= 8; ++n) {
        if (Value(n) == shown_[static_cast<std::size_t>(n)])
            continue;
        // Encoded the way Qt encodes file names for the system, so the stored text matches the
        // path the port will open.
        const std::string value = QFile::encodeName(Value(n)).toStdString();
        if (const std::string problem = PortMappingProblem(value); !problem.empty()) {
            Warn(QStringLiteral("COM%1: %2").arg(n).arg(QString::fromStdString(problem)),
                 windowTitle());
            ComboDevice[static_cast<std::size_t>(n)]->setFocus();
            return;
        }
        map.emplace_back(n, value);
    }
    std::vector<std::pair<int, Rs485Mode>> rs485;
    // RS-485 choices are not checked, since a box offers only its three items.
    for (int n = 1; n <= 8; ++n)
        if (Rs485(n) != shownRs485_[static_cast<std::size_t>(n)])
            rs485.emplace_back(n, Rs485(n));
    // Both writes run even when the first fails, because each call comes before the `&& stored`;
    // `stored` stays true only if every write that ran succeeded.
    bool stored = true;
    if (!map.empty())
        stored = WritePortMappings(map) && stored;
    if (!rs485.empty())
        stored = WritePortRs485(rs485) && stored;
    if (!stored) {
        // The dialog stays open with everything chosen in it, to be tried again.
        Warn(QCoreApplication::translate("PortMap", "The port map could not be stored: the "
                                                    "preferences cannot be written."),
             windowTitle());
        return;
    }
    // With nothing changed no write happens and the dialog simply closes.
    accept();
}

void ShowPortMapDialog(const SystemPortLister& systemPorts, QWidget* parent) {
    // The dialog lives on the stack and exec blocks until OK or Cancel closes it; nothing is
    // returned, as Ok has already stored any changes.
    PortMapDialog dialog(systemPorts, parent);
    dialog.exec();
}

} // namespace pelmora::ui
