/*
 * Qt Test cases for the general settings panel, run through a PanelHost that holds a settings
 * model, the panel's widgets and a `send` control that takes focus away from a box. Each case
 * first sets fields on `host.model`. It then fills the panel with ShowGeneralSettings or
 * ApplyFirmwareGating. Finally it works the widgets, found by object name, and checks both the
 * widgets and the model. Each `_data` slot adds rows, and QTest runs the matching slot once per
 * row, where QFETCH reads a column and QTEST compares a value with a named column. A text box
 * writes its value to the model only when focus leaves it, so the typing cases move focus to
 * `host.send` before they check the model.
 */
#include "tests/ui/panel_host.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace pelmora;
using namespace pelmora::ui;
using pelmora::test::PanelHost;

class GeneralPanelTest : public QObject {
    Q_OBJECT

private slots:
    void commit_data();
    void commit();
    void options_data();
    void options();
    void auxLists_data();
    void auxLists();
    void show_data();
    void show();
    void shownDelayKeptUntilTyped_data();
    void shownDelayKeptUntilTyped();
    void outOfRangeFunctionKeptUntilPicked();
    void firmwareGating_data();
    void firmwareGating();
};

// Each row names a box, the text typed or pasted into it, and the text and three delays expected
// once focus has left. Every box starts at 30. An emptied box commits as 1, and only the leading
// digits of pasted text count: "12abc" gives 12, "abc" falls back to 1, "007" gives 7, and a
// 20-digit number is held at 255.
void GeneralPanelTest::commit_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alarmSilence");
    QTest::addColumn<int>("acknowledge");
    QTest::addColumn<int>("ringback");

    QTest::newRow("empty box") << "TextAlarmSilence"
                               << "" << false << "1" << 1 << 30 << 30;
    QTest::newRow("255") << "TextAlarmSilence"
                         << "255" << false << "255" << 255 << 30 << 30;
    QTest::newRow("acknowledge") << "TextAcknowledge"
                                 << "7" << false << "7" << 30 << 7 << 30;
    QTest::newRow("ringback") << "TextRingbackSilence"
                              << "200" << false << "200" << 30 << 30 << 200;
    QTest::newRow("pasted number and text") << "TextAlarmSilence"
                                            << "12abc" << true << "12" << 12 << 30 << 30;
    QTest::newRow("pasted text without digits") << "TextAlarmSilence"
                                                << "abc" << true << "1" << 1 << 30 << 30;
    QTest::newRow("pasted leading zeros") << "TextAcknowledge"
                                          << "007" << true << "7" << 30 << 7 << 30;
    QTest::newRow("pasted number above 255")
        << "TextRingbackSilence"
        << "99999999999999999999" << true << "255" << 30 << 30 << 255;
}

void GeneralPanelTest::commit() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    PanelHost host;
    // 0x1C is 0x04 | 0x08 | 0x10, the alarm silence, ringback and acknowledge bits in
    // options_data, so all three boxes are enabled and can take focus.
    host.model.GeneralFlags = 0x1C;
    ShowGeneralSettings(host.general, host.model);
    // The window must be active for the focus changes and key clicks below to reach the box.
    QVERIFY(host.Activate());
    auto* edit = host.Find<QLineEdit>(box);
    edit->setFocus(Qt::MouseFocusReason);
    QCOMPARE(edit->selectedText(), QStringLiteral("30")); // focus selects all
    if (pasted) {
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        // Backspace removes the selected "30", so the typed text starts in an empty box; in the
        // pasted branch Ctrl+V replaces the selection instead.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    QCOMPARE(host.model.AlarmSilenceDelay, 30); // not yet committed

    // Focus leaving the box is what commits it to the model.
    host.send->setFocus(Qt::MouseFocusReason);

    QTEST(edit->text(), "text");
    // All three delays are checked so that an edit in one box cannot leak into the other two.
    QTEST(int(host.model.AlarmSilenceDelay), "alarmSilence");
    QTEST(int(host.model.AcknowledgeDelay), "acknowledge");
    QTEST(int(host.model.RingbackSilenceDelay), "ringback");
}

