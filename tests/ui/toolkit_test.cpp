/*
 * Checks the toolkit's screen units, file filters, warning boxes, text box fitting and control
 * font against the running Qt platform. The expected pixel values come from the primary screen's
 * logical DPI rather than from fixed numbers, so the tests hold at any scale. Warnings are caught
 * by a ScriptedDialogs object that records each box shown while it lives.
 */
#include "ui/toolkit.h"

#include "tests/support/scripted_dialogs.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWidget>

using namespace pelmora;
using namespace pelmora::ui;

class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void windowUnitFollowsTheScreen() {
        // One inch is 1440 twips and 96 pixels at 96 DPI, so at 120 DPI the scale is 1.25 and 1440
        // twips give 120 pixels.
        const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
        QCOMPARE(TwipsToPixels(1440), qRound(96 * scale));
        // Pixels are rounded whole numbers, so this checks that the way back from pixels lands on
        // the same twips and does not drift by one.
        QCOMPARE(PixelsToTwips(TwipsToPixels(4575)), 4575);
        QWidget w;
        PlaceTwips(&w, 120, 7110, 5385, 255);
        // Each of the four twips values is converted on its own, so the rectangle matches the
        // separate conversions exactly.
        QCOMPARE(w.geometry(), QRect(TwipsToPixels(120), TwipsToPixels(7110), TwipsToPixels(5385),
                                     TwipsToPixels(255)));
        QVERIFY(ScreenWidthTwips() > 0 && ScreenHeightTwips() > 0);
    }

    void fileFiltersTakeQtsForm() {
        // The pipe form alternates description and pattern; only the descriptions are kept, joined
        // by ";;".
        QCOMPARE(ui::QtFileFilter("Settings (*.dat)|*.dat|All Files (*.*)|*.*"),
                 QString("Settings (*.dat);;All Files (*.*)"));
        // A description without its pattern in parentheses gets the pattern appended.
        QCOMPARE(ui::QtFileFilter("Settings|*.dat"), QString("Settings (*.dat)"));
        // A filter already in Qt's ";;" form passes through unchanged.
        QCOMPARE(ui::QtFileFilter("Settings (*.dat);;All Files (*)"),
                 QString("Settings (*.dat);;All Files (*)"));
    }

    void warningsGoThroughTheInstalledDialogs() {
        test::ScriptedDialogs dialogs;
        Warn(QStringLiteral("Communication Port already opened by another program"));
        // Text broken by a carriage return and an explicit title; the first warning, given no
        // title, takes the program's title.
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

    // A text box too narrow for its widest value at a larger font (a larger scale, another
    // font) grows to the right until the value shows whole; one wide enough keeps its width.
    void textBoxesWidenForTheirWidestValue() {
        QWidget parent;
        QLineEdit box(&parent);
        QFont font = box.font();
        // Doubling the point size makes "255" wider than the 375-twip box, so fitting has to widen
        // it.
        font.setPointSizeF(font.pointSizeF() * 2);
        box.setFont(font);
        box.setAlignment(Qt::AlignRight);
        PlaceTwips(&box, 2835, 3375, 375, 330);
        FitLineEdit(&box, QStringLiteral("255"));
        QCOMPARE(box.x(), TwipsToPixels(2835));
        QCOMPARE(box.height(), TwipsToPixels(330));
        box.setText(QStringLiteral("255"));
        // Builds the frame option the way a line edit styles itself, so the contents rectangle
        // below is the area the text is really drawn in, inside frame and margins.
        const QStyleOptionFrame option = [&box] {
            QStyleOptionFrame o;
            o.initFrom(&box);
            o.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, &box);
            return o;
        }();
        const QRect textArea =
            box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
        QVERIFY2(textArea.width() >= box.fontMetrics().horizontalAdvance(box.text()),
                 qPrintable(QStringLiteral("%1 wide for %2")
                                .arg(textArea.width())
                                .arg(box.fontMetrics().horizontalAdvance(box.text()))));
        const int fitted = box.width();
        // A narrower value never shrinks a box that was already widened.
        FitLineEdit(&box, QStringLiteral("1"));
        QCOMPARE(box.width(), fitted);
    }

    void controlFontIsTheWindowFont() {
        // The arguments are the point size and bold.
        const QFont f = ControlFont(8.25, true);
        QCOMPARE(f.pointSizeF(), 8.25);
        QVERIFY(f.bold());
        // The family chosen is one the system has, not a name left to the font fallbacks
        // (which may list it with its foundry, "Nimbus Sans [urw]").
        const QString used = QFontInfo(f).family();
        QVERIFY2(used.startsWith(f.family(), Qt::CaseInsensitive),
                 qPrintable(f.family() + QStringLiteral(" gave ") + used));
    }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
