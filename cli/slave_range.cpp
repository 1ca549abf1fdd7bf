/*
 * Turns a --slaves text into a list of addresses, then judges that list for the many-panel
 * commands. The text is split at commas; each piece is one address or a low-high run, every
 * address lies from 0 to kHighestAddress and appears once, or the whole text is refused.
 */
#include "cli/slave_range.h"

#include "cli/whole_number.h"
#include "link/slave_address.h"

namespace pelmora {

namespace {

std::optional<int> Address(const std::string& text) {
    const std::optional<int> value = WholeNumber(text);
    if (!value || *value < 0 || *value > kHighestAddress)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::vector<int>> ParseSlaveRange(const std::string& text) {
    std::vector<int> addresses;
    std::vector<bool> seen(kHighestAddress + 1, false);
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // At the last piece comma is npos, so the length wraps and substr takes the rest.
        // "1-20,100" gives "1-20", then "100"; an empty piece, as in "1,,2" or a trailing comma,
        // fails Address.
        const std::string piece = text.substr(from, comma - from);
        const std::size_t dash = piece.find('-');
        const std::optional<int> low = Address(piece.substr(0, dash));
        const std::optional<int> high =
            dash == std::string::npos ? low : Address(piece.substr(dash + 1));
        // A reversed run such as "20-1" is refused, and so is "-5", whose empty low half fails
        // Address.
        if (!low || !high || *high < *low)
            return std::nullopt;
        for (int a = *low; a <= *high; ++a) {
            // Repeats across pieces are refused too: "1-5,3" fails at 3.
            if (seen[static_cast<std::size_t>(a)])
                return std::nullopt;
            seen[static_cast<std::size_t>(a)] = true;
            addresses.push_back(a);
        }
        if (comma == std::string::npos)
            return addresses;
        from = comma + 1;
    }
}

std::string SlaveRangeProblem(const std::string& text) {
    const std::optional<std::vector<int>> addresses = ParseSlaveRange(text);
    if (!addresses)
        return "--slaves needs addresses from 1 to " + std::to_string(kHighestPanelAddress) +
               " such as 1-12 or 3,17, not \"" + text + "\"";
    for (const int a : *addresses)
        if (!ManyPanelAddress(a))
            return "--slaves " + text + ": " + ManyPanelRefusal(a);
    return {};
}

std::string DefaultSlaveRange() {
    return std::to_string(kBroadcastAddress + 1) + "-" + std::to_string(kHighestPanelAddress);
}

} // namespace pelmora
