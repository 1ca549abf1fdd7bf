/*
 * Qt Test cases for MainWindow built over a SettingsModel. They cover its fixed size and fixed
 * controls, its two menus, locking and unlocking the editing controls, and how the general, point
 * and editor panels move values in and out of the model. Other cases check the status line
 * colours, the rule that places the bottom lines, and the load, activation, Return-key,
 * double-click and exit hooks. Named finds a control by object name anywhere under the window, so
 * most checks follow the names the window gives its controls. Sizes and positions are given in
 * twips and compared after TwipsToPixels, so the expected geometry does not depend on screen
 * resolution.
 */
#include "ui/main_window.h"

#include "link/annunciator_io.h"
#include "ui/busy_lock.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace pelmora;
using namespace pelmora::ui;

namespace {

// The editing controls the lock works on, as named on the window.
const char* const kLockedByName[] = {"OptionBuzzer(0)",
                                     "OptionBuzzer(1)",
                                     "OptionAlarmSilence(0)",
                                     "OptionAlarmSilence(1)",
                                     "OptionAcknowledge(0)",
                                     "OptionAcknowledge(1)",
                                     "OptionRingbackSilence(0)",
                                     "OptionRingbackSilence(1)",
                                     "TextAlarmSilence",
                                     "TextAcknowledge",
                                     "TextRingbackSilence",
                                     "ComboAuxFunction(0)",
                                     "ComboAuxFunction(1)",
                                     "ComboAuxFunction(2)",
                                     "CommandScrollWindow(0)",
                                     "CommandScrollWindow(1)",
                                     "CheckSetAll",
                                     "OptionContactType(0)",
                                     "OptionContactType(1)",
                                     "TextInputDelay",
                                     "ComboSequence",
                                     "ComboBuzzer",
                                     "CheckAuxOutput(0)",
                                     "CheckAuxOutput(1)",
                                     "CheckAuxOutput(2)",
                                     "CommandSend"};
// Controls that LockEditor leaves as they were. The lock test expects them enabled, except
// OptionSleepIn(0), which it disables beforehand.
const char* const kLeftAlone[] = {"OptionSleepIn(0)", "OptionSleepIn(1)", "OptionOpSleep(0)",
                                  "OptionOpSleep(1)", "Status",           "LabelCommSet"};

// findChild searches all descendants; qFatal ends the whole run with the missing name instead of
// letting a null pointer crash a later line.
template <class W = QWidget> W* Named(const MainWindow& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Checking a radio button unchecks the other buttons in its exclusive group, so the tests only
// ever select the option they want.
void Select(const MainWindow& form, const char* name) {
    Named<QRadioButton>(form, name)->setChecked(true);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowItself() {
        SettingsModel model;
        MainWindow form(model);
        QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora 1.1"));
        QVERIFY(form.isHidden());
        // Equal minimum and maximum sizes make the window fixed-size, and the two flag checks
        // below keep Minimize but drop Maximize.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // The client area is 11160 by 8115 twips.
        QCOMPARE(form.Client->size(), QSize(TwipsToPixels(11160), TwipsToPixels(8115)));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.CommandSend->text(), QStringLiteral("&Write Settings"));
        // As the default button, CommandSend is what Return clicks in windowEvents.
        QVERIFY(form.CommandSend->isDefault());
        QCOMPARE(form.CommandSend->geometry(), QRect(TwipsToPixels(9360), TwipsToPixels(6840),
                                                     TwipsToPixels(1650), TwipsToPixels(375)));
        // The trace boxes and the link state label stay hidden after Load.
        form.Load();
        for (QWidget* hidden : {static_cast<QWidget*>(form.TransmitTraceBox),
                                static_cast<QWidget*>(form.ReceiveTraceBox),
                                static_cast<QWidget*>(form.LinkStateLabel)})
            QVERIFY(!hidden->isVisible());
        // The second and third arguments appear in the receive box and the state label even though
        // those widgets are hidden.
        form.ShowLinkDiagnostics("1,3,*", "1,3,2,*", "CRC CORRECT");
        QCOMPARE(form.ReceiveTraceBox->toPlainText(), QStringLiteral("1,3,2,*"));
        QCOMPARE(form.LinkStateLabel->text(), QStringLiteral("CRC CORRECT"));
    }

    void menuBar_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        // An empty caption marks a separator. A trailing "+" or "-" marks a checkable item,
        // checked or not, and is removed before the caption is compared.
        QTest::addColumn<QStringList>("items"); // name=caption, "+" checked, "-" unchecked
        QTest::newRow("File") << "MFile"
                              << "&File"
                              << QStringList{"MReadSettings=&Read Settings From Annunciator",
                                             "MApply=&Write Settings To Annunciator",
                                             "seperator0=",
                                             "MLoadFile=&Load Settings From File...",
                                             "MSaveFile=&Save Settings To File...",
                                             "seperator1=",
                                             "MPrintSettings=&Print Settings...",
                                             "MExportPdf=&Export PDF...",
                                             "seperatorExit=",
                                             "MFileExit=E&xit"};
        QTest::newRow("Tools") << "MPort"
                               << "&Tools"
                               << QStringList{"MSettings=Communication &Settings...",
                                              "MShowComm=Sho&w Communication Settings+",
                                              "MOpen=Port &Open-",
                                              "seperator2=",
                                              "MAbout=&About Pelmora...",
                                              "MPortMap=Port &Map...",
                                              "MCommLog=Communication &Log"};
    }
    void menuBar() {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        SettingsModel model;
        MainWindow form(model);
        // Menus are found by object name: "MPort" is the menu titled "&Tools".
        auto* m = form.findChild<QMenu*>(menu);
        QVERIFY(m);
        QCOMPARE(m->title(), title);
        QVERIFY(form.menuBar()->actions().contains(m->menuAction()));
        // What the menu shows: the recent files and their separator stay hidden until there are
        // any.
        QList<QAction*> actions = m->actions();
        actions.removeIf([](const QAction* a) { return !a->isVisible(); });
        QCOMPARE(actions.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            // section('=', 1) keeps everything after the first '=', so an empty result means a
            // separator.
            QString caption = items[i].section('=', 1);
            const QChar mark = caption.isEmpty() ? QChar() : caption.back();
            if (mark == '+' || mark == '-')
                caption.chop(1);
            QAction* a = actions[i];
            QCOMPARE(a->objectName(), items[i].section('=', 0, 0));
            QCOMPARE(a->isSeparator(), caption.isEmpty());
            if (!a->isSeparator())
                QCOMPARE(a->text(), caption);
            QCOMPARE(a->isCheckable(), mark == '+' || mark == '-');
            QCOMPARE(a->isChecked(), mark == '+');
            // Every visible item starts enabled and has no keyboard shortcut.
            QVERIFY(a->isEnabled());
            QVERIFY(a->shortcut().isEmpty());
        }
    }

