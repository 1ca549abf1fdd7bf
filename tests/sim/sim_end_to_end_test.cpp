// pelmora-sim as a process on a pseudo-terminal, with libmodbus as an independent master.
#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "storage/settings_file.h"
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

using namespace pelmora;
using pelmora::test::SimProcess;

namespace {

// Each test gets a fresh temporary directory, and the simulator is told to put its link to the
// pseudo-terminal inside it.
class SimEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's own writable buffer.
        std::string pattern = ::testing::TempDir() + "pelmora-sim-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        link_ = dir_ + "/ttyANN";
    }
    void TearDown() override {
        // Only the three names the tests create are removed; rmdir succeeds only if nothing else
        // was left in the directory, and its result is ignored.
        for (const char* name : {"/ttyANN", "/state.dat", "/frames.log"})
            unlink((dir_ + name).c_str());
        rmdir(dir_.c_str());
    }

    static bool IsLink(const std::string& path) {
        // lstat instead of stat, so that a link whose target is missing, like one pointing to
        // /nonexistent, still counts as a link.
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    static std::string ReadFile(const std::string& path) {
        // A missing file reads as an empty string, because the stream simply yields nothing.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Opens an RTU master at 19200 8N1 on the link. A failed connect is recorded only as a test
    // failure, and the context is still returned, so callers check only for null.
    modbus_t* Connect(int slave) {
        modbus_t* ctx = modbus_new_rtu(link_.c_str(), 19200, 'N', 8, 1);
        EXPECT_NE(ctx, nullptr);
        if (!ctx)
            return nullptr;
        modbus_set_slave(ctx, slave);
        modbus_set_response_timeout(ctx, 2, 0); // generous on a busy machine
        EXPECT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
        return ctx;
    }

    std::string dir_;
    std::string link_;
};

// Registers as the bytes they carry, high byte first.
Bytes RegisterBytes(const std::uint16_t* regs, int count) {
    // Example: register 0x1234 becomes the bytes 0x12, 0x34.
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(regs[i] >> 8));
        bytes.push_back(static_cast<std::uint8_t>(regs[i] & 0xFF));
    }
    return bytes;
}

// A read response around register data, so that the tool's decoders can take it apart.
Bytes AsReadResponse(const Bytes& data) {
    // Prepends slave 0, the read function and the byte count; 8 registers give a count of 16. No
    // CRC is added.
    Bytes frame = data;
    frame.insert(frame.begin(), {0, kReadHoldingRegisters, static_cast<std::uint8_t>(data.size())});
    return frame;
}

// Appends the CRC before formatting. Each byte takes " %02X", three characters plus the
// terminator, hence the buffer of 4. For example, the result starts "rx 07 03".
std::string HexLine(const char* direction, Bytes frame) {
    frame = WithCrc(frame);
    std::string line = direction;
    char hex[4];
    for (std::uint8_t b : frame) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    return line;
}

} // namespace

