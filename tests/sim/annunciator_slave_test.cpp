/*
 * Drives the simulated panel, a Slave holding device identity, settings and a FaultPlan, by
 * handing whole Modbus RTU frames with their CRC to HandleRequest. Each test then checks the
 * Reply: the answer frame, where to split it, whether to drop the line, the stray bytes to send
 * and whether a write was taken. Requests are built by hand or with the tool's BuildReadRequest,
 * BuildWriteRequest and EncodePoint, and answers go back through its decoders, so both sides share
 * one register layout. Each case makes a fresh slave, since writes change its settings.
 */
#include "sim/annunciator_slave.h"

#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelmora;
using namespace pelmora::sim;

namespace {

// Removes the two CRC bytes so expected frames can be written without them. A frame shorter than
// two bytes is returned unchanged.
Bytes Body(const Bytes& frame) {
    return frame.size() < 2 ? frame : Bytes(frame.begin(), frame.end() - 2);
}

// Address 1, description ABCDEFGHIJKL, firmware 14, 16 windows, distinct values everywhere.
Slave MakeSlave() {
    Slave s;
    s.device.slave = 1;
    s.device.description = "ABCDEFGHIJKL";
    SettingsModel& m = s.device.settings;
    m.SlaveNo = 1; // so that requests built by the tool's code reach it
    m.GeneralFlags = 0x82;
    m.AuxFunction = {3, 1, 2};
    m.AlarmSilenceDelay = 30;
    m.RingbackSilenceDelay = 40;
    m.AcknowledgeDelay = 50;
    for (int p = 0; p < kPointCount; ++p) {
        // Point p gets config p+100, aux p%8 and delay p+1, so index 63 reads back 163, 7 and 64,
        // and index 15 reads back 115, 7 and 16.
        m.PointConfig[p] = static_cast<std::int16_t>(p + 100);
        m.PointAuxOutputs[p] = static_cast<std::int16_t>(p % 8);
        m.PointInputDelay[p] = static_cast<std::int16_t>(p + 1);
    }
    return s;
}

// Writes five registers from 0x1100 with ten data bytes. WritesLandInTheFieldsTheToolReads shows
// that these set GeneralFlags to 4, AuxFunction to 0, 1, 2 and the three delays to 7, 8 and 9.
const Bytes kGeneralWrite{0x01, 0x10, 0x11, 0x00, 0x00, 0x05, 0x0A, 0x00, 0x04,
                          0x00, 0x01, 0x02, 0x00, 0x07, 0x08, 0x09, 0x00};

} // namespace