// The flag bits, read from the rows: 0x01 is set by OptionBuzzer(0), 0x04 is alarm silence, 0x08
// is ringback silence, 0x10 is acknowledge, 0x20 is set by OptionSleepIn(1), and 0x40 is set by
// OptionOpSleep(0). The box column names the text box that the option enables; it is empty when
// there is none.
void GeneralPanelTest::options_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("boxEnabled");

    // 0x82: the bits no option owns must survive every click.
    QTest::newRow("buzzer Off") << "OptionBuzzer(0)" << 0x82 << 0x83 << "" << false;
    QTest::newRow("buzzer On") << "OptionBuzzer(1)" << 0x83 << 0x82 << "" << false;
    QTest::newRow("alarm silence On")
        << "OptionAlarmSilence(1)" << 0x82 << 0x86 << "TextAlarmSilence" << true;
    QTest::newRow("alarm silence Off")
        << "OptionAlarmSilence(0)" << 0x86 << 0x82 << "TextAlarmSilence" << false;
    QTest::newRow("ringback silence On")
        << "OptionRingbackSilence(1)" << 0 << 0x08 << "TextRingbackSilence" << true;
    QTest::newRow("ringback silence Off")
        << "OptionRingbackSilence(0)" << 0x08 << 0 << "TextRingbackSilence" << false;
    QTest::newRow("acknowledge On")
        << "OptionAcknowledge(1)" << 0 << 0x10 << "TextAcknowledge" << true;
    QTest::newRow("acknowledge Off")
        << "OptionAcknowledge(0)" << 0x10 << 0 << "TextAcknowledge" << false;
    // 0x82 | 0x20 = 0xA2; clicking Normally Open clears the same bit again.
    QTest::newRow("sleep input Normally Close")
        << "OptionSleepIn(1)" << 0x82 << 0xA2 << "" << false;
    QTest::newRow("sleep input Normally Open") << "OptionSleepIn(0)" << 0xA2 << 0x82 << "" << false;
    // OptionOpSleep(0), Active, sets 0x40: 0x82 becomes 0xC2.
    QTest::newRow("output during sleep Active")
        << "OptionOpSleep(0)" << 0x82 << 0xC2 << "" << false;
    QTest::newRow("output during sleep Off") << "OptionOpSleep(1)" << 0xC2 << 0x82 << "" << false;
}

void GeneralPanelTest::options() {
    QFETCH(QString, button);
    QFETCH(int, flags);
    QFETCH(QString, box);
    PanelHost host;
    host.model.GeneralFlags = static_cast<std::int16_t>(flags);
    ShowGeneralSettings(host.general, host.model);
    // The box is looked up before the click so its state can be read after the handler has run.
    auto* edit = box.isEmpty() ? nullptr : host.Find<QLineEdit>(box);

    // click() emits the button's signals, so the panel's own handler updates GeneralFlags.
    host.Find<QRadioButton>(button)->click();

    QTEST(int(host.model.GeneralFlags), "expected");
    if (edit) {
        QTEST(edit->isEnabled(), "boxEnabled");
        QCOMPARE(edit->text(), QStringLiteral("30")); // disabling keeps the text
        // Enabling or disabling a box leaves the delay at the 30 the host started with.
        QCOMPARE(host.model.AlarmSilenceDelay, 30);
    }
}

// Each row picks an entry by its exact text in one of the three lists and gives the code that
// should be stored. The codes 0 to 4 are the same in every list.
void GeneralPanelTest::auxLists_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");

    QTest::newRow("1: NO follower") << 0 << "Contact follower - NO" << 0;
    QTest::newRow("1: audible") << 0 << "Audible device follower" << 3;
    QTest::newRow("2: NC follower") << 1 << "Contact follower - NC" << 1;
    QTest::newRow("2: visual, ackn off") << 1 << "Visual device follower - Ackn off" << 2;
    QTest::newRow("3: visual") << 2 << "Visual device follower" << 4;
}

void GeneralPanelTest::auxLists() {
    QFETCH(int, list);
    QFETCH(QString, entry);
    PanelHost host;
    // The starting codes differ from every row's target, so each pick makes a visible change, and
    // the loop below checks that the other lists keep 1 and 3.
    host.model.AuxFunction = {1, 3, 3};
    ShowGeneralSettings(host.general, host.model);
    QComboBox* combo = host.general.ComboAuxFunction[list];
    // Each of the three lists carries its index in its object name.
    QCOMPARE(combo->objectName(), QStringLiteral("ComboAuxFunction(%1)").arg(list));
    QCOMPARE(combo->count(), 5);
    const int at = combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY(at >= 0);

    // Changing the index fires the combo's change signal, and the panel writes the code from that
    // signal.
    combo->setCurrentIndex(at);

    QTEST(int(host.model.AuxFunction[list]), "code");
    for (int other = 0; other < 3; ++other) {
        if (other != list)
            QCOMPARE(host.model.AuxFunction[other], other == 0 ? 1 : 3);
    }

    // The longest entry shows whole, from the list's own place and inside the frame.
    host.Activate();
    QVERIFY2(
        combo->sizeHint().width() <= combo->width(),
        qPrintable(
            QStringLiteral("needs %1, has %2").arg(combo->sizeHint().width()).arg(combo->width())));
    // The list's left edge sits 1800 twips from its parent.
    QCOMPARE(combo->x(), TwipsToPixels(1800));
    QVERIFY(combo->geometry().right() < host.general.Frame[4]->width());

    // The drop-down list, made when the box is first opened, has the box's font.
    QVERIFY(combo->font() != QApplication::font());
    // The popup view is created on the first showPopup, so its font can only be compared after the
    // box has been opened.
    combo->showPopup();
    QVERIFY(combo->view()->isVisible());
    QCOMPARE(combo->view()->window()->font(), combo->font());
    combo->hidePopup();
}

