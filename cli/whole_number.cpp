/*
 * Parses the whole text as a decimal int; empty text, leftover characters or overflow give
 * nothing.
 */
#include "cli/whole_number.h"

#include <charconv>

namespace pelmora {

std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace pelmora