TEST(AnnunciatorSlave, AnswersLikeTheDevice) {
    struct Case {
        const char* what;
        Bytes request; // without CRC
        Bytes answer;  // without CRC; empty: no answer
    };
    // Points take two registers each from 0x1000, so index 63 starts at 0x107E, and a read of two
    // from 0x107F runs one past the end. 0x1021 is the second register of index 16, which holds
    // delay 17. Following Modbus, an out-of-range address gives exception 2, a zero quantity or a
    // wrong byte count gives 3 and an unsupported function gives 1, each with the function's top
    // bit set. Address 0 and other addresses get no answer.
    const Case cases[] = {
        {"device info",
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x08},
         {0x01, 0x03, 0x10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', '1', '4',
          '1', '6'}},
        {"part of device info",
         {0x01, 0x03, 0x00, 0x06, 0x00, 0x02},
         {0x01, 0x03, 0x04, '1', '4', '1', '6'}},
        {"general block",
         {0x01, 0x03, 0x11, 0x00, 0x00, 0x05},
         {0x01, 0x03, 0x0A, 0x00, 0x82, 0x03, 0x01, 0x02, 0x00, 0x1E, 0x28, 0x32, 0x00}},
        {"last point", {0x01, 0x03, 0x10, 0x7E, 0x00, 0x02}, {0x01, 0x03, 0x04, 163, 7, 0, 64}},
        {"second register of point 16",
         {0x01, 0x03, 0x10, 0x21, 0x00, 0x01},
         {0x01, 0x03, 0x02, 0, 17}},
        {"general block write echoed", kGeneralWrite, {0x01, 0x10, 0x11, 0x00, 0x00, 0x05}},
        {"past the points", {0x01, 0x03, 0x10, 0x7F, 0x00, 0x02}, {0x01, 0x83, 0x02}},
        {"past the general block", {0x01, 0x03, 0x11, 0x00, 0x00, 0x06}, {0x01, 0x83, 0x02}},
        {"between the areas", {0x01, 0x03, 0x00, 0x08, 0x00, 0x01}, {0x01, 0x83, 0x02}},
        {"no registers", {0x01, 0x03, 0x11, 0x00, 0x00, 0x00}, {0x01, 0x83, 0x03}},
        {"device info is read only",
         {0x01, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x41, 0x41},
         {0x01, 0x90, 0x02}},
        {"byte count not twice the quantity",
         {0x01, 0x10, 0x11, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00},
         {0x01, 0x90, 0x03}},
        {"read input registers", {0x01, 0x04, 0x00, 0x00, 0x00, 0x01}, {0x01, 0x84, 0x01}},
        {"write single register", {0x01, 0x06, 0x11, 0x00, 0x00, 0x01}, {0x01, 0x86, 0x01}},
        {"another address", {0x02, 0x03, 0x00, 0x00, 0x00, 0x08}, {}},
        {"broadcast address", {0x00, 0x03, 0x00, 0x00, 0x00, 0x08}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slave s = MakeSlave();
        // A normal answer must carry a valid CRC, come in one piece and bring no stray bytes.
        const Reply reply = HandleRequest(s, WithCrc(c.request));
        if (c.answer.empty()) {
            EXPECT_TRUE(reply.answer.empty());
            continue;
        }
        EXPECT_TRUE(FrameCheck(reply.answer));
        EXPECT_EQ(Body(reply.answer), c.answer);
        EXPECT_EQ(reply.splitAt, 0u);
        EXPECT_TRUE(reply.stray.empty());
    }
}

TEST(AnnunciatorSlave, IgnoresDamagedFrames) {
    Slave s = MakeSlave();
    Bytes frame = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x08});
    // Flipping one bit of the start register breaks the CRC. That frame, a single byte and an
    // empty buffer all go unanswered.
    frame[3] ^= 0x01;
    EXPECT_TRUE(HandleRequest(s, frame).answer.empty());
    EXPECT_TRUE(HandleRequest(s, {0x01}).answer.empty());
    EXPECT_TRUE(HandleRequest(s, {}).answer.empty());
}

