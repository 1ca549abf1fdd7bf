// The address lists of the many-panel commands.
#include "cli/slave_range.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(SlaveRange, ReadsAddressLists) {
    const std::pair<std::string, std::optional<std::vector<int>>> cases[] = {
        {"17", std::vector<int>{17}},
        {"3,17", std::vector<int>{3, 17}},
        {"1-4,9", std::vector<int>{1, 2, 3, 4, 9}},
        {"255-255", std::vector<int>{255}},
        {"0-2", std::vector<int>{0, 1, 2}},
        {"", std::nullopt},
        {"4-1", std::nullopt},   // backwards
        {"1-256", std::nullopt}, // beyond the last address
        {"1-3,2", std::nullopt}, // an address twice
        {"1,", std::nullopt},    // an empty piece
        {"-3", std::nullopt},    // no start
        {"1-2-3", std::nullopt}, // not a range
        {" 1", std::nullopt},    // blanks are no part of a number
        {"0x10", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseSlaveRange(text), expected) << '"' << text << '"';
    EXPECT_EQ(ParseSlaveRange("0-247")->size(), 248u);
}

} // namespace
} // namespace pelmora
