/*
 * Checks which answer frames AnswerProblem accepts for a given request, and the problem text for
 * each it rejects. A read answer must come from the slave asked (any slave when the request went
 * to address 0), pass its CRC, not exceed the maximum length, and carry the byte count and length
 * that the request's quantity calls for. A write answer must echo exactly the start register and
 * quantity. CheckAnswer is checked for the code each verdict kind carries, and VerdictWords for
 * the kinds the answer check never gives.
 */
#include "link/answer_check.h"

#include "tests/support/register_peer.h"

#include <gtest/gtest.h>

using namespace pelmora;
using pelmora::WithCrc;

namespace {

const Bytes kReadGeneral{3, 0x03, 0x11, 0x00, 0x00, 0x05};
// Address 0 reaches every slave, so any answering address is accepted.
const Bytes kReadGeneralAll{0, 0x03, 0x11, 0x00, 0x00, 0x05};
// Requests are given without a CRC; only answers get one, through WithCrc.
const Bytes kWritePoints{3, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 1, 2, 0, 3};

// Five registers take 10 data bytes, so a count or a data length other than 10 shows an answer to
// some other request.
Bytes GeneralAnswer(std::uint8_t address, std::uint8_t count = 10, std::size_t data = 10) {
    Bytes b{address, 0x03, count};
    b.resize(3 + data, 0x21);
    return WithCrc(b);
}

struct Case {
    const char* name;
    Bytes request;
    Bytes rx;
    std::string problem; // empty: accepted
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AnswerCheck : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerCheck, AcceptsOnlyTheAnswerToThisRequest) {
    EXPECT_EQ(AnswerProblem(GetParam().request, GetParam().rx), GetParam().problem);
}

// GeneralAnswer(3) padded with zeros to one byte past the limit, 257 bytes by the expected text.
Bytes Long() {
    Bytes b = GeneralAnswer(3);
    b.resize(kMaxResponseLength + 1, 0);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerCheck,
    ::testing::Values(
        Case{"read", kReadGeneral, GeneralAnswer(3), ""},
        Case{"read_to_address_0_under_own_address", kReadGeneralAll, GeneralAnswer(7), ""},
        Case{"another_slave", kReadGeneral, GeneralAnswer(4), "answer from slave 4"},
        Case{"nothing", kReadGeneral, {}, "no answer"},
        Case{"damaged", kReadGeneral, {3, 3, 10, 1, 2}, "wrong CRC"},
        Case{"longer_than_any_frame", kReadGeneral, Long(), "answer longer than 256 bytes"},
        Case{"exception", kReadGeneral, WithCrc({3, 0x83, 0x04}), "exception 04"},
        Case{"device_information_for_the_general_block", kReadGeneral, GeneralAnswer(3, 16, 16),
             "answer for another request"},
        Case{"byte_count_off", kReadGeneral, GeneralAnswer(3, 8), "answer for another request"},
        Case{"length_off", kReadGeneral, GeneralAnswer(3, 10, 12), "answer for another request"},
        Case{"too_short_to_judge", kReadGeneral, WithCrc({3, 3}), "answer for another request"},
        Case{"write_echo_for_a_read", kReadGeneral, WithCrc({3, 0x10, 0x11, 0, 0, 5}),
             "answer for another request"},
        Case{"write_echo", kWritePoints, WithCrc({3, 0x10, 0x10, 0x00, 0x00, 0x02}), ""},
        Case{"echo_of_another_register", kWritePoints, WithCrc({3, 0x10, 0x11, 0x00, 0x00, 0x05}),
             "answer for another request"},
        Case{"echo_of_another_quantity", kWritePoints, WithCrc({3, 0x10, 0x10, 0x00, 0x00, 0x1E}),
             "answer for another request"},
        Case{"write_to_address_0_echoed_under_own_address",
             Bytes{0, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 1, 2, 0, 3},
             WithCrc({9, 0x10, 0x10, 0x00, 0x00, 0x02}), ""},
        Case{"refused_write", kWritePoints, WithCrc({3, 0x90, 0x04}), "exception 04"},
        Case{"line_echoes_the_request", kWritePoints, WithCrc(kWritePoints),
             "answer for another request"},
        Case{"read_answer_for_a_write", kWritePoints, GeneralAnswer(3),
             "answer for another request"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

// The check's kinds carry what their words show: the exception code, the slave that answered.
TEST(CheckAnswer, KindsCarryTheirCodes) {
    // The exception code is shown as two upper-case hex digits.
    const Verdict refused = CheckAnswer(kReadGeneral, WithCrc({3, 0x83, 0x0B}));
    EXPECT_TRUE(refused.Is(VerdictKind::Exception));
    EXPECT_EQ(refused.Code, 0x0B);
    EXPECT_EQ(VerdictWords(refused), "exception 0B");
    // For a wrong slave, the verdict's Code is the address that answered.
    const Verdict other = CheckAnswer(kReadGeneral, GeneralAnswer(4));
    EXPECT_TRUE(other.Is(VerdictKind::OtherSlave));
    EXPECT_EQ(other.Code, 4);
    EXPECT_TRUE(CheckAnswer(kReadGeneral, GeneralAnswer(3)).Is(VerdictKind::Accepted));
}

// The words of the verdicts that the answer check does not give.
TEST(VerdictWordsTest, OneWordingPerKind) {
    const struct {
        Verdict verdict;
        const char* words;
    } cases[] = {
        {VerdictOf(VerdictKind::Accepted), "accepted"},
        {VerdictOf(VerdictKind::Late), "late answer"},
        {VerdictOf(VerdictKind::CutShort), "cut short"},
        {VerdictOf(VerdictKind::PortClosed), "the port is closed"},
        {Verdict{VerdictKind::PortError, -1, "connection refused"}, "connection refused"},
    };
    // A PortError verdict is worded by its own text alone.
    for (const auto& c : cases)
        EXPECT_EQ(VerdictWords(c.verdict), c.words);
}
