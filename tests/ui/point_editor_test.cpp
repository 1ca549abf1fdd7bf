/*
 * Drives the point editor of a PanelHost through its public functions, its widgets and real key
 * and focus events, and checks both the widgets and the SettingsModel after each step. The rows
 * show the input delay text and its stored code, and the layout of a point's config value: in
 * these rows, bit 0 is the contact type, bits 1–4 the sequence and bits 5–7 the buzzer type. Most
 * tests turn set-all mode off, select a point, set its model values, and then act. The focus tests
 * call Activate first, because a delay is committed only when the focus leaves its box.
 */
#include "tests/ui/panel_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTest>

#include <memory>

using namespace pelmora;
using namespace pelmora::ui;
using pelmora::test::PanelHost;

class PointEditorTest : public QObject {
    Q_OBJECT

private slots:
    void commit_data();
    void commit();
    void show_data();
    void show();
    void edits_data();
    void edits();
    void outOfRangeCodeKeptUntilPicked();
    void selection_data();
    void selection();
    void setAllMode_data();
    void setAllMode();
    void reloadAfterModelReplaced();
    void enterOnContactType_data();
    void enterOnContactType();
    void destroyedWhileEditing();
};

namespace {

// Gives every point its own sequence code (point n: (n - 1) mod 11), so that the shown
// sequence tells which point is shown.
void NumberPoints(SettingsModel& m) {
    // Point 12 wraps to code 0, the same as point 1. The selection test compares with (selected -
    // 1) % 11, so the wrap matches.
    for (int i = 0; i < kPointCount; ++i)
        m.PointConfig[i] = SetSequence(32, i % 11);
}

} // namespace

// Each row gives the text put into the box, the text shown after the commit, and the stored code.
// For even codes the text is code × 2.5 (12 → 30, 238 → 595, 240 → 600). Values below 5, and an
// empty box, become 3 with code 1. Values between steps drop to the step below (7 → 5, 599 → 595).
void PointEditorTest::commit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    QTest::newRow("empty") << "" << false << "3" << 1;
    QTest::newRow("4") << "4" << false << "3" << 1;
    QTest::newRow("5") << "5" << false << "5" << 2;
    QTest::newRow("7") << "7" << false << "5" << 2;
    QTest::newRow("30") << "30" << false << "30" << 12;
    QTest::newRow("599") << "599" << false << "595" << 238;
    QTest::newRow("600") << "600" << false << "600" << 240;
    // A paste skips the per-key filter, so the commit itself must cope with letters: "12abc" ends
    // as 10, code 4.
    QTest::newRow("pasted number and text") << "12abc" << true << "10" << 4;
    QTest::newRow("pasted text without digits") << "ms" << true << "3" << 1;
}

