// The scan's address lists, its time estimate and what it makes of an answer.
#include "cli/bus_scan.h"

#include "link/modbus_crc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora {
namespace {

TEST(BusScan, ReadsAddressLists) {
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

TEST(BusScan, EstimatesFromTheWaitsOfOneTry) {
    const ScanEstimate e = EstimateScan(248, 86, 240);
    EXPECT_EQ(e.typicalMs, 248 * 86);
    EXPECT_EQ(e.boundMs, 248 * 240);
    const std::pair<long long, const char*> durations[] = {
        {0, "0.0 s"}, {940, "0.9 s"}, {9949, "9.9 s"}, {21328, "21 s"}, {125000, "2 min 5 s"}};
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(DurationText(ms), text) << ms;
}

TEST(BusScan, SweepsTheDialogsSettingsEachOnce) {
    const std::vector<std::string> all = SweepSettings();
    EXPECT_EQ(all.front(), "19200,e,8,1");
    // 9 baud rates, each with even, none (1 and 2 stop bits) and odd parity.
    EXPECT_EQ(all.size(), 36u);
    for (const char* s : {"300,o,8,1", "9600,n,8,2", "57600,n,8,1", "4800,e,8,1"})
        EXPECT_EQ(std::count(all.begin(), all.end(), s), 1) << s;
    EXPECT_EQ(std::count(all.begin(), all.end(), "9600,e,8,2"), 0);
}

TEST(BusScan, DescribesThePanelThatAnswered) {
    Bytes answer{17, 3, 16};
    for (char c : std::string("ABCDEFGHIJKL1440"))
        answer.push_back(static_cast<std::uint8_t>(c));
    const FoundPanel p = PanelOfAnswer(17, WithCrc(answer));
    EXPECT_EQ(p.slave, 17);
    EXPECT_EQ(p.description, "GHIJKL ABCDEF");
    EXPECT_EQ(p.firmware, "1.4");
    EXPECT_EQ(p.windows, 40);
    EXPECT_EQ(FormatScanText({p}), "Address  Description    Firmware  Windows\n"
                                   "17       GHIJKL ABCDEF  1.4       40\n");
}

// A description that clears the screen and forges a line reaches the terminal as plain text.
TEST(BusScan, PanelTextIsEscapedOnTheTerminal) {
    Bytes answer{17, 3, 16};
    for (char c : std::string("\x1B[2JAB"
                              "\nC\\\x9B"
                              "EF1440"))
        answer.push_back(static_cast<std::uint8_t>(c));
    const FoundPanel p = PanelOfAnswer(17, WithCrc(answer));
    EXPECT_EQ(FormatScanText({p}), "Address  Description    Firmware  Windows\n"
                                   "17       \\x0AC\\\\\\x9BEF \\x1B[2JAB 1.4       40\n");
    EXPECT_EQ(TerminalText("plain text"), "plain text");
}

} // namespace
} // namespace pelmora