// Each row gives the model's flags, the three aux codes and the delays, then the radio buttons
// expected checked, the list indexes, the box texts and whether each box is enabled.
void GeneralPanelTest::show_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("functions");
    QTest::addColumn<QList<int>>("delays"); // alarm silence, acknowledge, ringback
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QList<int>>("listIndex");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("boxEnabled");

    // With no bits set the buzzer shows On and output during sleep shows Off, because those two
    // options set their bit from button 0.
    QTest::newRow("all bits clear")
        << 0 << QList<int>{3, 0, 0} << QList<int>{30, 30, 30}
        << QStringList{"OptionBuzzer(1)",      "OptionAlarmSilence(0)", "OptionRingbackSilence(0)",
                       "OptionAcknowledge(0)", "OptionSleepIn(0)",      "OptionOpSleep(1)"}
        << QList<int>{3, 0, 0} << QStringList{"30", "30", "30"} << QList<bool>{false, false, false};
    QTest::newRow("all bits set")
        << 0xFF << QList<int>{4, 2, 1} << QList<int>{1, 255, 100}
        << QStringList{"OptionBuzzer(0)",      "OptionAlarmSilence(1)", "OptionRingbackSilence(1)",
                       "OptionAcknowledge(1)", "OptionSleepIn(1)",      "OptionOpSleep(0)"}
        << QList<int>{4, 2, 1} << QStringList{"1", "255", "100"} << QList<bool>{true, true, true};
    // 0x14 is alarm silence and acknowledge, so only the ringback box is disabled. Codes 5, -1 and
    // 200 leave each list with no selection (index -1), a delay of 0 shows an empty box, and 300
    // and 256 show as "255".
    QTest::newRow("values the controls cannot show")
        << 0x14 << QList<int>{5, -1, 200} << QList<int>{0, 300, 256}
        << QStringList{"OptionBuzzer(1)",      "OptionAlarmSilence(1)", "OptionRingbackSilence(0)",
                       "OptionAcknowledge(1)", "OptionSleepIn(0)",      "OptionOpSleep(1)"}
        << QList<int>{-1, -1, -1} << QStringList{"", "255", "255"}
        << QList<bool>{true, true, false};
}

void GeneralPanelTest::show() {
    QFETCH(int, flags);
    QFETCH(QList<int>, functions);
    QFETCH(QList<int>, delays);
    QFETCH(QStringList, selected);
    QFETCH(QList<int>, listIndex);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, boxEnabled);
    PanelHost host;
    host.model.GeneralFlags = static_cast<std::int16_t>(flags);
    for (int i = 0; i < 3; ++i)
        host.model.AuxFunction[i] = static_cast<std::int16_t>(functions[i]);
    host.model.AlarmSilenceDelay = static_cast<std::int16_t>(delays[0]);
    host.model.AcknowledgeDelay = static_cast<std::int16_t>(delays[1]);
    host.model.RingbackSilenceDelay = static_cast<std::int16_t>(delays[2]);
    // The copy is taken before the show so the check below can prove that filling the panel writes
    // nothing back, even when it blanks or clamps what it shows.
    const SettingsModel before = host.model;

    ShowGeneralSettings(host.general, host.model);

    QVERIFY(host.model == before);
    for (const QString& name : selected)
        QVERIFY2(host.Find<QRadioButton>(name)->isChecked(), qPrintable(name));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(host.general.ComboAuxFunction[i]->currentIndex(), listIndex[i]);
    const QLineEdit* boxes[] = {host.general.TextAlarmSilence, host.general.TextAcknowledge,
                                host.general.TextRingbackSilence};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(boxes[i]->text(), texts[i]);
        QCOMPARE(boxes[i]->isEnabled(), boxEnabled[i]);
    }
}

