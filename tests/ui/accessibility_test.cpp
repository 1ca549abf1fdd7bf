/*
 * Checks what assistive technology gets from the main window: the accessible name, value and
 * description of its controls, where keyboard focus goes and in what order, how the point grid
 * exposes and moves its selection, the status line's reason, and the text colour under a dark
 * palette. Most tests build a MainWindow over a fresh SettingsModel and look controls up by object
 * name through Interface, which stops the whole run if a name is missing. Tests that send keys use
 * ShownWindow, which fills the lists, shows the model and waits for the window to become active,
 * because QApplication::focusWidget and key navigation work on the active window.
 */
#include "ui/accessibility.h"

#include "link/annunciator_io.h"
#include "ui/main_window.h"
#include "ui/point_panel.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace pelmora;
using namespace pelmora::ui;

namespace {

// qFatal rather than a failed check, because every caller uses the returned interface at once; a
// missing object name ends the run with that name printed.
QAccessibleInterface* Interface(const MainWindow& form, const QString& name) {
    auto* w = form.findChild<QWidget*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return QAccessible::queryAccessibleInterface(w);
}

// A window with 12 points, set-all mode off, point 1 chosen, shown and active.
struct ShownWindow {
    SettingsModel model;
    MainWindow form{model};
    // The order matters: WindowCount is set before ApplyFallbackSettings and FillLists run, and
    // set-all mode is turned off before ShowModel, so what is shown reflects 12 points with one
    // point chosen.
    ShownWindow() {
        model.WindowCount = 12;
        ApplyFallbackSettings(model);
        form.FillLists();
        form.SetSetAllMode(false);
        form.ShowModel();
        form.show();
        QApplication::setActiveWindow(&form);
        // qWaitForWindowActive returns false on timeout; the constructor then aborts, since no
        // focus check can mean anything on an inactive window.
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("the window did not become active");
    }
    // Gives the object name of the widget holding keyboard focus, or an empty string when none
    // does, so a failed comparison prints a readable name.
    QString Focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:

    // What a screen reader says for each kind of control: its setting, not its value.
    void names_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("buzzer on") << "OptionBuzzer(1)"
                                   << "Internal Buzzer: On";
        QTest::newRow("buzzer off") << "OptionBuzzer(0)"
                                    << "Internal Buzzer: Off";
        QTest::newRow("acknowledge on") << "OptionAcknowledge(1)"
                                        << "Auto Acknowledge: On";
        QTest::newRow("output during sleep") << "OptionOpSleep(0)"
                                             << "Output During Sleep: Active";
        QTest::newRow("contact type") << "OptionContactType(1)"
                                      << "Input Contact Type: Normally Close";
        QTest::newRow("aux function list") << "ComboAuxFunction(1)"
                                           << "Auxiliary Output 2";
        QTest::newRow("sequence list") << "ComboSequence"
                                       << "Alarm Sequence";
        QTest::newRow("buzzer type list") << "ComboBuzzer"
                                          << "Internal Buzzer Type";
        QTest::newRow("general delay") << "TextRingbackSilence"
                                       << "Auto Ringback Silence delay, seconds";
        QTest::newRow("input delay") << "TextInputDelay"
                                     << "Input delay, milliseconds";
        QTest::newRow("grid button") << "CommandWindow(16)"
                                     << "Alarm point 17";
        QTest::newRow("write button") << "CommandSend"
                                      << "Write Settings";
        QTest::newRow("previous point") << "CommandScrollWindow(0)"
                                        << "Previous alarm point";
    }
    // This form is never shown; the accessible texts are read from the widgets as built.
    void names() {
        QFETCH(QString, control);
        SettingsModel model;
        MainWindow form(model);
        form.FillLists();
        // AuxFunction[1] = 3 gives the second auxiliary list a chosen entry, which the Value check
        // below expects to read "Audible device follower"; ShowGeneralSettings runs after the
        // change so the controls show it.
        model.AuxFunction[1] = 3;
        ShowGeneralSettings(form.General, model);
        QAccessibleInterface* iface = Interface(form, control);
        QVERIFY(iface);
        // QTEST compares with the "name" column of the current row; e.g. ComboAuxFunction(1) is
        // read as "Auxiliary Output 2", its index counting from 0.
        QTEST(iface->text(QAccessible::Name), "name");
        // A list's value is the entry it shows.
        if (iface->role() == QAccessible::ComboBox &&
            control == QLatin1String("ComboAuxFunction(1)"))
            QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Audible device follower"));
    }

    // The description carries each delay box's accepted range, so a screen reader user hears the
    // limits; for the picture any non-empty description passes.
    void delayBoxesGiveTheirRangeAndThePictureIsDescribed() {
        SettingsModel model;
        MainWindow form(model);
        QCOMPARE(Interface(form, "TextAlarmSilence")->text(QAccessible::Description),
                 QStringLiteral("Delay (1-255)"));
        QCOMPARE(Interface(form, "TextInputDelay")->text(QAccessible::Description),
                 QStringLiteral("Input Delay (3-600)"));
        QVERIFY(!Interface(form, "Image1")->text(QAccessible::Description).isEmpty());
    }

