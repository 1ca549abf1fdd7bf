#include "ui/toolkit.h"

#include "tests/support/scripted_dialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace pelmora;
using namespace pelmora::ui;

class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void windowUnitFollowsTheScreen() {
        const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
        QCOMPARE(TwipsToPixels(1440), qRound(96 * scale));
        QCOMPARE(PixelsToTwips(TwipsToPixels(4575)), 4575);
        QWidget w;
        PlaceTwips(&w, 120, 7110, 5385, 255);
        QCOMPARE(w.geometry(), QRect(TwipsToPixels(120), TwipsToPixels(7110), TwipsToPixels(5385),
                                     TwipsToPixels(255)));
        QVERIFY(ScreenWidthTwips() > 0 && ScreenHeightTwips() > 0);
    }

    void warningsGoThroughTheInstalledDialogs() {
        test::ScriptedDialogs dialogs;
        Warn(QStringLiteral("Communication Port already opened by another program"));
        Warn(QStringLiteral("first\rsecond"), QStringLiteral("Save Settings To File"));
        QCOMPARE(dialogs.boxes.size(), std::size_t(2));
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Pelmora 1.1"));
        QCOMPARE(dialogs.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(dialogs.boxes[0].buttons, MsgButtons::Ok);
        QCOMPARE(dialogs.boxes[1].title, QStringLiteral("Save Settings To File"));
        // An unanswered Yes/No box takes its default button, No.
        QCOMPARE(
            CurrentDialogs().MessageBox("?", QString(), MsgIcon::Exclamation, MsgButtons::YesNo),
            MsgResult::No);
    }

    void controlFontIsTheWindowFont() {
        const QFont f = ControlFont(8.25, true);
        QCOMPARE(f.pointSizeF(), 8.25);
        QVERIFY(f.bold());
    }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
