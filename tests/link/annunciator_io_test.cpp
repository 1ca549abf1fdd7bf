/*
 * Drives the read and write procedures against a simulated register peer and checks what they
 * send, what they leave in the model and which hooks they call in which order. The Procedures
 * fixture wires a DeviceLink and ProcedureHooks to lambdas that answer each request from the peer
 * at once and log every hook call as a word in events. The peer's fault callback receives each
 * frame's index and bytes and either returns an answer to use in place of the normal one or
 * nullopt for the normal answer. WriteLeftText and FailureWords are checked without a peer, on
 * hand-built LinkOutcome values.
 */
#include "link/annunciator_io.h"

#include "link/modbus_crc.h"
#include "link/outcome_words.h"
#include "tests/support/register_peer.h"
#include "ui/window_procedures.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace pelmora;
using Peer = test::RegisterPeer;
using pelmora::WithCrc;
using test::Word;

namespace {

// Every member starts fresh for each test, so frames, events and the peer's registers never carry
// over between tests.
class Procedures : public ::testing::Test {
protected:
    SettingsModel m;
    Peer peer;
    // The answer to the last request sent; the link's receive callback returns it by reference, so
    // each send replaces what the next receive sees.
    Bytes rx;
    std::vector<std::string> events;
    std::string linkState;
    // portOpen is what the procedures see now; portOpens is what the toggle hook sets it to, so a
    // test can make an attempt to open the port fail.
    bool portOpen = true;
    bool portOpens = true;
    bool setAll = false;
    bool aborted = false;

    // The send callback answers at once and stores the answer for the receive callback. The
    // request gets its CRC here, so the peer records and answers whole frames such as the six read
    // frames below.
    DeviceLink link{
        [this](const Bytes& request) { rx = peer.Answer(WithCrc(request)); },
        [this]() -> const Bytes& { return rx; },
        [this] { events.push_back("traces"); },
        [this](const std::string& word) { linkState = word; },
        [this] { return aborted; },
        {}, // the port has no words of its own here
    };
    // Each hook adds a word to events, so a test can check the order in which a procedure locks,
    // reports, commits and unlocks.
    ProcedureHooks ui{
        [this] { return portOpen; },
        [this] {
            events.push_back("toggle");
            portOpen = portOpens;
        },
        [this] { events.push_back("lock"); },
        [this] { events.push_back("unlock"); },
        [this](const std::string& text, StatusColour c) {
            // Red statuses get their own prefix, so the failure messages are told apart from
            // progress messages.
            events.push_back((c == StatusColour::Red ? "red:" : "status:") + text);
        },
        [this] { events.push_back("gating"); },
        [this] { events.push_back("commit"); },
        [this] { events.push_back("show"); },
        [this] { return setAll; },
        {}, // the file commands' hooks: the procedures never call them
        {},
    };

    // Tests that leave the count alone write 12 points, one chunk of 24 registers.
    void SetUp() override { m.WindowCount = 12; }

    // Element 1 of each recorded request is its start register, the element after the function
    // code.
    std::vector<int> FirstRegisters() const {
        std::vector<int> out;
        for (const auto& r : peer.Requests())
            out.push_back(r[1]);
        return out;
    }
};

struct ReadCase {
    const char* windows;
    std::vector<int> firstRegisters;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.windows << " windows";
}

class ReadBlocks : public Procedures, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadBlocks, FollowTheWindowCountJustDecoded) {
    peer.SetDeviceInfo("ABCDEFGHIJKL", "14", GetParam().windows);
    for (int p = 0; p < kPointCount; ++p)
        peer.SetPoint(p, static_cast<std::uint8_t>(p + 1), 2, 3);
    ReadSettingsCommand(m, link, ui);

