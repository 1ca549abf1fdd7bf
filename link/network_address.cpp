/*
 * Parses the text of a network port into its framing, host and port, tells such text from a serial
 * device path, and formats an address back into HOST:PORT for messages. ParseNetworkAddress takes
 * the scheme first, then splits host from port and checks each, reporting the first failure
 * through Fail, which fills the optional error text and returns empty.
 */
#include "link/network_address.h"

#include <algorithm>
#include <cctype>

namespace pelmora {

namespace {

constexpr std::string_view kRtuScheme = "rtu-tcp://";
constexpr std::string_view kModbusScheme = "modbus-tcp://";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return std::tolower(static_cast<unsigned char>(t)) == p;
           });
}

std::optional<NetworkAddress> Fail(std::string* error, const std::string& why,
                                   std::string_view text) {
    if (error)
        *error = why + " in \"" + std::string(text) + "\"";
    return std::nullopt;
}

} // namespace

bool IsNetworkPortText(std::string_view text) {
    return StartsWithNoCase(text, kRtuScheme) || StartsWithNoCase(text, kModbusScheme);
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string* error) {
    NetworkAddress address;
    std::string_view rest;
    if (StartsWithNoCase(text, kRtuScheme)) {
        address.Framing = NetworkFraming::RtuOverTcp;
        rest = text.substr(kRtuScheme.size());
    } else if (StartsWithNoCase(text, kModbusScheme)) {
        address.Framing = NetworkFraming::ModbusTcp;
        rest = text.substr(kModbusScheme.size());
    } else {
        return Fail(error, "expected rtu-tcp://HOST:PORT or modbus-tcp://HOST:PORT", text);
    }

    std::string_view host;
    std::string_view port;
    // A bracketed host runs to the first ], and the port must follow right after a colon:
    // "[::1]:502" gives host "::1" and port "502".
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return Fail(error, "missing ] after the IPv6 address", text);
        host = rest.substr(1, close - 1);
        if (close + 1 >= rest.size() || rest[close + 1] != ':')
            return Fail(error, "missing :PORT", text);
        port = rest.substr(close + 2);
    } else {
        // Without brackets the last colon splits; any colon left in the host means an unbracketed
        // IPv6 address, so "::1:502" fails.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            return Fail(error, "missing :PORT", text);
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos)
            return Fail(error, "an IPv6 address goes in brackets", text);
    }
    if (host.empty())
        return Fail(error, "missing host", text);
    if (host.find_first_of(" /[]@") != std::string_view::npos)
        return Fail(error, "not a host name", text);
    // At most five digits keeps stoi within int, so the range check after it sees the true value:
    // "0" and "65536" pass here and fail there.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return Fail(error, "port must be 1 to 65535", text);
    address.Port = std::stoi(std::string(port));
    if (address.Port < 1 || address.Port > 65535)
        return Fail(error, "port must be 1 to 65535", text);
    address.Host = std::string(host);
    return address;
}

std::string HostAndPort(const NetworkAddress& address) {
    // A colon marks an IPv6 host, which goes in brackets so the port stays readable: "::1" with
    // 502 gives "[::1]:502".
    const bool v6 = address.Host.find(':') != std::string::npos;
    return (v6 ? "[" + address.Host + "]" : address.Host) + ":" + std::to_string(address.Port);
}

} // namespace pelmora
