#include "link/network_address.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelmora;

namespace {

struct AddressCase {
    const char* name;
    std::string text;
    bool ok;
    NetworkFraming framing;
    std::string host;
    int port;
    std::string error; // a part of the reason when not ok
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NetworkAddressTest, Parses) {
    const AddressCase& c = GetParam();
    std::string error;
    const std::optional<NetworkAddress> a = ParseNetworkAddress(c.text, &error);
    ASSERT_EQ(a.has_value(), c.ok) << error;
    // The framing, host and port of failing rows are never compared.
    if (!c.ok) {
        // A row names only a part of the reason; the message must also quote the text entered.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(a->Framing, c.framing);
    EXPECT_EQ(a->Host, c.host);
    EXPECT_EQ(a->Port, c.port);
}

constexpr auto kRtu = NetworkFraming::RtuOverTcp;
constexpr auto kTcp = NetworkFraming::ModbusTcp;

INSTANTIATE_TEST_SUITE_P(
    Texts, NetworkAddressTest,
    ::testing::Values(
        AddressCase{"rtu", "rtu-tcp://10.0.0.7:4001", true, kRtu, "10.0.0.7", 4001, ""},
        AddressCase{"modbus_name", "modbus-tcp://gw.local:502", true, kTcp, "gw.local", 502, ""},
        AddressCase{"scheme_any_case", "MODBUS-TCP://h:1", true, kTcp, "h", 1, ""},
        AddressCase{"highest_port", "rtu-tcp://h:65535", true, kRtu, "h", 65535, ""},
        AddressCase{"ipv6", "modbus-tcp://[::1]:5020", true, kTcp, "::1", 5020, ""},
        AddressCase{"port_zero", "rtu-tcp://h:0", false, kRtu, "", 0, "1 to 65535"},
        AddressCase{"port_too_high", "rtu-tcp://h:65536", false, kRtu, "", 0, "1 to 65535"},
        AddressCase{"port_not_a_number", "rtu-tcp://h:50x", false, kRtu, "", 0, "1 to 65535"},
        AddressCase{"port_signed", "rtu-tcp://h:+502", false, kRtu, "", 0, "1 to 65535"},
        AddressCase{"no_port", "modbus-tcp://gw", false, kTcp, "", 0, "missing :PORT"},
        AddressCase{"empty_port", "modbus-tcp://gw:", false, kTcp, "", 0, "1 to 65535"},
        AddressCase{"no_host", "modbus-tcp://:502", false, kTcp, "", 0, "missing host"},
        AddressCase{"path_after", "modbus-tcp://gw/x:502", false, kTcp, "", 0, "host"},
        AddressCase{"bare_ipv6", "modbus-tcp://::1:502", false, kTcp, "", 0, "brackets"},
        AddressCase{"open_bracket", "modbus-tcp://[::1:502", false, kTcp, "", 0, "]"},
        AddressCase{"other_scheme", "udp://h:502", false, kTcp, "", 0, "HOST:PORT"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(NetworkAddress, OnlyTheSchemesNameNetworkPorts) {
    EXPECT_TRUE(IsNetworkPortText("Rtu-Tcp://h:1"));
    // The scheme alone marks a text as a network port, even with nothing after it.
    EXPECT_TRUE(IsNetworkPortText("modbus-tcp://"));
    EXPECT_FALSE(IsNetworkPortText("/dev/ttyUSB0"));
    EXPECT_FALSE(IsNetworkPortText("COM1"));
    // An IPv6 host gets its brackets back so the colon before the port is not read as part of the
    // address.
    EXPECT_EQ(HostAndPort({kTcp, "::1", 502}), "[::1]:502");
    EXPECT_EQ(HostAndPort({kRtu, "gw", 4001}), "gw:4001");
}

} // namespace
