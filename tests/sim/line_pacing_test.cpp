// The timing of the simulator's line on virtual time: when each answer byte is due, the gaps
// of a split answer, a hang-up, late holds and a line that never falls silent.
#include "sim/fault_plan.h"
#include "sim/line_pacing.h"

#include <gtest/gtest.h>

#include <set>

namespace pelmora::sim {
namespace {

const Clock::time_point kStart{};

Clock::time_point At(double ms) {
    return kStart + Ms(ms);
}

Reply ReplyOf(Bytes answer, std::size_t splitAt, bool drop, Bytes stray) {
    Reply reply;
    reply.answer = std::move(answer);
    reply.splitAt = splitAt;
    reply.dropAt = drop;
    reply.stray = std::move(stray);
    return reply;
}

TEST(LinePacing, AnswerPieces) {
    const Bytes answer{1, 2, 3, 4, 5, 6};
    const Bytes stray{0xFF, 0xFF};
    const struct {
        const char* name;
        Reply reply;
        std::vector<Bytes> pieces;
        std::vector<double> gaps;
        bool hangUp;
    } cases[] = {
        {"whole", ReplyOf(answer, 0, false, {}), {answer}, {0}, false},
        {"whole and stray", ReplyOf(answer, 0, false, stray), {answer, stray}, {0, 7}, false},
        {"split",
         ReplyOf(answer, 2, false, stray),
         {{1, 2}, {3, 4, 5, 6}, stray},
         {0, 30, 7},
         false},
        {"dropped", ReplyOf(answer, 3, true, stray), {{1, 2, 3}}, {0}, true},
    };
    for (const auto& c : cases) {
        const std::vector<AnswerPiece> pieces = AnswerPieces(c.reply, 30, 7);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].bytes, c.pieces[i]) << c.name << " " << i;
            EXPECT_EQ(pieces[i].gapMs, c.gaps[i]) << c.name << " " << i;
            EXPECT_EQ(pieces[i].hangUpAfter, c.hangUp && i + 1 == pieces.size()) << c.name;
        }
    }
}

// One byte per character time after the start; the gap before the second half counts from
// the moment the first half really left.
TEST(LinePacing, BytesLeaveAtTheirTimes) {
    AnswerPacer pacer(2);
    pacer.Queue(At(10), {{{1, 2}, 0, false}, {{3, 4}, 20, false}});
    EXPECT_EQ(pacer.NextDue(), At(12));
    EXPECT_TRUE(pacer.Take(At(11.9)).bytes.empty());
    EXPECT_EQ(pacer.Take(At(12)).bytes, Bytes{1});
    EXPECT_EQ(pacer.Take(At(14)).bytes, Bytes{2});
    EXPECT_EQ(pacer.NextDue(), At(36));
    pacer.Sent(At(19)); // 3 ms later than the gap allows for: the rest moves with it
    EXPECT_EQ(pacer.NextDue(), At(39));
    const AnswerPacer::Due rest = pacer.Take(At(100));
    EXPECT_EQ(rest.bytes, (Bytes{3, 4}));
    EXPECT_FALSE(rest.hangUp);
    EXPECT_TRUE(pacer.Empty());
}

TEST(LinePacing, WithoutPacingAllIsDueAtOnce) {
    AnswerPacer pacer(0);
    pacer.Queue(At(5), {{{1, 2, 3}, 0, false}});
    EXPECT_EQ(pacer.Take(At(5)).bytes, (Bytes{1, 2, 3}));
}

TEST(LinePacing, NothingFollowsAHangUp) {
    AnswerPacer pacer(1);
    pacer.Queue(At(0), {{{1, 2}, 0, true}});
    pacer.Queue(At(50), {{{9}, 0, false}});
    const AnswerPacer::Due due = pacer.Take(At(100));
    EXPECT_EQ(due.bytes, (Bytes{1, 2}));
    EXPECT_TRUE(due.hangUp);
    EXPECT_TRUE(pacer.Empty());
}

TEST(LinePacing, ARequestArrivesAfterItsWireTime) {
    EXPECT_EQ(Arrival(At(3), 0.5, 8), At(7));
    EXPECT_EQ(Arrival(At(3), 0, 8), At(3));
}

// One byte per character time, counting up; a reader that comes late gets what is due at
// most 4096 at a time, and the line does not make up for the rest.
TEST(LinePacing, EndlessBytes) {
    EndlessBytes line(1);
    EXPECT_FALSE(line.On());
    line.Start(At(0));
    EXPECT_EQ(line.Take(At(2.5)), (Bytes{0, 1, 2}));
    EXPECT_EQ(line.Next(), At(3));
    EXPECT_EQ(line.Take(At(10000)).size(), 4096u);
    EXPECT_EQ(line.Next(), At(10000));
    line.Stop();
    EXPECT_FALSE(line.On());
}

TEST(LinePacing, LateHoldsVaryWithinTheirRange) {
    FaultPlan plan;
    LateHolds none;
    EXPECT_EQ(none.NextMs(plan), 0);
    plan.lateMinMs = 40;
    plan.lateMaxMs = 60;
    LateHolds a, b;
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        const int ms = a.NextMs(plan);
        EXPECT_GE(ms, 40);
        EXPECT_LE(ms, 60);
        EXPECT_EQ(b.NextMs(plan), ms); // the same in every run
        seen.insert(ms);
    }
    EXPECT_GT(seen.size(), 1u);
}

} // namespace
} // namespace pelmora::sim