    EXPECT_EQ(FirstRegisters(), GetParam().firstRegisters);
    EXPECT_TRUE(m.SettingsRead);
    // The read fetches two blocks before the points, device information and general settings, then
    // 16 points per block; with 3 requests that is 16 points, with 4 it is 32.
    const int pointsRead = 16 * (static_cast<int>(GetParam().firstRegisters.size()) - 2);
    for (int p = 0; p < kPointCount; ++p)
        EXPECT_EQ(m.PointConfig[p], p < pointsRead ? p + 1 : 0) << p;
    // Read order: commit and traces come first, the status goes out after the lock, and the show
    // hook runs only after the unlock and the OK status.
    EXPECT_EQ(events, (std::vector<std::string>{"commit", "traces", "lock",
                                                "status:Reading Settings, Please Wait......",
                                                "gating", "unlock", "status:Reading OK", "show"}));
}

// After device information (0x0000) and general settings (0x1100), one point block of 0x20
// registers per 16 windows, rounded up, with at least one block: "00" and "16" read one block,
// "17" reads two, "49" reads four.
INSTANTIATE_TEST_SUITE_P(
    WindowCounts, ReadBlocks,
    ::testing::Values(ReadCase{"00", {0x0000, 0x1100, 0x1000}},
                      ReadCase{"16", {0x0000, 0x1100, 0x1000}},
                      ReadCase{"17", {0x0000, 0x1100, 0x1000, 0x1020}},
                      ReadCase{"32", {0x0000, 0x1100, 0x1000, 0x1020}},
                      ReadCase{"33", {0x0000, 0x1100, 0x1000, 0x1020, 0x1040}},
                      ReadCase{"48", {0x0000, 0x1100, 0x1000, 0x1020, 0x1040}},
                      ReadCase{"49", {0x0000, 0x1100, 0x1000, 0x1020, 0x1040, 0x1060}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        return std::string("Windows") + info.param.windows;
    });

struct ChunkCase {
    int windows;
    std::vector<std::array<int, 3>> requests; // after the general block
};

void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.windows << " windows";
}

class WriteChunks : public Procedures, public ::testing::WithParamInterface<ChunkCase> {};

// Points get config p+1, aux 5 and delay 200-p, so every register written shows which point it
// came from.
TEST_P(WriteChunks, CoverEveryWindowInRequestsOfAtMostFifteenPoints) {
    m.WindowCount = static_cast<std::int16_t>(GetParam().windows);
    for (int p = 0; p < kPointCount; ++p) {
        m.PointConfig[p] = static_cast<std::int16_t>(p + 1);
        m.PointAuxOutputs[p] = 5;
        m.PointInputDelay[p] = static_cast<std::int16_t>(200 - p);
    }
    WriteSettingsCommand(m, link, ui);

    // The general block always goes first: function 16, five registers at 0x1100.
    std::vector<std::array<int, 3>> expected{{0x10, 0x1100, 5}};
    expected.insert(expected.end(), GetParam().requests.begin(), GetParam().requests.end());
    EXPECT_EQ(peer.Requests(), expected);
    for (const Bytes& f : peer.frames)
        EXPECT_EQ(f.size(), 9u + 2u * Word(f, 4)) << "byte count follows the quantity";
    for (int p = 0; p < kPointCount; ++p) {
        const bool written = p < GetParam().windows;
        // Each point takes two registers: config in the high byte and aux outputs in the low byte
        // of the first, the input delay in the second. Point 3 here gives (4 << 8) | 5 and 197.
        EXPECT_EQ(peer.regs[0x1000 + 2 * p], written ? (p + 1) << 8 | 5 : 0) << p;
        EXPECT_EQ(peer.regs[0x1000 + 2 * p + 1], written ? 200 - p : 0) << p;
    }
    EXPECT_EQ(linkState, "Write ok");
    // Write order differs from read: the status goes out before the lock, and the procedure does
    // not call the show hook.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "commit", "traces", "status:Writing Settings, Please Wait......", "lock",
                          "unlock", "status:Writing to Annunciator OK"}));
}

