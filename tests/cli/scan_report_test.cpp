// What the scan and the sweep say: durations, the settings tried, what an answer describes.
#include "cli/scan_report.h"

#include "link/modbus_crc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora {
namespace {

TEST(ScanReport, DurationsInWords) {
    const std::pair<long long, const char*> durations[] = {
        {0, "0.0 s"}, {940, "0.9 s"}, {9949, "9.9 s"}, {21328, "21 s"}, {125000, "2 min 5 s"}};
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(DurationText(ms), text) << ms;
}

TEST(ScanReport, SweepsTheDialogsSettingsEachOnce) {
    const std::vector<std::string> all = SweepSettings();
    EXPECT_EQ(all.front(), "19200,e,8,1");
    // 9 baud rates, each with even, none (1 and 2 stop bits) and odd parity.
    EXPECT_EQ(all.size(), 36u);
    for (const char* s : {"300,o,8,1", "9600,n,8,2", "57600,n,8,1", "4800,e,8,1"})
        EXPECT_EQ(std::count(all.begin(), all.end(), s), 1) << s;
    EXPECT_EQ(std::count(all.begin(), all.end(), "9600,e,8,2"), 0);
}

TEST(ScanReport, DescribesThePanelThatAnswered) {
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
TEST(ScanReport, PanelTextIsEscapedOnTheTerminal) {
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