TEST(AnnunciatorSlave, WritesLandInTheFieldsTheToolReads) {
    Slave s = MakeSlave();
    Reply reply = HandleRequest(s, WithCrc(kGeneralWrite));
    EXPECT_TRUE(reply.writeAccepted);
    const SettingsModel& m = s.device.settings;
    EXPECT_EQ(m.GeneralFlags, 4);
    EXPECT_EQ(m.AuxFunction, (std::array<std::int16_t, 3>{0, 1, 2}));
    EXPECT_EQ(m.AlarmSilenceDelay, 7);
    EXPECT_EQ(m.RingbackSilenceDelay, 8);
    EXPECT_EQ(m.AcknowledgeDelay, 9);

    // Two points from index 15, built the way the tool builds them.
    Bytes data = EncodePoint(0x21, 5, 200);
    const Bytes second = EncodePoint(0x40, 0, 1);
    data.insert(data.end(), second.begin(), second.end());
    reply =
        HandleRequest(s, WithCrc(BuildWriteRequest(s.device.settings, PointRegister(15), data)));
    // The echo gives start 0x101E, which is 0x1000 plus two registers for each of the 15 points
    // before it, and quantity 4, two registers for each of the two points written.
    EXPECT_EQ(Body(reply.answer), (Bytes{0x01, 0x10, 0x10, 0x1E, 0x00, 0x04}));
    EXPECT_EQ(m.PointConfig[15], 0x21);
    EXPECT_EQ(m.PointAuxOutputs[15], 5);
    EXPECT_EQ(m.PointInputDelay[15], 200);
    EXPECT_EQ(m.PointConfig[16], 0x40);
    EXPECT_EQ(m.PointInputDelay[16], 1);
    // Indexes 14 and 17 keep the values MakeSlave gave them, so the write reached only the two
    // points addressed.
    EXPECT_EQ(m.PointConfig[14], 114);
    EXPECT_EQ(m.PointConfig[17], 117);

    // A single register: the first half of point 63 only.
    HandleRequest(s, WithCrc({0x01, 0x10, 0x10, 0x7E, 0x00, 0x01, 0x02, 0x11, 0x03}));
    EXPECT_EQ(m.PointConfig[63], 0x11);
    EXPECT_EQ(m.PointAuxOutputs[63], 3);
    // The delay lives in the point's second register, which this one-register write does not
    // reach, so it keeps 64.
    EXPECT_EQ(m.PointInputDelay[63], 64);

    // Reading back through the tool's decoders gives the same record.
    SettingsModel readBack;
    DecodeGeneralBlock(readBack, HandleRequest(s, WithCrc({1, 3, 0x11, 0, 0, 5})).answer);
    // Reads the points back in blocks of 16 starting at indexes 0, 16, 32 and 48, which covers all
    // 64 points.
    for (int first = 0; first < kPointCount; first += 16) {
        const Bytes request = BuildReadRequest(m, PointRegister(first), kPointBlockRegisters);
        DecodePointBlock(readBack, HandleRequest(s, WithCrc(request)).answer, first);
    }
    EXPECT_EQ(readBack.GeneralFlags, m.GeneralFlags);
    EXPECT_EQ(readBack.AcknowledgeDelay, m.AcknowledgeDelay);
    EXPECT_EQ(readBack.PointConfig, m.PointConfig);
    EXPECT_EQ(readBack.PointAuxOutputs, m.PointAuxOutputs);
    EXPECT_EQ(readBack.PointInputDelay, m.PointInputDelay);

    // A write of the same values is still a write; reads and refused writes are not.
    EXPECT_TRUE(HandleRequest(s, WithCrc(kGeneralWrite)).writeAccepted);
    EXPECT_FALSE(HandleRequest(s, WithCrc({1, 3, 0x11, 0, 0, 5})).writeAccepted);
    EXPECT_FALSE(HandleRequest(s, WithCrc({1, 0x10, 0, 0, 0, 1, 2, 0x41, 0x41})).writeAccepted);
}