// Chunks hold at most 15 points, 30 registers, each starting 30 registers after the last: 31
// windows give 15, 15 and 1 point at 0x1000, 0x101E and 0x103C. The 70-window case ends at 0x1078
// + 8, so 64 points in all.
INSTANTIATE_TEST_SUITE_P(
    WindowCounts, WriteChunks,
    // No windows: the general block alone, never a request for zero registers.
    ::testing::Values(ChunkCase{0, {}}, ChunkCase{12, {{0x10, 0x1000, 24}}},
                      ChunkCase{15, {{0x10, 0x1000, 30}}},
                      ChunkCase{16, {{0x10, 0x1000, 30}, {0x10, 0x101E, 2}}},
                      ChunkCase{31, {{0x10, 0x1000, 30}, {0x10, 0x101E, 30}, {0x10, 0x103C, 2}}},
                      ChunkCase{40, {{0x10, 0x1000, 30}, {0x10, 0x101E, 30}, {0x10, 0x103C, 20}}},
                      // A count beyond the point arrays never reads past them.
                      ChunkCase{70,
                                {{0x10, 0x1000, 30},
                                 {0x10, 0x101E, 30},
                                 {0x10, 0x103C, 30},
                                 {0x10, 0x105A, 30},
                                 {0x10, 0x1078, 8}}}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) {
        return "Windows" + std::to_string(info.param.windows);
    });

// Answers that fail a read try: no answer, a damaged frame, a Modbus exception and a frame
// shorter than the block, the last two with a correct CRC.
class BadReadAnswer : public Procedures, public ::testing::WithParamInterface<Bytes> {};