    void lockThenUnlock_data() {
        QTest::addColumn<bool>("setAll");
        QTest::addColumn<bool>("buzzerOff");
        // The "unlock alone" row calls UnlockEditor without LockEditor, which must still give the
        // same end state.
        QTest::addColumn<bool>("locked"); // false: unlock with no lock before it
        QTest::newRow("set-all on, buzzer on") << true << false << true;
        QTest::newRow("set-all off, buzzer off") << false << true << true;
        QTest::newRow("unlock alone") << true << true << false;
    }
    void lockThenUnlock() {
        QFETCH(bool, setAll);
        QFETCH(bool, buzzerOff);
        QFETCH(bool, locked);
        SettingsModel model;
        model.WindowCount = 12;
        MainWindow form(model);
        // Lays out 12 point buttons to match WindowCount, so CommandWindow[0..11] exist for the
        // checks below.
        LayOutPointPanel(form.Points, model.WindowCount, false, 1);
        Named<QCheckBox>(form, "CheckSetAll")->setChecked(setAll);
        Select(form, buzzerOff ? "OptionBuzzer(0)" : "OptionBuzzer(1)");
        Select(form, "OptionAlarmSilence(1)");
        // Acknowledge is off, so after unlocking, TextAcknowledge must stay disabled.
        Select(form, "OptionAcknowledge(0)");
        Select(form, "OptionRingbackSilence(1)");
        Named(form, "OptionSleepIn(0)")->setEnabled(false); // as the firmware gating left it
        // The copy proves that neither locking nor unlocking writes to the model.
        const SettingsModel before = model;

        if (locked) {
            LockEditor(form);
            for (const char* name : kLockedByName)
                QVERIFY2(!Named(form, name)->isEnabled(), name);
            for (int i = 0; i < 12; ++i)
                QVERIFY(!form.Points.CommandWindow[i]->isEnabled());
            QVERIFY(!form.MFile->menuAction()->isEnabled());
            QVERIFY(!form.MTools->menuAction()->isEnabled());
            for (const char* name : kLeftAlone)
                QCOMPARE(Named(form, name)->isEnabled(), qstrcmp(name, "OptionSleepIn(0)") != 0);
        }
        // Unlocking works out each control's state from the current settings rather than enabling
        // everything.
        UnlockEditor(form);

        QCOMPARE(model, before);
        for (const char* name : kLockedByName) {
            // After unlocking, TextAcknowledge follows its Off option, the scroll buttons and
            // point buttons follow set-all (a "set-all on" row leaves them disabled), and every
            // other locked control comes back enabled.
            const bool selection = QByteArray(name).startsWith("CommandScrollWindow");
            const bool enabled = qstrcmp(name, "TextAcknowledge") == 0 ? false
                                 : selection                           ? !setAll
                                                                       : true;
            QVERIFY2(Named(form, name)->isEnabled() == enabled, name);
        }
        QCOMPARE(Named(form, "LabelWinNo")->isEnabled(), !setAll);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(form.Points.CommandWindow[i]->isEnabled(), !setAll);
        QVERIFY(form.MFile->menuAction()->isEnabled());
        QVERIFY(form.MTools->menuAction()->isEnabled());
        // A control that was disabled before locking stays disabled after unlocking.
        QVERIFY(!Named(form, "OptionSleepIn(0)")->isEnabled());
        // Focus ends on whichever buzzer button is checked.
        QCOMPARE(form.focusWidget(),
                 Named(form, buzzerOff ? "OptionBuzzer(0)" : "OptionBuzzer(1)"));
    }