TEST(AnnunciatorSlave, Faults) {
    const Bytes readInfo = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x08});
    const Bytes readGeneral = WithCrc({0x01, 0x03, 0x11, 0x00, 0x00, 0x05});
    const Bytes writeGeneral = WithCrc(kGeneralWrite);
    // Normal is the fault-free answer and None is no answer. BadCrc is the normal body with a
    // broken CRC, and Exception4 is an exception with code 4. Split and Drop are the normal answer
    // split in half, and Drop also hangs up. Stray is the normal answer plus stray bytes.
    enum Expect { Normal, None, BadCrc, Exception4, Split, Drop, Stray };
    struct Step {
        Bytes request;
        Expect expect;
    };
    struct Case {
        const char* what;
        FaultPlan faults;
        std::vector<Step> steps;
        std::int16_t generalFlagsAfter; // 0x82 unless the general write took effect
    };
    // onlyRegister and onlyFunction limit a fault to requests with that start register or function
    // code; the other fields choose the fault itself.
    FaultPlan silent, badCrc, exception, fromTry, split, drop, stray, keep, onlyGeneral, onlyWrites;
    silent.silent = true;
    badCrc.badCrc = true;
    exception.exceptionCode = 4;
    // The same request must arrive three times before it is answered.
    fromTry.answerFromTry = 3;
    split.split = true;
    drop.drop = true;
    drop.onlyRegister = 0x1100;
    stray.strayBytes = 3;
    keep.keepField = "GeneralFlags";
    onlyGeneral.silent = true;
    onlyGeneral.onlyRegister = 0x1100;
    onlyWrites.exceptionCode = 4;
    onlyWrites.onlyFunction = 16;
    // A silent or exception fault leaves the settings as they were, but a bad CRC still applies
    // the write, so generalFlagsAfter is 4 only in that case.
    const Case cases[] = {
        {"silent, and a write is not taken",
         silent,
         {{readInfo, None}, {writeGeneral, None}},
         0x82},
        {"bad check, the write is taken", badCrc, {{readInfo, BadCrc}, {writeGeneral, BadCrc}}, 4},
        {"exception instead of the write",
         exception,
         {{readInfo, Exception4}, {writeGeneral, Exception4}},
         0x82},
        {"answer from the third try",
         fromTry,
         {{readInfo, None},
          {readInfo, None},
          {readInfo, Normal},
          {readInfo, None},    // counting starts again after an answer
          {readGeneral, None}, // another request starts its own count
          {readInfo, None},
          {readInfo, None},
          {readInfo, Normal}},
         0x82},
        {"split", split, {{readInfo, Split}}, 0x82},
        {"hang up mid-answer", drop, {{readInfo, Normal}, {readGeneral, Drop}}, 0x82},
        {"stray bytes", stray, {{readInfo, Stray}}, 0x82},
        {"write echoed, one field kept", keep, {{writeGeneral, Normal}}, 0x82},
        {"faults for one register only",
         onlyGeneral,
         {{readInfo, Normal}, {readGeneral, None}, {writeGeneral, None}},
         0x82},
        {"faults for one function only",
         onlyWrites,
         {{readInfo, Normal}, {readGeneral, Normal}, {writeGeneral, Exception4}},
         0x82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slave s = MakeSlave();
        s.faults = c.faults;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            // Expected answers come from a copy of the slave with its faults cleared, taken before
            // each step so that it reflects the writes made so far.
            Slave plain = s;
            plain.faults = {};
            const Bytes normal = HandleRequest(plain, step.request).answer;
            const Reply reply = HandleRequest(s, step.request);
            // dropAt must be set for Drop steps and for no other step.
            EXPECT_EQ(reply.dropAt, step.expect == Drop);
            switch (step.expect) {
            case None:
                EXPECT_TRUE(reply.answer.empty());
                break;
            case Normal:
                EXPECT_EQ(reply.answer, normal);
                break;
            case BadCrc:
                EXPECT_FALSE(FrameCheck(reply.answer));
                EXPECT_EQ(Body(reply.answer), Body(normal));
                break;
            case Exception4:
                EXPECT_EQ(reply.answer,
                          WithCrc({0x01, static_cast<std::uint8_t>(step.request[1] | 0x80), 0x04}));
                break;
            case Split:
            case Drop:
                EXPECT_EQ(reply.answer, normal);
                // The split falls at half the answer length, rounded down.
                EXPECT_EQ(reply.splitAt, normal.size() / 2);
                break;
            case Stray:
                EXPECT_EQ(reply.answer, normal);
                EXPECT_EQ(reply.stray, (Bytes{0xFF, 0xFF, 0xFF}));
                break;
            }
        }
        EXPECT_EQ(s.device.settings.GeneralFlags, c.generalFlagsAfter);
    }
}

