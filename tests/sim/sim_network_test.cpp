// pelmora-sim on TCP: RTU frames as behind a serial device server, Modbus TCP as behind a
// gateway (libmodbus's TCP client as the independent master), a bus of two panels, and the
// connection that drops mid-answer.
#include "link/modbus_crc.h"
#include "sim/annunciator_slave.h"
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

using namespace pelmora;
using pelmora::test::SimProcess;

namespace {

// The simulator listening on a free loopback port; Port() is 0 when it did not start.
class ListeningSim {
public:
    explicit ListeningSim(std::vector<std::string> args)
        : sim_(PELMORA_SIM_PATH, Join({"--listen", "0"}, std::move(args))) {
        const std::string line = sim_.FirstLine();
        const std::string prefix = "ready 127.0.0.1:";
        if (line.rfind(prefix, 0) == 0)
            port_ = std::stoi(line.substr(prefix.size()));
    }
    int Port() const { return port_; }
    SimProcess& Process() { return sim_; }

private:
    static std::vector<std::string> Join(std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    SimProcess sim_;
    int port_ = 0;
};

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the request and collects the answer until `expected` bytes, the end of the connection
// (`closed`), or `quietMs` of silence.
Bytes Exchange(int fd, const Bytes& request, std::size_t expected, bool& closed,
               int quietMs = 2000) {
    closed = false;
    Bytes received;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return received;
    while (received.size() < expected) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quietMs) != 1)
            break;
        std::uint8_t buffer[300];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = true;
            break;
        }
        received.insert(received.end(), buffer, buffer + n);
    }
    return received;
}

Bytes DeviceInfoOf(int slave, int windows) {
    sim::Annunciator panel;
    panel.windows = windows;
    const Bytes image = sim::DeviceInfoImage(panel);
    Bytes answer{static_cast<std::uint8_t>(slave), 3, 16};
    answer.insert(answer.end(), image.begin(), image.end());
    return answer;
}

struct Framed {
    Bytes request;
    Bytes answer;
};

// The device information request to `slave` and its answer, framed for the connection.
Framed Frame(const std::string& framing, int slave, int windows) {
    const Bytes pdu{static_cast<std::uint8_t>(slave), 3, 0, 0, 0, 8};
    const Bytes answer = DeviceInfoOf(slave, windows);
    if (framing == "rtu")
        return {WithCrc(pdu), WithCrc(answer)};
    // The transaction id comes back as sent.
    Framed f{{0xBE, 0xEF, 0, 0, 0, 6}, {0xBE, 0xEF, 0, 0, 0, 19}};
    f.request.insert(f.request.end(), pdu.begin(), pdu.end());
    f.answer.insert(f.answer.end(), answer.begin(), answer.end());
    return f;
}

class SimNetwork : public testing::TestWithParam<std::string> {};

// Both panels of the bus answer under their own address; another address gets nothing.
TEST_P(SimNetwork, ServesTheBusOverTcp) {
    const std::string framing = GetParam();
    ListeningSim sim({"--framing", framing, "--slave", "3,17", "--windows", "40"});
    ASSERT_NE(sim.Port(), 0);
    const int fd = Connect(sim.Port());
    ASSERT_GE(fd, 0);
    bool closed = false;
    for (int slave : {3, 17}) {
        const Framed f = Frame(framing, slave, 40);
        EXPECT_EQ(Exchange(fd, f.request, f.answer.size(), closed), f.answer) << slave;
    }
    const Framed other = Frame(framing, 4, 40);
    EXPECT_TRUE(Exchange(fd, other.request, 1, closed, 300).empty());
    EXPECT_FALSE(closed);
    close(fd);
    EXPECT_EQ(sim.Process().Stop(SIGTERM), 0);
}

// Half the answer, then the end of the connection; the next connection is served in full.
TEST_P(SimNetwork, DropCutsTheAnswer) {
    const std::string framing = GetParam();
    ListeningSim sim({"--framing", framing, "--fault-drop", "--fault-register", "0x1100"});
    ASSERT_NE(sim.Port(), 0);
    const Framed f = Frame(framing, 0, 16);
    int fd = Connect(sim.Port());
    ASSERT_GE(fd, 0);
    bool closed = false;
    EXPECT_EQ(Exchange(fd, f.request, f.answer.size(), closed), f.answer);
    Bytes general = framing == "rtu" ? WithCrc({0, 3, 0x11, 0, 0, 5})
                                     : Bytes{0, 1, 0, 0, 0, 6, 0, 3, 0x11, 0, 0, 5};
    const Bytes cut = Exchange(fd, general, 100, closed);
    EXPECT_TRUE(closed);
    const std::size_t whole = framing == "rtu" ? 15 : 19;
    EXPECT_EQ(cut.size(), whole / 2);
    close(fd);

    fd = Connect(sim.Port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, f.request, f.answer.size(), closed), f.answer);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Framings, SimNetwork, testing::Values("rtu", "mbap"));

// libmodbus's Modbus TCP client reads and writes the two panels, each holding its own settings.
TEST(SimModbusTcp, LibmodbusClientReadsAndWrites) {
    ListeningSim sim({"--framing", "mbap", "--slave", "3,17", "--windows", "40"});
    ASSERT_NE(sim.Port(), 0);
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", sim.Port());
    ASSERT_NE(ctx, nullptr);
    modbus_set_response_timeout(ctx, 2, 0);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);

    std::uint16_t regs[8] = {};
    modbus_set_slave(ctx, 17);
    ASSERT_EQ(modbus_read_registers(ctx, 0, 8, regs), 8) << modbus_strerror(errno);
    EXPECT_EQ(regs[7], ('4' << 8) | '0'); // the window count's two digits
    const std::uint16_t general[5] = {0x0022, 0x0102, 0x0300, 0x0B0C, 0x0D00};
    ASSERT_EQ(modbus_write_registers(ctx, 0x1100, 5, general), 5) << modbus_strerror(errno);
    ASSERT_EQ(modbus_read_registers(ctx, 0x1100, 5, regs), 5);
    EXPECT_EQ(regs[3], 0x0B0C);
    modbus_set_slave(ctx, 3);
    ASSERT_EQ(modbus_read_registers(ctx, 0x1100, 5, regs), 5);
    EXPECT_NE(regs[3], 0x0B0C); // the other panel kept its own

    // An address the panels do not hold gets the exception a panel gives.
    EXPECT_EQ(modbus_read_registers(ctx, 0x2000, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    modbus_close(ctx);
    modbus_free(ctx);
}

} // namespace