// The simulator starts from a state file that was written beforehand. Libmodbus then reads all of
// it back, writes a general block and 15 points, and draws three exceptions. After SIGTERM the
// test checks the saved state file and the frame log.
TEST_F(SimEndToEnd, LibmodbusReadsAndWritesTheSimulator) {
    SettingsModel initial;
    initial.WindowCount = 24;
    initial.GeneralFlags = 0x22;
    initial.AuxFunction = {1, 2, 3};
    initial.AlarmSilenceDelay = 11;
    initial.RingbackSilenceDelay = 12;
    initial.AcknowledgeDelay = 13;
    for (int p = 0; p < kPointCount; ++p) {
        initial.PointConfig[p] = static_cast<std::int16_t>(2 * p);
        initial.PointAuxOutputs[p] = static_cast<std::int16_t>(p % 8);
        initial.PointInputDelay[p] = static_cast<std::int16_t>(p + 3);
    }
    const std::string state = dir_ + "/state.dat";
    const std::string log = dir_ + "/frames.log";
    // The state file must exist before the process starts, so that the simulator serves these
    // values and not its own.
    std::ofstream(state, std::ios::binary)
        << FormatSettingsFile(TakeSettingsFileValues(initial, false));

    SimProcess sim(PELMORA_SIM_PATH, {"--slave", "7", "--link", link_, "--state", state, "--log",
                                      log, "--firmware", "9", "--description", "ABCDEFGHIJKL"});
    // The "ready <link>" line is the signal that the link exists and requests can be sent.
    ASSERT_EQ(sim.FirstLine(), "ready " + link_);
    ASSERT_TRUE(IsLink(link_));
    modbus_t* ctx = Connect(7);
    ASSERT_NE(ctx, nullptr);

    std::uint16_t regs[64];
    SettingsModel seen;
    ASSERT_EQ(modbus_read_registers(ctx, kDeviceInfoFirst, kDeviceInfoRegisters, regs), 8)
        << modbus_strerror(errno);
    DecodeDeviceInfo(seen, AsReadResponse(RegisterBytes(regs, 8)));
    // The twelve-character description comes back with its halves swapped. Firmware 9 shows as
    // 0.9, and the window count 24 comes from the state file.
    EXPECT_EQ(seen.DeviceInfoText, "Hardware Description: GHIJKL ABCDEF\r"
                                   "Firmare Version: 0.9\r"
                                   "Number of Windows : 24");

    ASSERT_EQ(modbus_read_registers(ctx, kGeneralBlockFirst, kGeneralBlockRegisters, regs), 5);
    DecodeGeneralBlock(seen, AsReadResponse(RegisterBytes(regs, 5)));
    for (int first = 0; first < kPointCount; first += kPointsPerRead) {
        ASSERT_EQ(modbus_read_registers(ctx, PointRegister(first), kPointBlockRegisters, regs), 32);
        DecodePointBlock(seen, AsReadResponse(RegisterBytes(regs, 32)), first);
    }
    // The whole register image, decoded by the tool's own decoders, must give back exactly the
    // values that were stored.
    EXPECT_EQ(TakeSettingsFileValues(seen, false), TakeSettingsFileValues(initial, false));

    // Write the general block and 15 points from index 40, then read them back.
    const std::uint16_t general[5] = {0x0041, 0x0300, 0x0100, 0x2122, 0x2300};
    ASSERT_EQ(modbus_write_registers(ctx, kGeneralBlockFirst, 5, general), 5)
        << modbus_strerror(errno);
    std::uint16_t points[30];
    for (int i = 0; i < 15; ++i) {
        // Each point is two registers: the first holds the config in its high byte and the aux
        // outputs in its low byte, and the second holds the input delay. For i=0 that is 0x6005
        // and 200.
        points[2 * i] = static_cast<std::uint16_t>(((0x60 + i) << 8) | 5);
        points[2 * i + 1] = static_cast<std::uint16_t>(200 - i);
    }
    ASSERT_EQ(modbus_write_registers(ctx, PointRegister(40), 30, points), 30);
    ASSERT_EQ(modbus_read_registers(ctx, kGeneralBlockFirst, 5, regs), 5);
    EXPECT_EQ(RegisterBytes(regs, 5), RegisterBytes(general, 5));
    ASSERT_EQ(modbus_read_registers(ctx, PointRegister(40), 30, regs), 30);
    EXPECT_EQ(RegisterBytes(regs, 30), RegisterBytes(points, 30));

    // What a Modbus slave says to requests it cannot serve.
    EXPECT_EQ(modbus_read_registers(ctx, 0x2000, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_write_registers(ctx, kDeviceInfoFirst, 1, general), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_read_input_registers(ctx, 0, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILFUN);

    modbus_close(ctx);
    modbus_free(ctx);
    // A clean SIGTERM exits with 0 and removes the link.
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    EXPECT_FALSE(IsLink(link_));

    // The general registers as bytes are 00 41 03 00 01 00 21 22 23 00. That gives flags 0x41, aux
    // {3,0,1} and delays 0x21, 0x22 and 0x23.
    SettingsModel expected = initial;
    expected.GeneralFlags = 0x41;
    expected.AuxFunction = {3, 0, 1};
    expected.AlarmSilenceDelay = 0x21;
    expected.RingbackSilenceDelay = 0x22;
    expected.AcknowledgeDelay = 0x23;
    for (int i = 0; i < 15; ++i) {
        expected.PointConfig[40 + i] = static_cast<std::int16_t>(0x60 + i);
        expected.PointAuxOutputs[40 + i] = 5;
        expected.PointInputDelay[40 + i] = static_cast<std::int16_t>(200 - i);
    }
    const SettingsFileParse saved = ParseSettingsFile(ReadFile(state));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.values, TakeSettingsFileValues(expected, false));

    std::istringstream lines(ReadFile(log));
    std::vector<std::string> logged;
    for (std::string line; std::getline(lines, line);)
        logged.push_back(line);
    // Ten served requests are the device info, the general block, four point blocks, two writes
    // and two read-backs. Each request logs one rx and one tx line.
    ASSERT_EQ(logged.size(), 2u * 13); // 10 requests served, 3 refused, each with its answer
    EXPECT_EQ(logged[0], HexLine("rx", {7, 3, 0, 0, 0, 8}));
    // The first answer is 16 data bytes for the 8 device-info registers, hence 0x10.
    EXPECT_EQ(logged[1].substr(0, 12), "tx 07 03 10 ");
    // The last exchange is the refused function 4: 0x84 with code 1, logged with its CRC.
    EXPECT_EQ(logged.back(), HexLine("tx", {7, 0x84, 0x01}));
}

// Every bad option ends with status 2, with nothing on standard output and a message prefixed with
// the program's name.
TEST_F(SimEndToEnd, BadOptionsEndWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--slave", "300"},
        {"--description", "THIRTEEN CHAR"},
        {"--settings", "19200,q,8,1"},
        {"--fault-keep", "Nothing"},
        {"--windows"},
        {"-x"},
        {"--", "extra"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        SimProcess sim(PELMORA_SIM_PATH, args);
        EXPECT_EQ(sim.Stop(0), 2);
        EXPECT_EQ(sim.RestOfOutput(), "");
        EXPECT_NE(sim.ErrorText().find("pelmora-sim: "), std::string::npos);
    }
    // Help goes to standard output with status 0 and names the fault options.
    for (const std::string help : {"--help", "-h"}) {
        SimProcess sim(PELMORA_SIM_PATH, {help});
        EXPECT_EQ(sim.Stop(0), 0);
        EXPECT_NE(sim.RestOfOutput().find("--fault-from-try"), std::string::npos);
    }
    SimProcess version(PELMORA_SIM_PATH, {"--version"});
    EXPECT_EQ(version.Stop(0), 0);
    EXPECT_EQ(version.RestOfOutput().rfind("pelmora-sim ", 0), 0u);
}

TEST_F(SimEndToEnd, InterruptRemovesItsLink) {
    // A link left behind by an earlier run is replaced.
    ASSERT_EQ(symlink("/nonexistent", link_.c_str()), 0);
    SimProcess sim(PELMORA_SIM_PATH, {"--link", link_});
    ASSERT_EQ(sim.FirstLine(), "ready " + link_);
    char target[256] = {};
    // readlink does not add a terminator; the zeroed buffer and the size minus one keep one in
    // place.
    ASSERT_GT(readlink(link_.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u);
    EXPECT_EQ(sim.Stop(SIGINT), 0);
    EXPECT_FALSE(IsLink(link_));
}

// A file at the link's place and a damaged state file stop it before it serves, untouched.
TEST_F(SimEndToEnd, RefusesToStartOnOthersFiles) {
    const std::string state = dir_ + "/state.dat";
    // Text that is not a settings file.
    std::ofstream(state) << "12,0,3";
    const struct {
        std::vector<std::string> args;
        std::string file;
        std::string message;
    } cases[] = {
        {{"--link", link_}, link_, "is not a symbolic link"},
        {{"--link", link_, "--state", state}, state, "is not a settings file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Only the link case puts a regular file where the link goes; the unlink at the end of
        // each pass removes it again.
        if (c.file == link_)
            std::ofstream(link_) << "keep me";
        const std::string before = ReadFile(c.file);
        SimProcess refused(PELMORA_SIM_PATH, c.args);
        // Refusal happens before the ready line. The status is 1 (not the 2 of a bad option), and
        // the other file is left byte for byte as it was.
        EXPECT_EQ(refused.FirstLine(), "");
        EXPECT_EQ(refused.Stop(0), 1);
        EXPECT_NE(refused.ErrorText().find(c.message), std::string::npos);
        EXPECT_EQ(ReadFile(c.file), before);
        unlink(link_.c_str());
    }
}

TEST_F(SimEndToEnd, FaultsSeenByLibmodbus) {
    // The exception is injected only for function 16, so the read still succeeds and the write
    // fails with EMBXSFAIL.
    SimProcess sim(PELMORA_SIM_PATH, {"--slave", "3", "--link", link_, "--fault-exception", "4",
                                      "--fault-function", "16"});
    ASSERT_EQ(sim.FirstLine(), "ready " + link_);
    modbus_t* ctx = Connect(3);
    ASSERT_NE(ctx, nullptr);
    std::uint16_t regs[8];
    EXPECT_EQ(modbus_read_registers(ctx, kGeneralBlockFirst, 5, regs), 5);
    EXPECT_EQ(modbus_write_registers(ctx, kGeneralBlockFirst, 5, regs), -1);
    EXPECT_EQ(errno, EMBXSFAIL);
    modbus_close(ctx);
    modbus_free(ctx);
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

// With pacing the answer takes its wire time: request and answer of a 16-point read at
// 9600 baud, 11 bits a character, are 77 characters or 88 ms. Only the lower bound is
// checked; a busy machine can only make it slower.
TEST_F(SimEndToEnd, PacedAnswerTakesItsWireTime) {
    // With even parity a character is 11 bits. The request is 8 bytes and the answer is 3 + 64 + 2
    // = 69, giving 77 characters: 77 × 11 × 1000000 / 9600 = 88229 µs.
    SimProcess sim(PELMORA_SIM_PATH,
                   {"--slave", "2", "--link", link_, "--settings", "9600,e,8,1", "--pace"});
    ASSERT_EQ(sim.FirstLine(), "ready " + link_);
    modbus_t* ctx = Connect(2);
    ASSERT_NE(ctx, nullptr);
    std::uint16_t regs[32];
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(modbus_read_registers(ctx, PointRegister(0), 32, regs), 32);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::microseconds(77 * 11 * 1000000 / 9600));
    modbus_close(ctx);
    modbus_free(ctx);
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

// The halves of a split answer and the stray bytes after it arrive with their gaps. Measured at
// the receiving end, where a busy machine can shorten a gap by delaying a read; the bound is
// well below the configured gap.
TEST_F(SimEndToEnd, SplitAnswerAndStrayBytesOnTheLine) {
    SimProcess sim(PELMORA_SIM_PATH, {"--link", link_, "--fault-split", "--split-gap", "300",
                                      "--fault-stray", "2", "--stray-gap", "200"});
    ASSERT_EQ(sim.FirstLine(), "ready " + link_);
    const int fd = open(link_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios raw{};
    // Raw mode keeps the terminal layer from echoing or translating the binary bytes.
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);

    const Bytes request = WithCrc({0, 3, 0, 0, 0, 8});
    ASSERT_EQ(write(fd, request.data(), request.size()), 8);

    using Clock = std::chrono::steady_clock;
    Bytes received;
    std::vector<Clock::time_point> arrival; // of every byte
    // 23 bytes are the 21-byte answer to an 8-register read (3 + 16 + 2) and the two stray bytes.
    while (received.size() < 23) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1) << "the line went quiet after " << received.size();
        std::uint8_t buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        received.insert(received.end(), buffer, buffer + n);
        // Every byte of one read gets that read's time, so only the gaps between separate reads
        // can show.
        arrival.insert(arrival.end(), static_cast<std::size_t>(n), Clock::now());
    }
    close(fd);
    EXPECT_EQ(sim.Stop(SIGTERM), 0);

    ASSERT_EQ(received.size(), 23u);
    EXPECT_TRUE(FrameCheck(Bytes(received.begin(), received.begin() + 21)));
    EXPECT_EQ(received[21], 0xFF);
    EXPECT_EQ(received[22], 0xFF);
    // The split is expected after the tenth byte. Both gaps are checked against 100 ms, well below
    // the 300 and 200 that were set.
    EXPECT_GE(arrival[10] - arrival[9], std::chrono::milliseconds(100));
    EXPECT_GE(arrival[21] - arrival[20], std::chrono::milliseconds(100));
}
