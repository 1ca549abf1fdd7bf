/*
 * Types key sequences into the delay boxes of both editing panels and checks what each box ends up
 * showing and selecting. The data function builds each row through a local lambda that turns
 * Latin-1 literals into the six columns. The test function builds a PanelHost, turns on the three
 * automatic functions, places the text and caret, types the keys, and then compares the results.
 * It also checks that typing alone leaves the model unchanged.
 */
#include "tests/ui/panel_host.h"

#include <QLineEdit>
#include <QTest>

using namespace pelmora;
using namespace pelmora::ui;
using pelmora::test::PanelHost;

class PanelControlsTest : public QObject {
    Q_OBJECT

private slots:
    void delayBoxTyping_data();
    void delayBoxTyping();
};

// Typing into the four delay boxes of both panels: the character filter and the text-changed
// cap (255 s for the automatic functions, 600 ms for the input delay). A start cursor of -1
// selects the whole text.
void PanelControlsTest::delayBoxTyping_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    // Column order here must match the addColumn calls above, because QTest::newRow streams the
    // values into the columns by position.
    const auto row = [](const char* name, const char* box, const char* start, int cursor,
                        const char* keys, const char* text, const char* selected) {
        QTest::newRow(name) << QString::fromLatin1(box) << QString::fromLatin1(start) << cursor
                            << QString::fromLatin1(keys) << QString::fromLatin1(text)
                            << QString::fromLatin1(selected);
    };
    row("0 into an empty box", "TextAlarmSilence", "", 0, "0", "", "");
    row("1 then 0", "TextAlarmSilence", "", 0, "10", "10", "");
    // Typing 6 at the end of "25" would make 256, which is over 255. The box shows 255 with the
    // whole text selected, so the next digit replaces it, as in the next row ("69" gives 9).
    row("25 then 6 caps at 255, all selected", "TextAcknowledge", "25", 2, "6", "255", "255");
    row("the next digit replaces the 255 cap", "TextAcknowledge", "25", 2, "69", "9", "");
    // Putting a 0 before the 5 would make "05", so the key is dropped and the text stays 5.
    row("no leading zero at the caret start", "TextRingbackSilence", "5", 0, "0", "5", "");
    row("no leading zero over a selection from the start", "TextRingbackSilence", "25", -1, "0",
        "25", "25");
    row("0 after a digit", "TextRingbackSilence", "2", 1, "0", "20", "");
    row("non-digits discarded", "TextAlarmSilence", "", 0, "a1-2 .x", "12", "");
    // Backspace after the 1 of "10" leaves "0", and a lone 0 shows as an empty box, as in the
    // first row.
    row("deleting the first digit of 10 empties the box", "TextAlarmSilence", "10", 1, "\b", "",
        "");
    row("601 caps at 600, all selected", "TextInputDelay", "", 0, "601", "600", "600");
    row("the next digit replaces the 600 cap", "TextInputDelay", "", 0, "6014", "4", "");
    row("0 into an empty input delay box", "TextInputDelay", "", 0, "0", "", "");
    row("no leading zero in the input delay", "TextInputDelay", "35", 0, "0", "35", "");
    row("non-digits discarded from the input delay", "TextInputDelay", "", 0, "1,5e", "15", "");
    row("deleting the first digit of an input delay of 10", "TextInputDelay", "10", 1, "\b", "",
        "");
}

void PanelControlsTest::delayBoxTyping() {
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    PanelHost host;
    // ShowGeneralSettings runs after the flags change so that the boxes' enabled state follows
    // them; the QVERIFY below needs the box enabled.
    host.model.GeneralFlags = 0x1C; // all three automatic functions on: their boxes enabled
    ShowGeneralSettings(host.general, host.model);
    auto* edit = host.Find<QLineEdit>(box);
    QVERIFY(edit && edit->isEnabled());
    // setText puts the caret at the end, so the caret or selection is placed only after it.
    edit->setText(start);
    if (cursor < 0)
        edit->selectAll();
    else
        edit->setCursorPosition(cursor);
    // This is a full copy of the model; operator== below compares it with the model after the keys
    // are typed.
    const SettingsModel before = host.model;

    QTest::keyClicks(edit, keys);

    QTEST(edit->text(), "text");
    QTEST(edit->selectedText(), "selected");
    QVERIFY(host.model == before); // typing alone stores nothing
}

QTEST_MAIN(PanelControlsTest)
#include "panel_controls_test.moc"
