/*
 * Builds the Communication Settings dialog and moves its choices into the port and the settings
 * model. The constructor lays out the option buttons and the address box, labels each port option
 * with its device, then runs the opening sequence. That sequence probes ports 1 to 8, puts the
 * port back on its number and in its open state, and selects the options that match the port's
 * present settings. Each option click goes through RunRule, which keeps ChosenPort, BaudText,
 * ParityLetter and StopBitsText in step with the buttons. Ok builds the settings string from those
 * fields, applies it to the port and only then writes the model and saves the preferences.
 */
#include "ui/comm_dialog.h"

#include "link/link_port.h"
#include "link/serial_port.h"
#include "ui/panel_controls.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <climits>

namespace pelmora::ui {

namespace {

// Dialog size in twips: converted to pixels for setFixedSize, and used again to centre the dialog
// on the screen.
constexpr int kDialogWidth = 4620;
constexpr int kDialogHeight = 3930;
// Highest slave address the address box keeps; AddressChanged cuts larger values back to it.
constexpr int kMaxAddress = 255;

// Parallel arrays: kBaudNames[i] is the object name of the option whose caption is kBaudRates[i].
// OpeningSequence matches the port's baud number against kBaudRates to pick Baud[i].
constexpr std::array<int, 9> kBaudRates = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
constexpr std::array<const char*, 9> kBaudNames = {
    "Baud3", "Baud6", "Baud12", "Baud24", "Baud48", "Baud96", "Baud192", "Baud384", "Baud576"};

// Leading decimal number after blanks, as the port's settings and the address box are read.
long NumberAfterBlanks(const QString& text) {
    // Skips leading spaces only, then adds ASCII digits up to the first other character, clamping
    // at INT_MAX so a long run of digits cannot overflow. For example " 42x" gives 42, and text
    // with no leading digit gives 0; the check for a code below 128 rejects non-ASCII digits that
    // isDigit accepts.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        value = std::min(value * 10 + (text[i].unicode() - '0'), long{INT_MAX});
    return value;
}

// Creates a group box whose caption is translated in the CommSettings context, and places it by
// twips: left, top, width, height.
QGroupBox* Frame(QWidget* parent, const char* name, const char* caption, int l, int t, int w,
                 int h) {
    auto* f = new QGroupBox(QCoreApplication::translate("CommSettings", caption), parent);
    f->setObjectName(QString::fromLatin1(name));
    PlaceTwips(f, l, t, w, h);
    return f;
}

QRadioButton* Option(QWidget* parent, const QString& name, const QString& caption, int l, int t,
                     int w, int h) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    PlaceTwips(o, l, t, w, h);
    return o;
}

} // namespace

// The INT_MAX clamp in NumberAfterBlanks keeps this cast in range.
int AddressValue(const QString& text) {
    return static_cast<int>(NumberAfterBlanks(text));
}