    // Alt and a label's letter moves the focus to the label's field.
    void labelsMoveTheFocusToTheirFields_data() {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("field");
        QTest::newRow("I") << 'i' << "TextInputDelay";
        QTest::newRow("S") << 's' << "ComboSequence";
        QTest::newRow("B") << 'b' << "ComboBuzzer";
        QTest::newRow("1") << '1' << "ComboAuxFunction(0)";
        QTest::newRow("3") << '3' << "ComboAuxFunction(2)";
    }
    void labelsMoveTheFocusToTheirFields() {
        QFETCH(char, letter);
        QFETCH(QString, field);
        ShownWindow w;
        // Focus starts on the write button so that a pass shows a real move, not a field that had
        // focus already.
        w.form.CommandSend->setFocus();
        // Alt plus the letter goes to the form, as a user presses it; e.g. the "I" row must land
        // on TextInputDelay.
        QTest::keyClick(&w.form, letter, Qt::AltModifier);
        QCOMPARE(w.Focused(), field);
        // The name read out has no mnemonic mark.
        QVERIFY(!Interface(w.form, field)->text(QAccessible::Name).contains('&'));
    }

    // Tab goes through the panels as they read, the grid in one stop, then the write button.
    void tabFollowsThePanels() {
        ShownWindow w;
        // Starts on the "On" button of the buzzer group, with TabFocusReason so it counts as
        // arriving by Tab.
        w.form.General.OptionBuzzer[1]->setFocus(Qt::TabFocusReason);
        QStringList visited{w.Focused()};
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w.form);
        QStringList names;
        // At most 40 presses, so a focus cycle that never reaches CommandSend ends the loop and
        // then fails the comparison instead of hanging.
        for (int i = 0; i < 40 && w.Focused() != QLatin1String("CommandSend"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << w.Focused();
            // The window interface's focusChild is what an assistive tool sees as focused; the
            // names read from it are checked after the loop.
            if (QAccessibleInterface* focused = window->focusChild())
                names << focused->text(QAccessible::Name);
        }
        // One stop for each group of option buttons (the arrow keys move inside a group); the
        // delay boxes of functions that are off are skipped.
        const QStringList expected = {"OptionBuzzer(1)",
                                      "OptionAlarmSilence(1)",
                                      "OptionAcknowledge(1)",
                                      "OptionRingbackSilence(1)",
                                      "ComboAuxFunction(0)",
                                      "ComboAuxFunction(1)",
                                      "ComboAuxFunction(2)",
                                      "OptionSleepIn(0)",
                                      "OptionOpSleep(1)",
                                      "CommandScrollWindow(0)",
                                      "CommandScrollWindow(1)",
                                      "CheckSetAll",
                                      "OptionContactType(0)",
                                      "TextInputDelay",
                                      "ComboSequence",
                                      "ComboBuzzer",
                                      "CheckAuxOutput(0)",
                                      "CheckAuxOutput(1)",
                                      "CheckAuxOutput(2)",
                                      "CommandWindow(0)",
                                      "CommandSend"};
        // Joined into single strings so a mismatch prints the whole visiting order at once.
        QCOMPARE(visited.join(' '), expected.join(' '));
        QVERIFY(names.contains(QStringLiteral("Alarm point 1")));
        QCOMPARE(names.last(), QStringLiteral("Write Settings"));
    }

    // The grid is one Tab stop: the chosen point's button, exposed as selected.
    void theChosenPointIsSelected() {
        ShownWindow w;
        // Clicking index 6 chooses point 7; afterwards only that button reports selected and takes
        // Tab focus, while the other eleven take focus by click only.
        w.form.Points.CommandWindow[6]->click();
        for (int i = 0; i < 12; ++i) {
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(w.form.Points.CommandWindow[i]);
            QVERIFY(iface->state().selectable);
            QCOMPARE(bool(iface->state().selected), i == 6);
            QCOMPARE(w.form.Points.CommandWindow[i]->focusPolicy(),
                     i == 6 ? Qt::StrongFocus : Qt::ClickFocus);
        }
        // Pressing the button through the interface chooses the point, as a click does.
        QAccessibleInterface* eleven =
            QAccessible::queryAccessibleInterface(w.form.Points.CommandWindow[10]);
        // The accessible press must reach the same handler as a click: index 10 gives
        // SelectedPoint 11, as SelectedPoint counts points from 1.
        eleven->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(w.form.Editor.SelectedPoint, 11);
    }