// Answers that a panel which took the request would never give, each still a sound frame.
TEST(AnnunciatorSlave, LineFaultsAndAlteredAnswers) {
    const Bytes readGeneral = WithCrc({0x01, 0x03, 0x11, 0x00, 0x00, 0x05});
    const Bytes writeGeneral = WithCrc(kGeneralWrite);
    struct Case {
        const char* what;
        FaultPlan faults;
        Bytes request;
        std::size_t changedAt; // the one byte before the CRC that differs; 0: see below
    };
    FaultPlan address, count, reg;
    address.alter = "address";
    count.alter = "byte-count";
    reg.alter = "register";
    const Case cases[] = {
        {"another slave", address, readGeneral, 0},
        {"byte count", count, readGeneral, 2},
        {"echoed register", reg, writeGeneral, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slave s = MakeSlave();
        // The normal answer is taken before the fault plan is set, and then the same request is
        // answered again, this time altered.
        const Bytes normal = HandleRequest(s, c.request).answer;
        s.faults = c.faults;
        const Bytes altered = HandleRequest(s, c.request).answer;
        ASSERT_EQ(altered.size(), normal.size());
        EXPECT_TRUE(FrameCheck(altered));
        // Exactly one byte before the CRC differs, the one at changedAt, and FrameCheck shows the
        // CRC was recomputed to match. That byte is the address at 0, the byte count at 2, or the
        // low byte of the echoed start register at 3.
        for (std::size_t i = 0; i + 2 < altered.size(); ++i)
            EXPECT_EQ(altered[i] != normal[i], i == c.changedAt) << i;
    }

    Slave s = MakeSlave();
    s.faults.echo = true;
    // With echo set, the request itself comes back as the answer and the settings stay as they
    // were.
    EXPECT_EQ(HandleRequest(s, writeGeneral).answer, writeGeneral);
    EXPECT_EQ(s.device.settings.GeneralFlags, 0x82); // no panel took it
    s.faults = {};
    s.faults.stream = true;
    EXPECT_TRUE(HandleRequest(s, readGeneral).answer.empty());
}

TEST(AnnunciatorSlave, KeptFieldLeavesTheOthersWritten) {
    Slave s = MakeSlave();
    // The kept field stays at its old value while the rest of the write lands. AuxFunction(1)
    // holds 1 both before and after the write, so the array reads 0, 1, 2 either way.
    s.faults.keepField = "AuxFunction(1)";
    EXPECT_TRUE(HandleRequest(s, WithCrc(kGeneralWrite)).writeAccepted);
    EXPECT_EQ(s.device.settings.AuxFunction, (std::array<std::int16_t, 3>{0, 1, 2}));
    s = MakeSlave();
    s.faults.keepField = "PointInputDelay(15)";
    const Bytes data = EncodePoint(0x21, 5, 200);
    HandleRequest(s, WithCrc(BuildWriteRequest(s.device.settings, PointRegister(15), data)));
    EXPECT_EQ(s.device.settings.PointConfig[15], 0x21);
    // The point's config takes the written 0x21, while the kept delay stays at MakeSlave's 16.
    EXPECT_EQ(s.device.settings.PointInputDelay[15], 16);
}

TEST(AnnunciatorSlave, RequestLengthFromItsFirstBytes) {
    struct Case {
        Bytes received;
        std::size_t length;
    };
    // A result of 0 means the length is not known yet or not known at all. A function 3 request is
    // 8 bytes once address and function are in. A write needs the byte count at index 6 and is 7
    // header bytes plus that count plus 2 CRC bytes, so 0x0A gives 19 and 0x3C gives 69. Function
    // 4 gives 0.
    const Case cases[] = {
        {{}, 0},
        {{0x01}, 0},
        {{0x01, 0x03}, 8},
        {{0x01, 0x10, 0x11, 0x00, 0x00, 0x05}, 0},
        {{0x01, 0x10, 0x11, 0x00, 0x00, 0x05, 0x0A}, 19},
        {{0x01, 0x10, 0x10, 0x00, 0x00, 0x1E, 0x3C, 0x00}, 69},
        {{0x01, 0x04, 0x00, 0x00}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.received));
        EXPECT_EQ(ExpectedRequestLength(c.received), c.length);
    }
}