// A delay that is shown blanked or clamped stays stored until a different value is typed. Visiting
// the box, or typing the same "255" it already shows, keeps 300. "\b" empties the box, which then
// commits as 1.
void GeneralPanelTest::shownDelayKeptUntilTyped_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::newRow("0 visited") << 0 << ""
                               << "" << 0;
    QTest::newRow("300 visited") << 300 << ""
                                 << "255" << 300;
    QTest::newRow("0, 9 typed") << 0 << "9"
                                << "9" << 9;
    QTest::newRow("300, 7 typed") << 300 << "7"
                                  << "7" << 7;
    QTest::newRow("300, 255 typed again") << 300 << "255"
                                          << "255" << 300;
    QTest::newRow("12, emptied") << 12 << "\b"
                                 << "1" << 1;
}

void GeneralPanelTest::shownDelayKeptUntilTyped() {
    QFETCH(int, delay);
    QFETCH(QString, typed);
    PanelHost host;
    // Only the alarm silence bit is set, so TextAlarmSilence is enabled and can take focus.
    host.model.GeneralFlags = FlagAutoAlarmSilence;
    host.model.AlarmSilenceDelay = static_cast<std::int16_t>(delay);
    ShowGeneralSettings(host.general, host.model);
    QVERIFY(host.Activate());
    QLineEdit* box = host.general.TextAlarmSilence;
    box->setFocus(Qt::MouseFocusReason); // selects the whole text
    // The typed text replaces the selection, and an empty string leaves the shown text as it is.
    QTest::keyClicks(box, typed);
    host.send->setFocus(Qt::MouseFocusReason);

    QTEST(box->text(), "text");
    QTEST(int(host.model.AlarmSilenceDelay), "stored");
    // Visiting again changes nothing either.
    PanelHost::FocusThenLeave(box, host.send);
    // The second visit is made after the first commit, so the stored value must survive a box that
    // already holds committed text.
    QTEST(int(host.model.AlarmSilenceDelay), "stored");
}

void GeneralPanelTest::outOfRangeFunctionKeptUntilPicked() {
    PanelHost host;
    // 7 is outside the codes 0 to 4 the list holds.
    host.model.AuxFunction = {7, 0, 0};
    ShowGeneralSettings(host.general, host.model);
    // Unrelated edits and a second show leave the code alone.
    host.general.OptionBuzzer[0]->click();
    // A second show reads the model again; the out-of-range code must still be there after it.
    ShowGeneralSettings(host.general, host.model);
    QCOMPARE(host.model.AuxFunction[0], 7);

    // Picking index 2 is the only step here that replaces the 7, and it stores code 2.
    host.general.ComboAuxFunction[0]->setCurrentIndex(2);

    QCOMPARE(host.model.AuxFunction[0], 2);
}

// FirmwareCode 0 stands for no firmware read. In these rows 0 and 13 leave the sleep controls
// disabled and 14 enables them.
void GeneralPanelTest::firmwareGating_data() {
    QTest::addColumn<int>("firmware");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("none read") << 0 << false;
    QTest::newRow("1.3") << 13 << false;
    QTest::newRow("1.4") << 14 << true;
}

void GeneralPanelTest::firmwareGating() {
    QFETCH(int, firmware);
    QFETCH(bool, enabled);
    PanelHost host;
    host.model.GeneralFlags = FlagSleepInputNC | FlagOutputDuringSleep;
    host.model.FirmwareCode = static_cast<std::int16_t>(firmware);
    ApplyFirmwareGating(host.general, host.model); // gate twice: the last one holds
    // The code is switched to the other outcome and gated again, so the final call has to change
    // the enabled state back whichever way the row goes.
    host.model.FirmwareCode = static_cast<std::int16_t>(firmware == 14 ? 13 : 14);
    ApplyFirmwareGating(host.general, host.model);
    host.model.FirmwareCode = static_cast<std::int16_t>(firmware);
    const SettingsModel before = host.model;

    ApplyFirmwareGating(host.general, host.model);

    // Both frames and both buttons in each of the two sleep groups must follow the gate together.
    for (const char* name : {"Frame(7)", "OptionSleepIn(0)", "OptionSleepIn(1)", "Frame(8)",
                             "OptionOpSleep(0)", "OptionOpSleep(1)"}) {
        QVERIFY2(host.Find<QWidget>(QLatin1String(name))->isEnabled() == enabled, name);
    }
    // Gating only touches widgets: the flags set above and the firmware code are unchanged.
    QVERIFY(host.model == before);
}

// QTEST_MAIN creates the application and runs every private slot, and the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(GeneralPanelTest)
#include "general_panel_test.moc"