CommSettingsDialog::CommSettingsDialog(PortControl& pc, QWidget* parent)
    : QDialog(parent), pc_(pc) {
    setObjectName(QStringLiteral("ConfigScrn"));
    setWindowTitle(QCoreApplication::translate("CommSettings", "Communication Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(TwipsToPixels(kDialogWidth), TwipsToPixels(kDialogHeight));
    // The controls must exist before the tooltips and the opening sequence use them. The opening
    // sequence also moves the port, so it runs last.
    BuildControls();
    ShowPortDevices();
    OpeningSequence();
}

void CommSettingsDialog::ShowPortDevices() {
    // SystemPorts is an optional callback; without it the device list is empty. A number that
    // PortPath cannot map passes an empty path.
    const std::vector<SystemPort> system =
        pc_.SystemPorts ? pc_.SystemPorts() : std::vector<SystemPort>{};
    for (int n = 1; n <= 8; ++n)
        ComPort[static_cast<std::size_t>(n)]->setToolTip(
            PortWithDescription(PortPath(n).value_or(QString()), system));
}

void CommSettingsDialog::BuildControls() {
    QGroupBox* baud = Frame(this, "Frame1", QT_TRANSLATE_NOOP("CommSettings", "&Baud Rate"), 225,
                            120, 3090, 1395);
    const std::array<int, 9> lefts = {225, 225, 225, 1170, 1170, 1170, 2115, 2115, 2115};
    const std::array<int, 9> widths = {735, 645, 735, 735, 735, 735, 825, 825, 825};
    // Three columns of three, filled down each column: the row is i % 3, so 4800 (i = 4) goes to
    // left 1170, top 270 + 360 = 630.
    for (std::size_t i = 0; i < Baud.size(); ++i)
        Baud[i] = Option(baud, QString::fromLatin1(kBaudNames[i]), QString::number(kBaudRates[i]),
                         lefts[i], 270 + 360 * static_cast<int>(i % 3), widths[i], 285);

    QGroupBox* stop = Frame(this, "Frame3", QT_TRANSLATE_NOOP("CommSettings", "&Stop Bits"), 225,
                            1620, 1335, 615);
    Stop1 = Option(stop, QStringLiteral("Stop1"), QStringLiteral("1"), 240, 240, 435, 285);
    Stop2 = Option(stop, QStringLiteral("Stop2"), QStringLiteral("2"), 780, 240, 495, 285);

    QGroupBox* parity =
        Frame(this, "Frame4", QT_TRANSLATE_NOOP("CommSettings", "&Parity"), 225, 2385, 1275, 1320);
    NoParity = Option(parity, QStringLiteral("NoParity"),
                      QCoreApplication::translate("CommSettings", "None"), 180, 300, 855, 285);
    OddParity = Option(parity, QStringLiteral("OddParity"),
                       QCoreApplication::translate("CommSettings", "Odd"), 180, 600, 735, 285);
    EvenParity = Option(parity, QStringLiteral("EvenParity"),
                        QCoreApplication::translate("CommSettings", "Even"), 180, 900, 855, 285);

    QGroupBox* ports = Frame(this, "Frame6", QT_TRANSLATE_NOOP("CommSettings", "&COM Port"), 1800,
                             1620, 1440, 1620);
    const std::array<int, 4> firstWidths = {510, 510, 555, 510};
    // Two columns of four: ports 1 to 4 at left 180 and ports 5 to 8 at left 810, with row (n - 1)
    // % 4 stepping 315 down from 270, so port 6 lands at top 585. ComPort[0] is never created.
    for (int n = 1; n <= 8; ++n) {
        const int row = (n - 1) % 4;
        ComPort[static_cast<std::size_t>(n)] = Option(
            ports, QStringLiteral("ComPort(%1)").arg(n), QString::number(n), n <= 4 ? 180 : 810,
            270 + 315 * row, n <= 4 ? firstWidths[static_cast<std::size_t>(row)] : 495, 285);
    }
    // Port 1 starts checked, so a port option stays selected even when the opening sequence
    // selects none.
    ComPort[1]->setChecked(true);

    auto* label = new QLabel(QCoreApplication::translate("CommSettings", "&Address"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTwips(label, 2025, 3420, 735, 240);
    TextAddress = new QLineEdit(QStringLiteral("0"), this);
    TextAddress->setObjectName(QStringLiteral("TextAddress"));
    TextAddress->setAlignment(Qt::AlignRight);
    PlaceTwips(TextAddress, 2835, 3375, 375, 330);
    FitLineEdit(TextAddress, QStringLiteral("255"));
    label->setBuddy(TextAddress);
    // The event filter limits typing to digits and selects the whole text on focus and on a click;
    // see eventFilter.
    TextAddress->installEventFilter(this);
    connect(TextAddress, &QLineEdit::textChanged, this, [this] { AddressChanged(); });

    OKButton = new QPushButton(QCoreApplication::translate("CommSettings", "OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    PlaceTwips(OKButton, 3510, 270, 975, 375);
    // OK is the default button, so Enter runs Ok. Cancel is not auto-default, so giving it focus
    // does not take Enter away from OK.
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { Ok(); });
    CancelButton = new QPushButton(QCoreApplication::translate("CommSettings", "Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    PlaceTwips(CancelButton, 3510, 810, 975, 375);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The captions get the width their text needs in the font in use; positions stay.
    FitCaptions(this);

    // Connected after every option exists. clicked fires only for user clicks, so selections made
    // in code go through Select, which runs the same rule.
    for (QRadioButton* o : findChildren<QRadioButton*>())
        connect(o, &QRadioButton::clicked, this, [this, o] { RunRule(o); });
}

void CommSettingsDialog::OpeningSequence() {
    LinkPort& port = *pc_.port;
    const int c = port.CommPort();
    const bool wasOpen = port.PortOpen();

    // Which ports exist: try to open each of them. A port held by another program exists.
    bool currentInvalid = false;
    // Probes from 8 down. Any error other than kErrInvalidPortNumber, such as a port in use,
    // leaves its option enabled. currentInvalid records whether the port's own number c was
    // refused.
    for (int n = 8; n >= 1; --n) {
        port.SetPortOpen(false);
        port.SetCommPort(n);
        if (const CommResult r = port.SetPortOpen(true); r && r->Number == kErrInvalidPortNumber) {
            ComPort[static_cast<std::size_t>(n)]->setEnabled(false);
            currentInvalid = currentInvalid || n == c;
        }
    }
    // The probe must not move the port: it goes back to its number and its open or closed
    // state, so that the model and the summary describe the port as it really is.
    port.SetPortOpen(false);

    // When c itself does not exist, the lowest enabled port replaces it. If none is enabled,
    // chosen stays 0 and the port goes back to c. A c outside 1 to 8 selects no option.
    int chosen = c;
    if (currentInvalid) {
        chosen = 0;
        for (int n = 1; n <= 8 && chosen == 0; ++n)
            if (ComPort[static_cast<std::size_t>(n)]->isEnabled())
                chosen = n;
    }
    if (chosen != 0) {
        if (chosen >= 1 && chosen <= 8)
            Select(ComPort[static_cast<std::size_t>(chosen)]);
        port.SetCommPort(chosen);
    } else {
        port.SetCommPort(c);
    }
    // Reopened only when it was open before the probe, on whichever number was chosen.
    if (wasOpen)
        port.SetPortOpen(true);

    // A baud number that is not in kBaudRates selects no baud option.
    const SettingsTexts f = ReadSettingsTexts(port.Settings());
    const long baud = NumberAfterBlanks(f.Baud);
    for (std::size_t i = 0; i < kBaudRates.size(); ++i)
        if (baud == kBaudRates[i])
            Select(Baud[i]);

    const QString parity = f.Parity.toUpper();
    if (parity == QLatin1String("N"))
        Select(NoParity);
    else if (parity == QLatin1String("E"))
        Select(EvenParity);
    else if (parity == QLatin1String("O"))
        Select(OddParity);

    // Odd or even parity allows only one stop bit, so the stored stop bits become 1 and Stop2 is
    // disabled, as RunRule's parity rule does. With no parity, both stop options are offered.
    QString s = f.StopBits;
    if (!NoParity->isChecked()) {
        s = QStringLiteral("1");
        Stop2->setEnabled(false);
    } else {
        Stop2->setEnabled(true);
    }
    if (NumberAfterBlanks(s) == 1)
        Select(Stop1);
    else if (NumberAfterBlanks(s) == 2)
        Select(Stop2);

    // The address comes from the model, not the port. RTS is switched on at every opening.
    TextAddress->setText(QString::number(pc_.model->SlaveNo));
    port.SetRTSEnable(true);
    move(TwipsToPixels((ScreenWidthTwips() - kDialogWidth) / 2),
         TwipsToPixels((ScreenHeightTwips() - kDialogHeight) / 2));

    // The model now describes the port after the probe, which may have moved to another number
    // when c was refused. ChosenPort starts equal to it, so Ok sees no port change unless the user
    // picks one.
    pc_.model->CommSettings = port.Settings().toStdString();
    pc_.model->CommPortNo = static_cast<std::int16_t>(port.CommPort());
    ChosenPort = pc_.model->CommPortNo;
}

void CommSettingsDialog::Select(QRadioButton* option) {
    // setChecked emits no clicked signal, so the rule is run here explicitly.
    option->setChecked(true);
    RunRule(option);
}

void CommSettingsDialog::RunRule(QRadioButton* option) {
    for (std::size_t i = 0; i < Baud.size(); ++i)
        if (option == Baud[i])
            BaudText = Baud[i]->text();
    if (option == Stop1)
        StopBitsText = QStringLiteral("1");
    else if (option == Stop2)
        StopBitsText = QStringLiteral("2");
    else if (option == NoParity) {
        ParityLetter = QStringLiteral("N");
        Stop2->setEnabled(true);
    } else if (option == OddParity || option == EvenParity) {
        // Selecting Stop1 re-enters RunRule with Stop1, which sets StopBitsText to 1.
        ParityLetter = option == OddParity ? QStringLiteral("O") : QStringLiteral("E");
        Stop2->setEnabled(false);
        Select(Stop1);
    }
    for (int n = 1; n <= 8; ++n)
        if (option == ComPort[static_cast<std::size_t>(n)])
            ChosenPort = n;
}

void CommSettingsDialog::AddressChanged() {
    // Typing 300 shows 255 selected, so the next digit replaces it. The setText re-enters this
    // handler once, and 255 passes the check.
    if (AddressValue(TextAddress->text()) > kMaxAddress) {
        TextAddress->setText(QString::number(kMaxAddress));
        TextAddress->selectAll();
    }
}

bool CommSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != TextAddress)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only typed characters are filtered; Enter, Escape, Tab and backspace pass.
        if (typed.size() != 1 || typed[0].unicode() < 32)
            break;
        const QChar ch = typed[0];
        const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        // A non-digit is swallowed by returning true. A 0 typed into a box holding just 0 is
        // dropped, so the box never shows 00. Other digits fall through to the line edit.
        if (!digit || (ch == QLatin1Char('0') && TextAddress->text() == QLatin1String("0")))
            return true;
        break;
    }
    case QEvent::FocusIn:
        TextAddress->selectAll();
        break;
    case QEvent::FocusOut:
        // Leaving the box with text whose value is 0, such as 000, writes back a single 0.
        if (AddressValue(TextAddress->text()) == 0)
            TextAddress->setText(QStringLiteral("0"));
        break;
    case QEvent::MouseButtonRelease:
        // The release is consumed so the line edit does not place the cursor; a click always
        // selects the whole address.
        TextAddress->setFocus();
        TextAddress->selectAll();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CommSettingsDialog::Ok() {
    LinkPort& port = *pc_.port;
    const int prev = port.CommPort();
    // The port change comes first: close if open, set the number, reopen. err keeps the first
    // failure, and once a step has failed the reopen is skipped.
    if (ChosenPort != prev) {
        CommResult err = port.PortOpen() ? port.SetPortOpen(false) : std::nullopt;
        if (CommResult e = port.SetCommPort(ChosenPort); !err)
            err = e;
        if (!err)
            err = port.SetPortOpen(true);
        // On failure the dialog stays open. The port goes back to its previous number, that option
        // is selected again and the port is opened, and the Open menu check follows the port's
        // real state.
        if (err) {
            Warn(err->Description);
            port.SetCommPort(prev);
            const int now = port.CommPort();
            if (now >= 1 && now <= 8)
                Select(ComPort[static_cast<std::size_t>(now)]);
            port.SetPortOpen(true);
            if (pc_.MOpen != nullptr)
                pc_.MOpen->setChecked(port.PortOpen());
            return;
        }
        if (pc_.MOpen != nullptr)
            pc_.MOpen->setChecked(port.PortOpen());
    }
    // Comma-separated in the order baud, parity, data bits, stop bits.
    const QString settings = BaudText + QLatin1Char(',') + ParityLetter + QLatin1Char(',') +
                             DataBitsText + QLatin1Char(',') + StopBitsText;
    CommResult err = port.SetSettings(settings);
    // Handshaking is set to 0 only when the settings were taken. Either error leaves the model
    // untouched and the dialog open.
    if (!err)
        err = port.SetHandshaking(0);
    if (err) {
        Warn(err->Description);
        return;
    }
    // The model is written from the port's own readback rather than from the dialog fields. The
    // preferences are then saved if a saver was given.
    pc_.model->SlaveNo = static_cast<std::int16_t>(AddressValue(TextAddress->text()));
    pc_.model->CommSettings = port.Settings().toStdString();
    pc_.model->CommPortNo = static_cast<std::int16_t>(port.CommPort());
    if (pc_.SavePreferences)
        pc_.SavePreferences();
    accept();
}

// The dialog lives on the stack: exec blocks until it closes, and the dialog is destroyed on
// return, so each opening probes the ports again.
void ShowCommSettingsDialog(PortControl& pc, QWidget* parent) {
    CommSettingsDialog dialog(pc, parent);
    dialog.exec();
}

} // namespace pelmora::ui
