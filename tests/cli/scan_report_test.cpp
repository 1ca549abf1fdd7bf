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

// The --timeout that lets read reach a late panel: read's first wait and the margin of the scan's
// own second ask, in tens of ms; none when read's usual wait reaches it.
TEST(ScanReport, TimeoutThatReachesALatePanel) {
    struct Case {
        long long answerMs;
        int firstWait, usual;
        std::optional<int> timeout;
    };
    const Case cases[] = {
        {127, 74, 0, 120},         // 19200 baud: 127 + 63 - 74 = 116
        {47, 74, 0, std::nullopt}, // within the first wait with its margin
        {60, 74, 0, 20},           // 60 + 30 - 74 = 16, in tens
        {1300, 74, 1000, 1880},    // over a network, beyond the usual 1000 ms
        {600, 74, 1000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeoutToReach(c.answerMs, c.firstWait, c.usual), c.timeout) << c.answerMs;

    FoundPanel p;
    p.slave = 17;
    p.lateMs = 127;
    p.timeout = 120;
    EXPECT_EQ(LatePanelText(p, 74, "19200,e,8,1"),
              "slave 17 answered late, 127 ms after its request; read waits 74 ms at 19200,e,8,1: "
              "read and write reach it with --timeout 120");
    p.timeout.reset();
    EXPECT_EQ(LatePanelText(p, 1074, "19200,e,8,1"),
              "slave 17 answered late, 127 ms after its request; read waits 1074 ms at "
              "19200,e,8,1 and reaches it");
    const std::string json = FormatScanJson({p}, "/dev/x", "19200,e,8,1");
    EXPECT_NE(json.find("\"lateMs\": 127"), std::string::npos) << json;
    EXPECT_NE(json.find("\"timeout\": null"), std::string::npos) << json;
    p.lateMs.reset(); // a prompt panel
    const std::string prompt = FormatScanJson({p}, "/dev/x", "19200,e,8,1");
    EXPECT_NE(prompt.find("\"lateMs\": null"), std::string::npos) << prompt;
}

TEST(ScanReport, AnswersThatNameNoPanel) {
    using Why = StrayAnswer::Why;
    EXPECT_EQ(StrayAnswerText({5, 4, Why::NotAsked}),
              "an answer as slave 5 came while asking 4; slave 5 was not asked then, so it is not "
              "listed");
    EXPECT_EQ(StrayAnswerText({6, 5, Why::Unconfirmed}),
              "an answer as slave 6 came while asking 5; slave 6 did not answer when asked itself, "
              "so it is not listed");
    EXPECT_EQ(StrayAnswerText({17, 19, Why::AfterWait}),
              "an answer as slave 17 came while asking 19, after the wait of slave 17, so it is "
              "not listed");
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