void PointEditorTest::commit() {
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    PanelHost host;
    // Set-all mode is turned off, so the commit goes to point 3 alone. Its neighbours at indices 1
    // and 3 are checked at the end.
    host.editor.CheckSetAll->setChecked(false);
    SetSelectedPoint(host.editor, host.model, 3);
    // Real focus changes need an active window. Without it, the focus move to the write button
    // below would not trigger the commit.
    QVERIFY(host.Activate());
    QLineEdit* box = host.editor.TextInputDelay;
    box->setFocus(Qt::TabFocusReason);
    if (pasted) {
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else {
        // The box starts out showing 5, from code 2 in the fallback values. One Backspace empties
        // it before the new text is typed.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
    }
    QCOMPARE(host.model.PointInputDelay[2], 2); // not yet committed

    // Moving the focus to the write button is what commits the typed text.
    host.send->setFocus(Qt::TabFocusReason);

    QTEST(box->text(), "text");
    QTEST(int(host.model.PointInputDelay[2]), "code");
    QTEST(int(host.model.CurrentInputDelay), "code");
    QCOMPARE(host.model.PointInputDelay[1], 2);
    QCOMPARE(host.model.PointInputDelay[3], 2);
}

// 117 is the top of every field (contact 1, sequence 10, buzzer 3). Codes that no list entry
// stands for, such as sequence 15 in 0x3F or buzzer 7 in 0xE4, show index -1. Only the low three
// bits of the mask reach the check boxes: in 0xFA that is output 2 alone.
void PointEditorTest::show_data() {
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("contact"); // the selected contact type button
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("buzzer");
    QTest::addColumn<QString>("text");

    QTest::newRow("fallback point") << 32 << 1 << 2 << "OptionContactType(0)" << 0 << 1 << "5";
    QTest::newRow("every field at its top")
        << 117 << 7 << 240 << "OptionContactType(1)" << 10 << 3 << "600";
    QTest::newRow("code 0") << 0 << 0 << 0 << "OptionContactType(0)" << 0 << 0 << "3";
    QTest::newRow("code 1") << 0 << 0 << 1 << "OptionContactType(0)" << 0 << 0 << "3";
    // Code 3 shows the text of code 2. This is why the focus check in show() matters: committing
    // that "5" again would store 2.
    QTest::newRow("odd code 3") << 0 << 0 << 3 << "OptionContactType(0)" << 0 << 0 << "5";
    QTest::newRow("code 12") << 0 << 0 << 12 << "OptionContactType(0)" << 0 << 0 << "30";
    QTest::newRow("code 255") << 0 << 0 << 255 << "OptionContactType(0)" << 0 << 0 << "600";
    QTest::newRow("sequence code 15")
        << 0x3F << 2 << 12 << "OptionContactType(1)" << -1 << 1 << "30";
    QTest::newRow("buzzer type code 7")
        << 0xE4 << 4 << 12 << "OptionContactType(0)" << 2 << -1 << "30";
    QTest::newRow("mask with bits above the outputs")
        << 32 << 0xFA << 12 << "OptionContactType(0)" << 0 << 1 << "30";
}

void PointEditorTest::show() {
    QFETCH(int, config);
    QFETCH(int, mask);
    QFETCH(int, delay);
    QFETCH(QString, contact);
    PanelHost host;
    host.editor.CheckSetAll->setChecked(false);
    SetSelectedPoint(host.editor, host.model, 4);
    host.model.PointConfig[3] = static_cast<std::int16_t>(config);
    host.model.PointAuxOutputs[3] = static_cast<std::int16_t>(mask);
    host.model.PointInputDelay[3] = static_cast<std::int16_t>(delay);
    // 99 is an otherwise unused value. Seeing it unchanged afterwards shows that ShowSelectedPoint
    // copies the config and outputs into the Current fields but not the delay.
    host.model.CurrentInputDelay = 99;
    SettingsModel expected = host.model;
    expected.CurrentPointConfig = expected.PointConfig[3];
    expected.CurrentAuxOutputs = expected.PointAuxOutputs[3];

    ShowSelectedPoint(host.editor, host.model);

    QVERIFY(host.model == expected);
    QVERIFY(host.Find<QRadioButton>(contact)->isChecked());
    QTEST(host.editor.ComboSequence->currentIndex(), "sequence");
    QTEST(host.editor.ComboBuzzer->currentIndex(), "buzzer");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(host.editor.CheckAuxOutput[i]->isChecked(), ((mask >> i) & 1) != 0);
    QTEST(host.editor.TextInputDelay->text(), "text");

    // Visiting the box and leaving it, also for the next point, keeps the code as it is.
    QVERIFY(host.Activate());
    PanelHost::FocusThenLeave(host.editor.TextInputDelay, host.send);
    QVERIFY(host.model == expected);
    host.editor.TextInputDelay->setFocus(Qt::MouseFocusReason);
    // Clicking > while the box has the focus both takes the focus away and moves to point 5. Point
    // 4's delay must come through untouched.
    QTest::mouseClick(host.editor.CommandScrollWindow[1], Qt::LeftButton);
    QCOMPARE(host.editor.SelectedPoint, 5);
    QCOMPARE(host.model.PointInputDelay[3], delay);
}

// setAll alternates across the rows, so every control is tried with set-all mode both on and off.
// The expected values are the same either way.
void PointEditorTest::edits_data() {
    QTest::addColumn<bool>("setAll");
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value"); // list entry, or check box state
    QTest::addColumn<int>("newConfig");
    QTest::addColumn<int>("newMask");

    QTest::newRow("Normally Close on 32")
        << false << 32 << 1 << "OptionContactType(1)" << 1 << 33 << 1;
    QTest::newRow("Normally Open on 33")
        << true << 33 << 1 << "OptionContactType(0)" << 1 << 32 << 1;
    QTest::newRow("Follower on 33") << false << 33 << 1 << "ComboSequence" << 10 << 53 << 1;
    QTest::newRow("Ringback auto ackn on 53") << true << 53 << 1 << "ComboSequence" << 3 << 39 << 1;
    QTest::newRow("buzzer type 3 on 53") << false << 53 << 1 << "ComboBuzzer" << 3 << 117 << 1;
    QTest::newRow("buzzer Off on 117") << true << 117 << 1 << "ComboBuzzer" << 0 << 21 << 1;
    QTest::newRow("output 2 on mask 1") << false << 32 << 1 << "CheckAuxOutput(1)" << 1 << 32 << 3;
    QTest::newRow("output 1 off on mask 3")
        << true << 32 << 3 << "CheckAuxOutput(0)" << 0 << 32 << 2;
}

void PointEditorTest::edits() {
    QFETCH(bool, setAll);
    QFETCH(int, config);
    QFETCH(int, mask);
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(int, newConfig);
    QFETCH(int, newMask);
    PanelHost host;
    host.editor.CheckSetAll->setChecked(false);
    SetSelectedPoint(host.editor, host.model, 2);
    // Set-all mode is switched on only after point 2 is selected, so the selected point is the
    // same in both kinds of row.
    host.editor.CheckSetAll->setChecked(setAll);
    host.model.PointConfig[1] = static_cast<std::int16_t>(config);
    host.model.PointAuxOutputs[1] = static_cast<std::int16_t>(mask);
    ShowSelectedPoint(host.editor, host.model);
    // The delay is noted before the edit, to check that the other controls never touch it.
    const std::int16_t delay = host.model.CurrentInputDelay;

    QWidget* widget = host.Find<QWidget>(control);
    QVERIFY(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setCurrentIndex(value);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        // Each row starts the check box in the state opposite to value, so one click leaves it at
        // value.
        QCOMPARE(check->isChecked(), value == 0);
        check->click();
    } else {
        qobject_cast<QRadioButton*>(widget)->click();
    }

    QCOMPARE(int(host.model.PointConfig[1]), newConfig);
    QCOMPARE(int(host.model.CurrentPointConfig), newConfig);
    QCOMPARE(int(host.model.PointAuxOutputs[1]), newMask);
    QCOMPARE(int(host.model.CurrentAuxOutputs), newMask);
    QCOMPARE(host.model.CurrentInputDelay, delay);
    // The neighbouring points keep the fallback 32 even in set-all mode. An edit writes only the
    // selected point and the Current fields.
    QCOMPARE(host.model.PointConfig[0], 32);
    QCOMPARE(host.model.PointConfig[2], 32);
}

// Sequence and buzzer codes with no list entry are kept as they are through unrelated edits and
// fresh shows. Picking a sequence rewrites only bits 1–4: 0xFF becomes 0xF5. The buzzer code 7
// stays, so its list still shows no entry.
void PointEditorTest::outOfRangeCodeKeptUntilPicked() {
    PanelHost host;
    host.editor.CheckSetAll->setChecked(false);
    host.model.PointConfig[0] = 0xFF; // sequence code 15, buzzer type code 7
    ShowSelectedPoint(host.editor, host.model);
    host.editor.CheckAuxOutput[2]->click(); // an unrelated edit of the same point
    ShowSelectedPoint(host.editor, host.model);
    QCOMPARE(host.model.PointConfig[0], 0xFF);

    host.editor.ComboSequence->setCurrentIndex(10);

    QCOMPARE(host.model.PointConfig[0], 0xF5);
    QCOMPARE(host.editor.ComboBuzzer->currentIndex(), -1);
}

// The host has 12 points, so > stops at 12 and < stops at 1. Window button index i selects point i
// + 1. In set-all mode a window button leaves the selection as it is.
void PointEditorTest::selection_data() {
    QTest::addColumn<bool>("setAll");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action"); // "<", ">" or the index of a window button
    QTest::addColumn<int>("selected");

    QTest::newRow("> at the last point") << false << 12 << ">" << 12;
    QTest::newRow("< at point 1") << false << 1 << "<" << 1;
    QTest::newRow("> from 5") << false << 5 << ">" << 6;
    QTest::newRow("< from 5") << false << 5 << "<" << 4;
    QTest::newRow("window button 4") << false << 1 << "4" << 5;
    QTest::newRow("window button 11") << false << 3 << "11" << 12;
    QTest::newRow("window button 4 in set-all mode") << true << 7 << "4" << 7;
}

void PointEditorTest::selection() {
    QFETCH(bool, setAll);
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, selected);
    PanelHost host;
    NumberPoints(host.model);
    host.editor.CheckSetAll->setChecked(false);
    SetSelectedPoint(host.editor, host.model, start);
    host.editor.CheckSetAll->setChecked(setAll);

    if (action == QLatin1String("<"))
        host.editor.CommandScrollWindow[0]->click();
    else if (action == QLatin1String(">"))
        host.editor.CommandScrollWindow[1]->click();
    else
        WindowButtonClicked(host.editor, host.model, action.toInt());

    QCOMPARE(host.editor.SelectedPoint, selected);
    QCOMPARE(host.editor.LabelWinNo->text(), QString::number(selected));
    // Because of NumberPoints, the sequence shown identifies the point actually loaded into the
    // editor.
    QCOMPARE(host.editor.ComboSequence->currentIndex(), (selected - 1) % 11); // shown
    QCOMPARE(host.model.CurrentPointConfig, host.model.PointConfig[selected - 1]);
}