// Every frame gets the same bad answer, so the device-information request is tried six times and
// nothing later is sent.
TEST_P(BadReadAnswer, SixTriesThenReadingError) {
    const SettingsModel before = m;
    peer.fault = [](std::size_t, const Bytes&) { return std::optional<Bytes>(GetParam()); };
    ReadSettingsCommand(m, link, ui);

    // Each try is the same read of eight registers at 0x0000 sent to address 0, the model's slave
    // number at that point.
    EXPECT_EQ(peer.frames, std::vector<Bytes>(6, Bytes{0, 3, 0, 0, 0, 8, 0x45, 0xDD}));
    // A failed read must leave every model field as it was, SettingsRead included.
    EXPECT_EQ(m, before);
    EXPECT_EQ(events, (std::vector<std::string>{"commit", "traces", "lock",
                                                "status:Reading Settings, Please Wait......",
                                                "unlock", "red:Reading Error"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, BadReadAnswer,
                         ::testing::Values(Bytes{}, Bytes{0, 3, 16, 'A', 'B', 'C', 0x12, 0x34},
                                           WithCrc({0, 0x83, 2}),
                                           WithCrc({0, 3, 16, '0', '0', '4', '0'})));

// Frames 0, 2, 4 and so on go unanswered, so each request succeeds on its second try; the peer's
// 40 windows take three point blocks.
TEST_F(Procedures, ReadSucceedsWhenEveryRequestNeedsTwoTries) {
    peer.fault = [](std::size_t n, const Bytes&) {
        return n % 2 == 0 ? std::optional<Bytes>(Bytes{}) : std::nullopt;
    };
    ReadSettingsCommand(m, link, ui);

    EXPECT_TRUE(m.SettingsRead);
    EXPECT_EQ(FirstRegisters(), (std::vector<int>{0, 0, 0x1100, 0x1100, 0x1000, 0x1000, 0x1020,
                                                  0x1020, 0x1040, 0x1040}));
}

// The fault sets the slave number to n + 1 while frame n is sent, so frame k shows address k only
// if every retry builds its frame from the model anew.
TEST_F(Procedures, EachTryTakesTheAddressOfItsMoment) {
    peer.fault = [this](std::size_t n, const Bytes&) {
        m.SlaveNo = static_cast<std::int16_t>(n + 1);
        return n < 2 ? std::optional<Bytes>(Bytes{}) : std::nullopt;
    };
    ReadSettingsCommand(m, link, ui);

    ASSERT_GE(peer.frames.size(), 4u);
    EXPECT_EQ(peer.frames[0][0], 0);
    EXPECT_EQ(peer.frames[1][0], 1);
    EXPECT_EQ(peer.frames[2][0], 2);
    EXPECT_EQ(peer.frames[3][0], 3);
}

// Frame 0 answers the device-information read; the six general-block tries all go unanswered. The
// 0x00FF put at 0x1100 must never reach GeneralFlags, while the decoded device information stays
// in the model.
TEST_F(Procedures, FailureInTheGeneralBlockKeepsTheDeviceInformation) {
    peer.regs[0x1100] = 0x00FF;
    peer.fault = [](std::size_t n, const Bytes&) {
        return n >= 1 ? std::optional<Bytes>(Bytes{}) : std::nullopt;
    };
    ReadSettingsCommand(m, link, ui);

    EXPECT_EQ(peer.frames.size(), 7u);
    EXPECT_FALSE(m.SettingsRead);
    EXPECT_EQ(m.WindowCount, 40);
    EXPECT_EQ(m.FirmwareCode, 14);
    EXPECT_EQ(m.DeviceInfoText,
              "Hardware Description: GHIJKL ABCDEF\rFirmare Version: 1.4\rNumber of Windows : 40");
    EXPECT_EQ(m.GeneralFlags, 0);
    EXPECT_EQ(events.back(), "red:Reading Error");
}

// With settings already read, ReadFromAnnunciator sends nothing and calls only the unlock hook.
TEST_F(Procedures, ReadWithSettingsAlreadyReadOnlyUnlocks) {
    m.SettingsRead = true;
    ReadFromAnnunciator(m, link, ui);
    EXPECT_TRUE(peer.frames.empty());
    EXPECT_EQ(events, std::vector<std::string>{"unlock"});
}

// The port starts closed and the toggle fails to open it: the read reports its error after the
// unlock, the write before it, and the write sets the link state to "write fail".
TEST_F(Procedures, ClosedPortIsOpenedFirstAndAFailedOpenEndsQuietly) {
    portOpen = false;
    portOpens = false;
    ReadSettingsCommand(m, link, ui);
    EXPECT_EQ(events, (std::vector<std::string>{"commit", "traces", "toggle", "unlock",
                                                "red:Reading Error"}));

    events.clear();
    WriteSettingsCommand(m, link, ui);
    EXPECT_EQ(events, (std::vector<std::string>{"commit", "traces", "toggle",
                                                "red:Writing to Annunciator Error", "unlock"}));
    EXPECT_EQ(linkState, "write fail");
    EXPECT_TRUE(peer.frames.empty());

    // portOpen is still false, so the next write toggles again, and this time the port opens.
    events.clear();
    portOpens = true;
    WriteSettingsCommand(m, link, ui);
    EXPECT_EQ(events.back(), "status:Writing to Annunciator OK");
}

// Only writes to 0x1000, the first point chunk, are refused.
TEST_F(Procedures, WriteRefusedSixTimesFailsAtOnce) {
    // An exception answer has a correct CRC but does not echo function 16.
    peer.fault = [](std::size_t, const Bytes& f) {
        return f[1] == 0x10 && Word(f, 2) == 0x1000 ? std::optional<Bytes>(WithCrc({0, 0x90, 2}))
                                                    : std::nullopt;
    };
    m.WindowCount = 40;
    WriteSettingsCommand(m, link, ui);

    // The general block plus six tries of the first chunk; the two chunks left for 40 windows are
    // never sent.
    EXPECT_EQ(peer.frames.size(), 1u + 6u);
    EXPECT_EQ(linkState, "write fail");
    EXPECT_EQ(events.back(), "unlock");
    EXPECT_EQ(events[events.size() - 2], "red:Writing to Annunciator Error");
}

// With set-all on, each live point is written with the Current values: config 0x45 and aux 6 make
// 0x4506. After the write, the model's point arrays hold those values for points 0-15 only; point
// 16 onward keeps its own values.
TEST_F(Procedures, SetAllWritesTheCurrentValuesAndThenCopiesThem) {
    setAll = true;
    m.WindowCount = 16;
    m.CurrentPointConfig = 0x45;
    m.CurrentAuxOutputs = 6;
    m.CurrentInputDelay = 20;
    m.PointConfig.fill(7);
    WriteSettingsCommand(m, link, ui);

    for (int p = 0; p < kPointCount; ++p) {
        const bool live = p < 16;
        EXPECT_EQ(peer.regs[0x1000 + 2 * p], live ? 0x4506 : 0) << p;
        EXPECT_EQ(peer.regs[0x1000 + 2 * p + 1], live ? 20 : 0) << p;
        EXPECT_EQ(m.PointConfig[p], live ? 0x45 : 7) << p;
        EXPECT_EQ(m.PointAuxOutputs[p], live ? 6 : 0) << p;
        EXPECT_EQ(m.PointInputDelay[p], live ? 20 : 0) << p;
    }
}

// The first chunk (points 0-14) reaches the peer, but the second fails six times. The model must
// still equal its copy from before, so the Current values are copied into the point arrays only
// after every chunk is confirmed.
TEST_F(Procedures, FailingSecondChunkLeavesTheModelUnchanged) {
    setAll = true;
    m.WindowCount = 40;
    m.CurrentPointConfig = 0x45;
    const SettingsModel before = m;
    peer.fault = [](std::size_t, const Bytes& f) {
        return Word(f, 2) == 0x101E ? std::optional<Bytes>(Bytes{}) : std::nullopt;
    };
    WriteSettingsCommand(m, link, ui);

    EXPECT_EQ(m, before);
    // Aux outputs were left at 0, so the first chunk wrote 0x45 << 8 | 0.
    EXPECT_EQ(peer.regs[0x1000 + 2 * 14], 0x4500);
    EXPECT_EQ(peer.regs[0x1000 + 2 * 15], 0);
    EXPECT_EQ(FirstRegisters(),
              (std::vector<int>{0x1100, 0x1000, 0x101E, 0x101E, 0x101E, 0x101E, 0x101E, 0x101E}));
    EXPECT_EQ(events[events.size() - 2], "red:Writing to Annunciator Error");
}

// The fault aborts the link on the first frame and gives no answer; the read then stops without
// the retries the other failures get.
TEST_F(Procedures, AnAbortedLinkEndsTheProcedureWithItsFailure) {
    peer.fault = [this](std::size_t, const Bytes&) {
        aborted = true;
        return std::optional<Bytes>(Bytes{});
    };
    ReadSettingsCommand(m, link, ui);
    EXPECT_EQ(peer.frames.size(), 1u);
    EXPECT_EQ(events.back(), "red:Reading Error");

    // The abort flag stays set, so the write sends not even the general block and still sets
    // "write fail".
    peer.frames.clear();
    WriteSettingsCommand(m, link, ui);
    EXPECT_TRUE(peer.frames.empty());
    EXPECT_EQ(linkState, "write fail");
}

} // namespace

namespace {

// A failed write, given by the start register of the request that failed; 0 means success.
struct WriteLeftCase {
    const char* name;
    int windows;
    std::uint16_t failedAt; // 0: the write succeeded
    int exception;          // -1: no answer
    std::string text;
};

class WriteLeft : public ::testing::TestWithParam<WriteLeftCase> {};

// The failed register picks the block: 0x1100 is the general block, then each 0x1E registers from
// 0x1000 is the next 15 points. An exception code says "refused", no answer says "not confirmed".
// Only a refused general block means nothing was written. An unanswered one may still have reached
// the panel, and that holds even with no windows.
const WriteLeftCase kWriteLeftCases[] = {
    {"Succeeded", 40, 0, -1, ""},
    {"GeneralRefused", 40, 0x1100, 4,
     "general settings refused, points 1-40 not sent: nothing was written"},
    {"FirstPointsRefused", 40, 0x1000, 4,
     "general settings written, points 1-15 refused, points 16-40 not sent: the panel now holds "
     "a mix; write again or restore from a backup"},
    {"LastPointsUnanswered", 40, 0x103C, -1,
     "general settings written, points 1-30 written, points 31-40 not confirmed: the panel now "
     "holds a mix; write again or restore from a backup"},
    {"OnePointLeft", 16, 0x101E, 2,
     "general settings written, points 1-15 written, point 16 refused: the panel now holds a mix; "
     "write again or restore from a backup"},
    {"NoWindowsGeneralUnanswered", 0, 0x1100, -1,
     "general settings not confirmed: the panel may now hold a mix; write again or restore from "
     "a backup"},
};

} // namespace

// What a failed write left on the panel, block by block, in the order they are sent.
TEST_P(WriteLeft, SaysWhichBlocksWereWritten) {
    const WriteLeftCase& c = GetParam();
    LinkOutcome out;
    out.Ok = c.failedAt == 0;
    if (!out.Ok) {
        // Only the start register varies; the rest is a two-register write to slave 1, and only
        // the register is read to name the block.
        out.FailedRequest = {1,
                             0x10,
                             static_cast<std::uint8_t>(c.failedAt >> 8),
                             static_cast<std::uint8_t>(c.failedAt & 0xFF),
                             0,
                             2,
                             4};
        out.ExceptionCode = c.exception;
        // The case's exception number is kept as ExceptionCode; the verdict always carries code 4.
        out.Result = c.exception >= 0 ? VerdictOf(VerdictKind::Exception, 4)
                                      : VerdictOf(VerdictKind::NoAnswer);
        out.Reason = VerdictWords(out.Result);
    }
    EXPECT_EQ(WriteLeftText(out, c.windows), c.text);
}

INSTANTIATE_TEST_SUITE_P(Blocks, WriteLeft, ::testing::ValuesIn(kWriteLeftCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The words both programs give for a failed read or write: why, and which request.
struct FailureCase {
    const char* name;
    LinkOutcome outcome;
    const char* words;
};

// Builds a failed outcome whose Reason is the verdict's own words, as the link would set it.
LinkOutcome Failed(Bytes request, const Verdict& verdict, int exception = -1,
                   std::string portReason = {}) {
    LinkOutcome out;
    out.FailedRequest = std::move(request);
    out.Result = verdict;
    out.Reason = VerdictWords(verdict);
    out.ExceptionCode = exception;
    out.PortReason = std::move(portReason);
    return out;
}

class FailureWordsTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureWordsTable, SayWhyAndWhere) {
    EXPECT_EQ(FailureWords(GetParam().outcome), GetParam().words);
}

LinkOutcome PortClosed() {
    LinkOutcome out;
    out.PortClosed = true;
    return out;
}

LinkOutcome Succeeded() {
    LinkOutcome out;
    out.Ok = true;
    return out;
}

// The function code gives "read" (3) or "write" (0x10), and request bytes 2-3 give the register. A
// port reason takes the place of the verdict's words in the parentheses. A closed port names no
// request, and success gives no words.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailureWordsTable,
    ::testing::Values(
        FailureCase{"NoAnswer", Failed({1, 3, 0x10, 0x00, 0, 8}, VerdictOf(VerdictKind::NoAnswer)),
                    "the panel did not answer to read register 0x1000"},
        FailureCase{"WrongCrc", Failed({1, 3, 0x11, 0x00, 0, 5}, VerdictOf(VerdictKind::WrongCrc)),
                    "the panel's answers were damaged (wrong CRC) to read register 0x1100"},
        FailureCase{
            "Refused",
            Failed({1, 0x10, 0x11, 0x00, 0, 5, 10}, VerdictOf(VerdictKind::Exception, 2), 2),
            "the panel refused the request (exception code 2) to write register 0x1100"},
        FailureCase{"OtherSlave",
                    Failed({1, 3, 0x10, 0x00, 0, 8}, VerdictOf(VerdictKind::OtherSlave, 5)),
                    "the panel's answer was not accepted (answer from slave 5) to read register "
                    "0x1000"},
        FailureCase{"ConnectionLost",
                    Failed({1, 3, 0x10, 0x00, 0, 8}, VerdictOf(VerdictKind::NoAnswer), -1,
                           "connection refused"),
                    "the panel did not answer (connection refused) to read register 0x1000"},
        FailureCase{"PortClosed", PortClosed(), "the port could not be opened"},
        FailureCase{"Success", Succeeded(), ""}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