    // The arrow keys move through the grid as it is drawn: up from 7 is 11.
    void arrowsMoveThroughTheGrid_data() {
        QTest::addColumn<int>("from"); // point numbers
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("up from 7") << 7 << int(Qt::Key_Up) << 11;
        QTest::newRow("down from 5") << 5 << int(Qt::Key_Down) << 3;
        QTest::newRow("right from 9") << 9 << int(Qt::Key_Right) << 10;
        // Below point 7 the grid draws the logo, not a button, so Down leaves focus on 7.
        QTest::newRow("down from 7 (the logo)") << 7 << int(Qt::Key_Down) << 7;
        // Point 12 is in the top row, so Up has nowhere to go and focus stays.
        QTest::newRow("up from the top row") << 12 << int(Qt::Key_Up) << 12;
    }
    void arrowsMoveThroughTheGrid() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        ShownWindow w;
        // Rows give point numbers from 1 and the buttons are indexed from 0, hence from - 1 and to
        // - 1; e.g. "right from 9" presses Right on CommandWindow[8] and expects
        // "CommandWindow(9)", point 10.
        w.form.Points.CommandWindow[from - 1]->setFocus();
        QTest::keyClick(w.form.Points.CommandWindow[from - 1], Qt::Key(key));
        QCOMPARE(w.Focused(), QStringLiteral("CommandWindow(%1)").arg(to - 1));
        // Enter still presses the focused button and the point is chosen; Tab leaves the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Whichever button the arrows reached, a single Tab leaves the grid for the write button,
        // as the grid is one Tab stop.
        QCOMPARE(w.Focused(), QStringLiteral("CommandSend"));
    }

    // Return in a list and Return in an option button must each press CommandSend; writes counts
    // its clicked signals, so 2 means one press for each key.
    void enterStillPressesWriteSettings() {
        ShownWindow w;
        int writes = 0;
        QObject::connect(w.form.CommandSend, &QPushButton::clicked, [&writes] { ++writes; });
        w.form.Editor.ComboSequence->setFocus();
        QTest::keyClick(w.form.Editor.ComboSequence, Qt::Key_Return);
        w.form.General.OptionBuzzer[1]->setFocus();
        QTest::keyClick(w.form.General.OptionBuzzer[1], Qt::Key_Return);
        QCOMPARE(writes, 2);
    }

    // A failure's reason is the line's tooltip and
    // description, and the next status text takes it away.
    void statusLineAnnouncesAndExplains() {
        // The form is not shown; the status line's accessible data is read directly.
        SettingsModel model;
        MainWindow form(model);
        SetStatus(form, kReadingError, StatusColour::Red);
        SetStatusReason(form, QStringLiteral("the panel did not answer to read register 0x1000"));
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(form.Status);
        QCOMPARE(status->role(), QAccessible::StatusBar);
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Reading Error"));
        QCOMPARE(status->text(QAccessible::Description),
                 QStringLiteral("the panel did not answer to read register 0x1000"));
        // The reason is both the tooltip and the accessible description, so mouse users and screen
        // reader users get the same explanation.
        QCOMPARE(form.Status->toolTip(), status->text(QAccessible::Description));
        QCOMPARE(form.Status->text(), QStringLiteral("Reading Error"));
        // A new status text takes the reason away: tooltip and description are both empty
        // afterwards.
        SetStatus(form, kReadingWait, StatusColour::WindowText);
        QVERIFY(form.Status->toolTip().isEmpty());
        QVERIFY(status->text(QAccessible::Description).isEmpty());
    }

    void withoutMnemonic_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("read");
        QTest::newRow("mark") << "&Write Settings"
                              << "Write Settings";
        QTest::newRow("inside") << "D&elay (1-255)"
                                << "Delay (1-255)";
        QTest::newRow("doubled") << "Save && Exit"
                                 << "Save & Exit";
        QTest::newRow("none") << "Off"
                              << "Off";
    }
    // WithoutMnemonic drops a single & and turns && into one &, as the rows above show.
    void withoutMnemonic() {
        QFETCH(QString, caption);
        QTEST(WithoutMnemonic(caption), "read");
    }

    // The window's text: black on an ordinary palette, the palette's own on a dark one.
    void textColourFollowsADarkPalette() {
        // The palettes are built by hand so the results do not depend on the platform's own theme.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
        QCOMPARE(FormTextColor(dark), QColor(240, 240, 240));
        QPalette light;
        light.setColor(QPalette::Window, QColor(239, 239, 239));
        light.setColor(QPalette::WindowText, QColor(50, 50, 50));
        // On the light palette its own dark grey text is not used; the result is plain black.
        QCOMPARE(FormTextColor(light), QColor(Qt::black));

        // The application palette is saved and put back afterwards; the dark form lives in its own
        // block so it is destroyed before the palette is restored.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(dark);
        {
            SettingsModel model;
            MainWindow form(model);
            QCOMPARE(form.palette().color(QPalette::WindowText), QColor(240, 240, 240));
            // A label inside a panel takes the dark palette's text colour too, not only the
            // window.
            QCOMPARE(form.General.Label[4]->palette().color(QPalette::WindowText),
                     QColor(240, 240, 240));
        }
        QApplication::setPalette(before);
        SettingsModel model;
        MainWindow form(model);
        QCOMPARE(form.palette().color(QPalette::WindowText), QColor(Qt::black));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