void PointEditorTest::setAllMode_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("byClick"); // the user's click, or the program setting the value
    QTest::newRow("on by click") << true << true;
    QTest::newRow("on by the program") << true << false;
    QTest::newRow("off by click") << false << true;
    QTest::newRow("off by the program") << false << false;
}

void PointEditorTest::setAllMode() {
    QFETCH(bool, on);
    QFETCH(bool, byClick);
    PanelHost host;
    host.editor.CheckSetAll->setChecked(false);
    SetSelectedPoint(host.editor, host.model, 7);
    // Starting in the opposite state makes the toggle below a real change. The point and Current
    // values are set after that, so the toggle is the only thing that can move them.
    host.editor.CheckSetAll->setChecked(!on);
    host.model.PointConfig[6] = 117;
    host.model.PointAuxOutputs[6] = 6;
    host.model.PointInputDelay[6] = 40;
    host.model.CurrentPointConfig = 1;
    host.model.CurrentAuxOutputs = 1;
    host.model.CurrentInputDelay = 1;

    // click() stands for the user and setChecked for the program; both must lead to the same
    // results.
    if (byClick)
        host.editor.CheckSetAll->click();
    else
        host.editor.CheckSetAll->setChecked(on);

    QCOMPARE(host.editor.CheckSetAll->isChecked(), on);
    QCOMPARE(host.editor.CommandScrollWindow[0]->isEnabled(), !on);
    QCOMPARE(host.editor.CommandScrollWindow[1]->isEnabled(), !on);
    QCOMPARE(host.editor.LabelWinNo->isEnabled(), !on);
    // With 12 points, buttons 12 and above are never disabled by set-all mode.
    for (int i = 0; i < kMaxWindows; ++i) // buttons above the count are not the editor's
        QCOMPARE(host.editor.CommandWindow[i]->isEnabled(), i >= 12 || !on);
    // Turning the mode on loads the Current values; turning it off keeps them. Either way
    // the point is shown.
    QCOMPARE(host.model.CurrentPointConfig, 117);
    QCOMPARE(host.model.CurrentAuxOutputs, 6);
    QCOMPARE(host.model.CurrentInputDelay, on ? 40 : 1);
    // 100 is the text for the point's code 40 (40 × 2.5). It is shown whether the mode is on or
    // off.
    QCOMPARE(host.editor.TextInputDelay->text(), QStringLiteral("100"));
    QCOMPARE(host.editor.SelectedPoint, 7);
}