TEST(AnnunciatorSlave, FieldNames) {
    SettingsModel m;
    // A name is the exact field name, with an index in parentheses for arrays. An index out of
    // range, an empty, negative or unclosed index, WindowCount and a name in another case all give
    // null.
    const struct {
        const char* name;
        std::int16_t* field;
    } cases[] = {
        {"GeneralFlags", &m.GeneralFlags},
        {"AcknowledgeDelay", &m.AcknowledgeDelay},
        {"AuxFunction(2)", &m.AuxFunction[2]},
        {"PointConfig(0)", &m.PointConfig[0]},
        {"PointAuxOutputs(40)", &m.PointAuxOutputs[40]},
        {"PointInputDelay(63)", &m.PointInputDelay[63]},
        {"AuxFunction(3)", nullptr},
        {"PointInputDelay(64)", nullptr},
        {"PointConfig()", nullptr},
        {"PointConfig(-1)", nullptr},
        {"PointConfig(1", nullptr},
        {"WindowCount", nullptr},
        {"generalflags", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldByName(m, c.name), c.field);
    }
}

TEST(SimOptions, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Slave addresses run from 0 to 255 and may form a comma list with no repeats and no empty
    // item. The description holds at most 12 characters, and line settings need baud, parity and
    // stop bits while the data bits may be left empty. --fault-late takes a number or a low-high
    // range, and --pace and --version take no value. -- ends the options, and anything after it is
    // refused. --listen takes a port, host:port or a bracketed IPv6 host, with ports up to 65535,
    // and cannot be combined with --link or --line-check.
    const Case cases[] = {
        {{}, true},
        {{"--slave", "255", "--windows", "40", "--firmware", "9", "--description", "ABC"}, true},
        {{"--slave=7", "--settings=9600,N,,2", "--pace"}, true},
        {{"--fault-keep", "PointConfig(12)", "--fault-register", "0x1100", "--fault-function",
          "16"},
         true},
        {{"--fault-split", "--split-gap", "100", "--fault-stray", "2", "--stray-gap", "30"}, true},
        {{"--fault-silent", "--fault-bad-crc", "--fault-exception", "4", "--fault-from-try", "2"},
         true},
        {{"--fault-late", "80-130", "--fault-alter", "byte-count", "--fault-echo",
          "--fault-stream"},
         true},
        {{"--fault-late", "22"}, true},
        {{"--fault-late", "130-80"}, false},
        {{"--fault-late", "-5"}, false},
        {{"--fault-alter", "function"}, false},
        {{"--bogus"}, false},
        {{"extra"}, false},
        {{"--slave"}, false},
        {{"--slave", "256"}, false},
        {{"--slave", "-1"}, false},
        {{"--slave", "1x"}, false},
        {{"--windows", "100"}, false},
        {{"--firmware", ""}, false},
        {{"--description", "ABCDEFGHIJKLM"}, false},
        {{"--settings", "19200,x,8,1"}, false},
        {{"--settings", "19200,e,8"}, false},
        {{"--settings", "fast,e,8,1"}, false},
        {{"--fault-keep", "WindowCount"}, false},
        {{"--fault-exception", "0"}, false},
        {{"--fault-from-try", "0"}, false},
        {{"--pace=1"}, false},
        {{"--link", ""}, false},
        {{"--slave", "1", "--"}, true},
        {{"--", "--slave", "1"}, false},
        {{"--slave", "3,17", "--line-check", "--fault-drop"}, true},
        {{"--slave", "3,3"}, false},
        {{"--slave", "3,"}, false},
        {{"--listen", "5020", "--framing", "mbap"}, true},
        {{"--listen", "0.0.0.0:0", "--framing=rtu"}, true},
        {{"--listen", "[::1]:5020"}, true},
        {{"--listen", ":5020"}, false},
        {{"--listen", "127.0.0.1:65536"}, false},
        {{"--framing", "ascii"}, false},
        {{"--listen", "5020", "--link", "/tmp/x"}, false},
        {{"--listen", "5020", "--line-check"}, false},
        {{"-h"}, true},
        {{"--version"}, true},
        {{"--version=2"}, false},
        {{"-x"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        SimOptions o;
        std::string error;
        EXPECT_EQ(ParseSimOptions(c.args, o, error), c.ok);
        // error is set exactly when parsing fails.
        EXPECT_EQ(error.empty(), c.ok);
    }

    SimOptions o;
    std::string error;
    // 4352 is 0x1100 in decimal, so --fault-register takes decimal as well as the 0x form. An
    // empty data-bits field gives 8, and parity is stored in lower case.
    ASSERT_TRUE(ParseSimOptions(
        {"--slave=7", "--windows", "24", "--fault-register", "4352", "--settings", "9600,N,,2"}, o,
        error));
    EXPECT_EQ(o.slave.device.slave, 7);
    EXPECT_EQ(o.slave.device.windows, 24);
    EXPECT_TRUE(o.windowsGiven);
    EXPECT_EQ(o.slave.faults.onlyRegister, 0x1100);
    EXPECT_EQ(o.line.Baud, 9600);
    EXPECT_EQ(o.line.Parity, 'n');
    EXPECT_EQ(o.line.DataBits, 8);
    EXPECT_EQ(o.line.StopBits, 2);

    ASSERT_TRUE(ParseSimOptions({"--slave", "3,17,0", "--listen", "[::1]:502"}, o, error));
    // The first address in the list becomes the slave's own address.
    EXPECT_EQ(o.addresses, (std::vector<int>{3, 17, 0}));
    EXPECT_EQ(o.slave.device.slave, 3);
    EXPECT_EQ(o.listenHost, "::1");
    EXPECT_EQ(o.listenPort, 502);
    ASSERT_TRUE(ParseSimOptions({"--listen", "502"}, o, error));
    EXPECT_EQ(o.listenHost, "127.0.0.1"); // loopback unless told otherwise
    EXPECT_EQ(o.framing, Framing::Rtu);

    // Each parse starts afresh: nothing of the one before carries over.
    ASSERT_TRUE(ParseSimOptions({"-h"}, o, error));
    EXPECT_TRUE(o.help);
    EXPECT_FALSE(o.version);
    ASSERT_TRUE(ParseSimOptions({"--version"}, o, error));
    EXPECT_FALSE(o.help);
    EXPECT_TRUE(o.version);
    // After the fresh start the address is 0, the list holds only 0, and the listen port is -1
    // because --listen was not given.
    EXPECT_EQ(o.slave.device.slave, 0);
    EXPECT_EQ(o.addresses, std::vector<int>{0});
    EXPECT_EQ(o.listenPort, -1);
}

TEST(SimOptions, LineTiming) {
    struct Case {
        std::string settings;
        double charMs;
        double requestSilenceMs;
        double splitGapMs;
    };
    // Character time is bits per character over kilobaud: a start bit, the data bits, a parity bit
    // unless the parity is n, and the stop bits. So 9600,e,8,1 is 11 bits and 11/9.6 ms. Request
    // silence is 3.5 characters, but at 57600 it is the fixed 1.75 ms that Modbus RTU uses above
    // 19200 baud.
    const Case cases[] = {
        {"9600,n,8,1", 10.0 / 9.6, 3.5 * 10.0 / 9.6, 50},
        {"9600,e,8,1", 11.0 / 9.6, 3.5 * 11.0 / 9.6, 50},
        {"9600,n,8,2", 11.0 / 9.6, 3.5 * 11.0 / 9.6, 50},
        {"19200,e,8,1", 11.0 / 19.2, 3.5 * 11.0 / 19.2, 50},
        {"57600,e,8,1", 11.0 / 57.6, 1.75, 18},
        {"1200,n,7,1", 9.0 / 1.2, 3.5 * 9.0 / 1.2, 110},
        {"4800,o,8,1", 11.0 / 4.8, 3.5 * 11.0 / 4.8, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        SimOptions o;
        ASSERT_TRUE(ParseLineSettings(c.settings, o.line));
        EXPECT_DOUBLE_EQ(CharWireMs(o.line), c.charMs);
        EXPECT_DOUBLE_EQ(RequestSilenceMs(o.line), c.requestSilenceMs);
        EXPECT_DOUBLE_EQ(SplitGapMs(o), c.splitGapMs);
    }
}