    void panelsInTheWindow() {
        SettingsModel model;
        model.WindowCount = 16;
        // Fills the model with its fallback settings; point 15's config is then set to 117 so that
        // clicking that point can be traced.
        ApplyFallbackSettings(model);
        model.PointConfig[14] = 117;
        MainWindow form(model);
        int frameClicks = 0;
        form.OnFrameDoubleClick = [&] { ++frameClicks; };
        // The lists are filled before the first show so that their widths, which the next check
        // depends on, are known.
        form.FillLists();
        // The lists are as wide as their entries need; the two settings frames still stand apart.
        QVERIFY(!form.General.Frame[4]->geometry().intersects(form.Editor.Frame1->geometry()));
        form.SetSetAllMode(false);
        form.ShowModel();
        for (int i = 0; i <= 8; ++i)
            QTest::mouseDClick(Named(form, qPrintable(QStringLiteral("Frame(%1)").arg(i))),
                               Qt::LeftButton);
        // Each of Frame(0) to Frame(8) runs the same callback once.
        QCOMPARE(frameClicks, 9);

        form.Points.CommandWindow[14]->click();
        // Button index 14 selects point 15 and loads its config into CurrentPointConfig.
        QCOMPARE(form.Editor.SelectedPoint, 15);
        QCOMPARE(model.CurrentPointConfig, 117);
        QCOMPARE(Named<QComboBox>(form, "ComboSequence")->currentText(),
                 QStringLiteral("Follower"));

        // A smaller count pulls the selection down to the last point and shows it.
        model.WindowCount = 12;
        form.ShowModel();
        QCOMPARE(form.Editor.SelectedPoint, 12);
        QCOMPARE(Named<QLabel>(form, "LabelWinNo")->text(), QStringLiteral("12"));
        // CurrentPointConfig now holds point 12's config from the fallback settings, not point
        // 15's 117.
        QCOMPARE(model.CurrentPointConfig, 32);

        form.SetSetAllMode(true);
        for (int i = 0; i < 12; ++i)
            QVERIFY(!form.Points.CommandWindow[i]->isEnabled());
        // A model replaced behind the editor's back: the set-all values follow the point.
        model.PointInputDelay[11] = 40;
        form.ShowModel();
        QCOMPARE(model.CurrentInputDelay, 40);

        Named<QLineEdit>(form, "TextInputDelay")->setText(QStringLiteral("7"));
        Named<QLineEdit>(form, "TextAlarmSilence")->setText(QString());
        // Both boxes are committed in one call: "7" is stored as 2 in the point's slot and in the
        // current value, and the emptied alarm silence box is stored as 1.
        form.CommitTextBoxes();
        QCOMPARE(model.PointInputDelay[11], 2);
        QCOMPARE(model.CurrentInputDelay, 2);
        QCOMPARE(model.AlarmSilenceDelay, 1);
    }