// PointInputDelay and CurrentInputDelay are zeroed so that set-all mode starts from zeros. The
// fallback values then replace the model behind it. Only ReloadCurrentFromSelected brings point
// 1's 32, 1 and 2 into the Current fields.
void PointEditorTest::reloadAfterModelReplaced() {
    // Start-up without a complete read: set-all mode applied before the fallback values.
    PanelHost host;
    host.model.PointInputDelay = {};
    host.model.CurrentInputDelay = 0;
    ApplySetAllMode(host.editor, host.model);
    ApplyFallbackSettings(host.model);
    ShowSelectedPoint(host.editor, host.model);
    QCOMPARE(host.model.CurrentInputDelay, 0); // showing alone leaves it

    ReloadCurrentFromSelected(host.editor, host.model);

    QCOMPARE(host.model.CurrentPointConfig, 32);
    QCOMPARE(host.model.CurrentAuxOutputs, 1);
    QCOMPARE(host.model.CurrentInputDelay, 2);

    // Outside set-all mode the Current values stay as the edits left them.
    host.editor.CheckSetAll->setChecked(false);
    host.model.PointInputDelay[0] = 8;
    // With set-all mode off, the reload ignores point 1's new code 8.
    ReloadCurrentFromSelected(host.editor, host.model);
    QCOMPARE(host.model.CurrentInputDelay, 2);
}

