/*
 * Checks the point panel's layout functions in twips: half-even rounding, the panel's top and
 * rows, button spots, selected-point clamping and arrow-key neighbours. It also checks the widgets
 * that BuildPointPanel makes and LayOutPointPanel places. Positions are read back through TopOf,
 * which turns a widget's pixel y into twips.
 */
#include "ui/point_panel.h"

#include "ui/toolkit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace pelmora::ui;

namespace {

// Converting pixels back to twips can differ from the twips asked for, so the frame checks below
// compare in pixels instead.
int TopOf(const QWidget* w) {
    return PixelsToTwips(w->y());
}

} // namespace

class PointPanelTest : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        // The halves chosen here round to the tops expected for 12 and 16 points below (5102 and
        // 4938).
        QTest::newRow("even integer part goes down") << 5102.5 << 5102;
        QTest::newRow("odd integer part goes up") << 4937.5 << 4938;
        QTest::newRow("below half") << 10.4 << 10;
        QTest::newRow("above half") << 10.6 << 11;
        QTest::newRow("whole") << 7.0 << 7;
    }
    void roundsHalvesToEven() {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }

    // Rows listed from the top, each with its buttons (indices) in column order.
    void placesRowsFromTheTop_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("top");
        QTest::addColumn<QList<QList<int>>>("rows");
        // Every top in these rows equals 5762.5 − 165 × rows, rounded half to even. For example, 4
        // rows give 5102.5, which rounds to 5102, and 11 rows give 3947.5, which rounds to 3948.
        QTest::newRow("4") << 4 << 5432 << QList<QList<int>>{{2, 3}, {0, 1}};
        QTest::newRow("12") << 12 << 5102
                            << QList<QList<int>>{{8, 9, 10, 11}, {4, 5, 6, 7}, {2, 3}, {0, 1}};
        QTest::newRow("16") << 16 << 4938
                            << QList<QList<int>>{
                                   {12, 13, 14, 15}, {8, 9, 10, 11}, {4, 5, 6, 7}, {2, 3}, {0, 1}};
        QList<QList<int>> forty;
        // Builds the 40-point grid from the top down: nine full rows starting at indices 36 down
        // to 4, then the two-button rows {2, 3} and {0, 1}, 11 rows in all.
        for (int first = 36; first >= 4; first -= 4)
            forty.append({first, first + 1, first + 2, first + 3});
        forty.append({2, 3});
        forty.append({0, 1});
        QTest::newRow("40") << 40 << 3948 << forty;
        QTest::newRow("above 40 shows 40") << 64 << 3948 << forty;
        // A short top row for counts that are not a multiple of four.
        QTest::newRow("10") << 10 << 5102
                            << QList<QList<int>>{{8, 9}, {4, 5, 6, 7}, {2, 3}, {0, 1}};
        QTest::newRow("5") << 5 << 5268 << QList<QList<int>>{{4}, {2, 3}, {0, 1}};
        QTest::newRow("3") << 3 << 5432 << QList<QList<int>>{{2}, {0, 1}};
        // One point still takes two rows, the upper one empty.
        QTest::newRow("1") << 1 << 5432 << QList<QList<int>>{{}, {0}};
    }
    void placesRowsFromTheTop() {
        QFETCH(int, count);
        QFETCH(int, top);
        QFETCH(QList<QList<int>>, rows);
        QCOMPARE(PanelTop(count), top);
        QCOMPARE(PanelRows(count), rows.size());
        const std::vector<ButtonSpot> spots = PointButtonSpots(count);
        // There are at least four spots, so the two-by-two block of points 1 to 4 always has a
        // place, even for 1 or 3 points.
        QCOMPARE(int(spots.size()), std::max(PanelButtonCount(count), 4));
        // The columns sit 675 twips apart, and each row below sits 330 twips under the previous
        // one.
        const int lefts[4] = {5670, 6345, 7020, 7695};
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const ButtonSpot s = spots[rows[r][c]];
                QCOMPARE(s.top, top + 330 * r);
                QCOMPARE(s.left, lefts[c]);
            }
    }

    void clampsSelectedPoint_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::newRow("above the count") << 15 << 12 << 12;
        QTest::newRow("at the count") << 12 << 12 << 12;
        QTest::newRow("below the count") << 5 << 12 << 5;
        // With no points, the value is returned unchanged instead of being clamped to 0.
        QTest::newRow("no points keeps a valid point") << 3 << 0 << 3;
    }
    void clampsSelectedPoint() {
        QFETCH(int, selected);
        QFETCH(int, count);
        QFETCH(int, result);
        QCOMPARE(ClampSelectedPoint(selected, count), result);
    }

    // The arrow keys' neighbours, as the grid is drawn: rows of four with the highest on top,
    // points 1 to 4 a two-by-two block beside the logo.
    void gridNeighbours_data() {
        QTest::addColumn<int>("count");
        // GridNeighbour works on zero-based indices and returns -1 for none. The test subtracts 1
        // from the point number and adds 1 to the result, so none compares as 0.
        QTest::addColumn<int>("from"); // point numbers; 0: none
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("to");
        QTest::newRow("up from 7") << 12 << 7 << int(GridStep::Up) << 11;
        QTest::newRow("down from 11") << 12 << 11 << int(GridStep::Down) << 7;
        // Points 3 and 4 fill the two left columns of their row, so the columns under 7 and 8 lead
        // to the logo, not to a point.
        QTest::newRow("down from 7: the logo") << 12 << 7 << int(GridStep::Down) << 0;
        QTest::newRow("down from 5") << 12 << 5 << int(GridStep::Down) << 3;
        QTest::newRow("down from 3") << 12 << 3 << int(GridStep::Down) << 1;
        QTest::newRow("up from 2") << 12 << 2 << int(GridStep::Up) << 4;
        QTest::newRow("right from 2: the logo") << 12 << 2 << int(GridStep::Right) << 0;
        QTest::newRow("left from 4") << 12 << 4 << int(GridStep::Left) << 3;
        QTest::newRow("right from 9") << 12 << 9 << int(GridStep::Right) << 10;
        QTest::newRow("up from the top row") << 12 << 12 << int(GridStep::Up) << 0;
        QTest::newRow("up from 37 on a full panel") << 40 << 37 << int(GridStep::Up) << 0;
        QTest::newRow("down from 38 on a full panel") << 40 << 38 << int(GridStep::Down) << 34;
        QTest::newRow("up from 3 with 4 points") << 4 << 3 << int(GridStep::Up) << 0;
        // A starting point beyond the count has no neighbour in any direction.
        QTest::newRow("a point above the count") << 12 << 13 << int(GridStep::Up) << 0;
    }
    void gridNeighbours() {
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(int, to);
        QCOMPARE(GridNeighbour(count, from - 1, GridStep(step)) + 1, to);
    }

    void framesAndLogoFollowTheButtons() {
        QWidget client;
        client.resize(800, 600);
        PointPanel panel = BuildPointPanel(&client);
        // The return value is the selected point clamped to the count: 15 stays 15 with 16 points
        // and becomes 12 with 12.
        QCOMPARE(LayOutPointPanel(panel, 16, false, 15), 15);
        QCOMPARE(LayOutPointPanel(panel, 12, false, 15), 12);

        for (int i = 0; i < kPanelButtons; ++i)
            QCOMPARE(!panel.CommandWindow[i]->isHidden(), i < 12);
        const int topRow = TopOf(panel.CommandWindow[11]);
        // Twelve points make four rows, so the bottom row sits 3 × 330 twips under the top row.
        QCOMPARE(TopOf(panel.CommandWindow[0]) - topRow, 3 * 330);
        // Compared in pixels: positions are whole pixels on the screen.
        QCOMPARE(panel.Shape2_9->y(), TwipsToPixels(topRow - 20));
        QCOMPARE(panel.Shape2_9->height(), TwipsToPixels(4 * 330));
        QCOMPARE(panel.Shape2_0->y(), TwipsToPixels(topRow - 20 - 160));
        QCOMPARE(panel.Shape2_0->height(), TwipsToPixels(4 * 330 + 320));
        QCOMPARE(TopOf(panel.Image1), TopOf(panel.CommandWindow[2]));
        QVERIFY(!panel.Shape2_0->isHidden() && !panel.Shape2_9->isHidden());
        QVERIFY(!panel.Image1->isHidden());

        // Back to front: outer frame, inner frame, logo, buttons.
        const QObjectList& order = client.children();
        QVERIFY(order.indexOf(panel.Shape2_0) < order.indexOf(panel.Shape2_9));
        QVERIFY(order.indexOf(panel.Shape2_9) < order.indexOf(panel.Image1));
        QVERIFY(order.indexOf(panel.Image1) < order.indexOf(panel.CommandWindow[0]));
    }

    void buttonsFollowSetAllMode() {
        QWidget client;
        PointPanel panel = BuildPointPanel(&client);
        for (bool setAll : {true, false}) {
            // The panel is laid out again in each mode, so the buttons' enabled state is checked
            // in both directions on the same widgets.
            LayOutPointPanel(panel, 8, setAll, 1);
            for (int i = 0; i < 8; ++i)
                QCOMPARE(panel.CommandWindow[i]->isEnabled(), !setAll);
        }
    }

    void namesAndCaptions() {
        QWidget client;
        BuildPointPanel(&client);
        for (int i = 0; i < kPanelButtons; ++i) {
            auto* b = client.findChild<QPushButton*>(QStringLiteral("CommandWindow(%1)").arg(i));
            QVERIFY(b);
            QCOMPARE(b->text(), QString::number(i + 1));
            // Buttons stay hidden until LayOutPointPanel shows the ones the count needs.
            QVERIFY(b->isHidden());
        }
        for (const char* name : {"Shape2(0)", "Shape2(9)", "Image1"})
            QVERIFY(client.findChild<QWidget*>(QString::fromLatin1(name)));
    }
};

QTEST_MAIN(PointPanelTest)
#include "point_panel_test.moc"
