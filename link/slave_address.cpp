/*
 * Applies the header's address ranges: the two checks are plain range tests, and ManyPanelRefusal
 * picks the refusal text, testing the broadcast and reserved cases before the general range so
 * that each gets its own reason.
 */
#include "link/slave_address.h"

namespace pelmora {

bool ManyPanelAddress(int address) {
    return address > kBroadcastAddress && address <= kHighestPanelAddress;
}

bool SinglePanelAddress(int address) {
    return address >= kBroadcastAddress && address <= kHighestAddress;
}

std::string ManyPanelRefusal(int address) {
    const std::string range =
        std::to_string(kBroadcastAddress + 1) + " to " + std::to_string(kHighestPanelAddress);
    if (address == kBroadcastAddress)
        return "address 0 is the broadcast address: a request to it reaches every panel on the "
               "line and none answers (panels take " +
               range + ")";
    // With 247 and 255 as declared, 250 lands here, while 300 does not and gets the plain range
    // text below.
    if (address > kHighestPanelAddress && address <= kHighestAddress)
        return "address " + std::to_string(address) + " is one Modbus reserves (" +
               std::to_string(kHighestPanelAddress + 1) + " to " + std::to_string(kHighestAddress) +
               "): no panel on a shared line takes it (panels take " + range + ")";
    if (!ManyPanelAddress(address))
        return "the slave address must be " + range;
    return {};
}

} // namespace pelmora
