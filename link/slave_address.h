// The slave addresses of a Modbus line, the one home of their rule: the broadcast address, the
// addresses a panel on a shared line takes, and which commands may use which. Plain C++, no Qt.
#pragma once

#include <string>

namespace pelmora {

// A request to it reaches every panel on the line, and none answers it. A panel alone on its
// line may be set to it: then it is that panel's address, point to point, as the window's
// default address is.
inline constexpr int kBroadcastAddress = 0;
// The highest address a panel on a shared line takes; Modbus reserves 248 to 255.
inline constexpr int kHighestPanelAddress = 247;
// The highest a request can carry: its address is one byte.
inline constexpr int kHighestAddress = 255;

// Whether a command to many panels (an address range, a site row, the bus scan) may ask it:
// 1 to 247. A request to the broadcast address would reach every panel on the line at once, and
// no panel takes a reserved address.
bool ManyPanelAddress(int address);

// Whether one read or write may use it: 0 to 255, as the window's address box takes them. At 0
// it is for a panel alone on its line, and every panel on a shared line takes a write to it.
bool SinglePanelAddress(int address);

// Said before a write to the broadcast address.
inline constexpr const char* kBroadcastWriteWarning =
    "warning: address 0 is the broadcast address: every panel on the line will take this write "
    "(it is meant for a panel alone on its line)";

// Why a many-panel command refuses the address, such as "address 0 is the broadcast address: a
// request to it reaches every panel on the line and none answers"; empty when it may ask it.
std::string ManyPanelRefusal(int address);

} // namespace pelmora