void PointEditorTest::enterOnContactType_data() {
    QTest::addColumn<bool>("dialogHost"); // default button of a dialog, or a window shortcut
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("pressed");

    QTest::newRow("dialog: contact type") << true << "OptionContactType(0)" << false;
    QTest::newRow("dialog: other control") << true << "CheckAuxOutput(0)" << true;
    QTest::newRow("shortcut: contact type") << false << "OptionContactType(1)" << false;
    QTest::newRow("shortcut: other control") << false << "CheckAuxOutput(0)" << true;
}

// Builds the editor without PanelHost, so that the window can be a QDialog with a default button.
// Return and keypad Enter on a contact type button must not press the write button, while on
// another control they must. In every row the model and the focus stay unchanged.
void PointEditorTest::enterOnContactType() {
    QFETCH(bool, dialogHost);
    QFETCH(QString, focus);
    SettingsModel model;
    model.WindowCount = 12;
    ApplyFallbackSettings(model);
    std::unique_ptr<QWidget> window(dialogHost ? new QDialog : new QWidget);
    PointEditor editor;
    BuildPointEditor(editor, window.get(), model);
    FillPointLists(editor);
    ApplySetAllMode(editor, model);
    // The write button is parented to the window, so Qt deletes it together with the window.
    auto* send = new QPushButton(QStringLiteral("&Write Settings"), window.get());
    int presses = 0;
    QObject::connect(send, &QPushButton::clicked, send, [&presses] { ++presses; });
    if (dialogHost) {
        send->setDefault(true);
    } else {
        // A plain QWidget has no default button, so two shortcuts forward Return and Enter to the
        // write button's click.
        for (int key : {Qt::Key_Return, Qt::Key_Enter})
            QObject::connect(new QShortcut(QKeySequence(key), window.get()), &QShortcut::activated,
                             send, &QPushButton::click);
    }
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* target = window->findChild<QWidget*>(focus);
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    const SettingsModel before = model;

    QTest::keyClick(target, Qt::Key_Return);
    // KeypadModifier makes this the numeric keypad Enter, a separate key from Return.
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);

    QTEST(presses > 0, "pressed");
    QVERIFY(model == before);
    QVERIFY(target->hasFocus());
}

// Types "45" into the point editor's delay box and then into the general panel's alarm silence
// box. host.reset() then runs PanelHost's destructor while the second box has the focus and both
// texts are uncommitted.
void PointEditorTest::destroyedWhileEditing() {
    // The window goes away with a half-typed delay in a box that has the focus: no handler
    // may run on a half-destroyed panel (the sanitizer build watches this).
    auto host = std::make_unique<PanelHost>();
    QVERIFY(host->Activate());
    for (QLineEdit* box : {host->editor.TextInputDelay, host->general.TextAlarmSilence}) {
        host->general.OptionAlarmSilence[1]->click();
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(box, "45");
    }
    QVERIFY(host->general.TextAlarmSilence->hasFocus());
    host.reset();
}

QTEST_MAIN(PointEditorTest)
#include "point_editor_test.moc"