    void statusLine() {
        SettingsModel model;
        MainWindow form(model);
        SetStatus(form, kStatusStartReadFailed, StatusColour::Red);
        QCOMPARE(form.Status->text(), QString::fromLatin1(kStatusStartReadFailed));
        QCOMPARE(form.Status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        SetStatusText(form, kStatusStartReadOk);
        // Changing only the text keeps the red colour set by the previous SetStatus.
        QCOMPARE(form.Status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        SetStatus(form, kReadingOk, StatusColour::WindowText);
        QCOMPARE(form.Status->palette().color(QPalette::WindowText), WindowTextColor());
        QCOMPARE(form.Status->text(), QStringLiteral("Reading OK"));
    }

    void resizeRule() {
        // The last two arguments are the status and summary heights checked below, 315 and 255
        // twips. The status top is 7800 - (315 + 40) = 7445 and its width is 11000 - 100 = 10900.
        // The summary top is 7800 - (355 + 255) = 7190, which puts it directly above the status
        // line.
        const BottomLinePlacement p = BottomLinesFor(0, 0, 11000, 7800, 315, 255);
        QCOMPARE(p.statusLeft, 40);
        QCOMPARE(p.statusTop, 7800 - 355);
        QCOMPARE(p.statusWidth, 11000 - 100);
        QCOMPARE(p.commSetLeft, 40);
        QCOMPARE(p.commSetTop, 7800 - 610);
        QCOMPARE(p.linesRight, 11000);

        SettingsModel model;
        MainWindow form(model);
        form.Load();
        // The window's pixel size, against which the twip values below are placed.
        const int w = form.Client->width();
        const int h = form.Client->height();
        QCOMPARE(form.Status->geometry(), QRect(TwipsToPixels(40), h - TwipsToPixels(355),
                                                w - TwipsToPixels(100), TwipsToPixels(315)));
        QCOMPARE(form.LabelCommSet->y(), h - TwipsToPixels(610));
        QCOMPARE(form.LabelCommSet->size(), QSize(TwipsToPixels(5385), TwipsToPixels(255)));
        QCOMPARE(form.Line1->width(), w);
        QCOMPARE(form.Line2->width(), w);
        // Nothing on the bottom line runs into the write button or the settings frames.
        QVERIFY(form.Status->y() >= form.CommandSend->geometry().bottom());
        QVERIFY(form.LabelCommSet->y() > TwipsToPixels(120 + 6735));
        // Nor does a full panel of 40 points, which stays below "Individual Settings".
        LayOutPointPanel(form.Points, 40, false, 1);
        QVERIFY(form.Points.Shape2_0->geometry().bottom() < form.Status->y());
        QVERIFY(form.Points.Shape2_0->y() > TwipsToPixels(120 + 3540));

        // Beside a panel that reaches down to it, the summary line ends before the panel's
        // frame, a long text drawn smaller rather than over the frame.
        form.LabelCommSet->setText(QString(200, 'W'));
        // Delivering the posted layout request now applies the new text's geometry before it is
        // read.
        QCoreApplication::sendPostedEvents(form.Client, QEvent::LayoutRequest);
        QVERIFY(form.LabelCommSet->geometry().right() < form.Points.Shape2_0->x());
        QVERIFY(form.LabelCommSet->font().pointSizeF() < form.font().pointSizeF());

        // The summary line widens for a text that needs it, up to the window's edge.
        LayOutPointPanel(form.Points, 12, false, 1);
        form.LabelCommSet->setText(QString(200, 'W') + QLatin1Char('X'));
        QCoreApplication::sendPostedEvents(form.Client, QEvent::LayoutRequest);
        // QRect::right() is left + width - 1, so w - 1 means the label reaches the client's right
        // edge.
        QCOMPARE(form.LabelCommSet->geometry().right(), w - 1);
        form.LabelCommSet->setText(QStringLiteral("Com: 1"));
        QCoreApplication::sendPostedEvents(form.Client, QEvent::LayoutRequest);
        // A short text brings the label back to its 5385-twip base width.
        QCOMPARE(form.LabelCommSet->width(), TwipsToPixels(5385));

        form.showMinimized();
        form.Status->move(0, 0);
        // While minimized, the rule leaves the controls where they are, so the status line stays
        // at the (0, 0) it was moved to.
        ApplyResizeRule(form);
        QCOMPARE(form.Status->pos(), QPoint(0, 0));
    }

    void windowEvents() {
        SettingsModel model;
        MainWindow form(model);
        int loads = 0, activations = 0, unloads = 0, commSet = 0;
        form.OnLoad = [&] { ++loads; };
        form.OnActivate = [&] { ++activations; };
        form.OnUnload = [&] { ++unloads; };
        form.OnCommSetDoubleClick = [&] { ++commSet; };
        form.Load();
        // The second Load does not fire OnLoad again.
        form.Load();
        QCOMPARE(loads, 1);

        // Activation counts when the window takes over from one of the program's own
        // windows, not when it comes back from another program.
        QWindow dialog;
        // A nullptr focus window means another program has focus. Of these three changes only one
        // counts, and the later hand-over from the dialog adds the second.
        emit qApp->focusWindowChanged(form.windowHandle());
        emit qApp->focusWindowChanged(nullptr);
        emit qApp->focusWindowChanged(form.windowHandle());
        QCOMPARE(activations, 1);
        emit qApp->focusWindowChanged(&dialog);
        emit qApp->focusWindowChanged(form.windowHandle());
        QCOMPARE(activations, 2);

        QSignalSpy sent(form.CommandSend, &QPushButton::clicked);
        // Return clicks the default button only while it is enabled.
        QTest::keyClick(&form, Qt::Key_Return);
        QCOMPARE(sent.count(), 1);
        form.CommandSend->setEnabled(false);
        QTest::keyClick(&form, Qt::Key_Return);
        QCOMPARE(sent.count(), 1);

        QTest::mouseDClick(form.LabelCommSet, Qt::LeftButton);
        QCOMPARE(commSet, 1);

        // Exit hides the window and runs OnUnload once.
        form.MFileExit->trigger();
        QVERIFY(!form.isVisible());
        QCOMPARE(unloads, 1);
    }
};

// QTEST_MAIN creates the application and runs every private slot, and the .moc include is needed
// for the Q_OBJECT class declared in this file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
