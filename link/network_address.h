// The text of a network port: "rtu-tcp://HOST:PORT" for RTU frames over a raw TCP connection
// (serial device servers), "modbus-tcp://HOST:PORT" for Modbus TCP (TCP-to-RTU gateways). An
// IPv6 host goes in brackets: "modbus-tcp://[::1]:502". Plain C++, no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// What a network port adds to the first wait of a try unless told otherwise (ms): a gateway
// queues requests and a network has its own delays.
inline constexpr int kDefaultNetworkAllowance = 1000;

enum class NetworkFraming { RtuOverTcp, ModbusTcp };

struct NetworkAddress {
    NetworkFraming Framing = NetworkFraming::ModbusTcp;
    std::string Host; // without brackets
    int Port = 0;     // 1 to 65535
};

// Whether the text names a network port at all (by its scheme, any case); a serial device
// path never does.
bool IsNetworkPortText(std::string_view text);

// The address, or empty with the reason in `error` (when given), such as
// "port must be 1 to 65535 in \"modbus-tcp://host:0\"".
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text,
                                                  std::string* error = nullptr);

// "HOST:PORT", the host in brackets when it holds a colon: for messages.
std::string HostAndPort(const NetworkAddress& address);

} // namespace pelmora
