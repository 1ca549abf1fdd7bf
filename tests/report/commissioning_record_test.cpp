/*
 * Checks that MakeCommissioningRecord turns decoded settings plus a RecordSource into identity
 * rows, point rows, general rows and signing lines. It also checks the record's HTML escaping, the
 * paper chosen for a territory and the parsing of device information. Panel builds fallback
 * settings for a window count with point 2 set apart, and Value finds an identity row by its
 * caption. Each test builds its record from scratch, so no state passes between tests.
 */
#include "report/commissioning_record.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

// Starts from the fallback values for the given window count. It then gives index 1, which the
// record shows as point 2, its own config, auxiliary outputs and input delay, so the point rows
// have values to check.
SettingsFileValues Panel(int windows) {
    SettingsModel m;
    m.WindowCount = static_cast<std::int16_t>(windows);
    ApplyFallbackSettings(m);
    m.PointConfig[1] = 117; // Normally Close, Follower, Intermittent 2
    m.PointAuxOutputs[1] = 5;
    m.PointInputDelay[1] = 18;
    return TakeSettingsFileValues(m, false);
}

// Returns the value of the first identity row with that caption. When no row matches it returns a
// sentinel text, which lets a test check that a row was left out.
std::string Value(const CommissioningRecord& r, const std::string& caption) {
    for (const auto& [c, v] : r.identity)
        if (c == caption)
            return v;
    return "(no such row)";
}

TEST(CommissioningRecord, NamesThePanelItsLineAndWhereTheSettingsCameFrom) {
    RecordSource s;
    // The device information arrives as lines separated by carriage returns, and the parser reads
    // the description and firmware from those lines.
    s.deviceInfo = "Hardware Description: ANN-40 Pelmora\rFirmare Version: 1.4\rNumber of "
                   "Windows : 40";
    s.port = "COM3 (/dev/ttyUSB2)";
    s.lineSettings = "9600,n,8,2";
    s.slave = 7;
    s.fileName = "panel7.dat";
    s.dateTime = "14/12/2026 09:30";
    const CommissioningRecord r = MakeCommissioningRecord(Panel(40), s);
    EXPECT_EQ(Value(r, "Panel Description"), "ANN-40 Pelmora");
    EXPECT_EQ(Value(r, "Firmware Version"), "1.4");
    EXPECT_EQ(Value(r, "Alarm Windows"), "40");
    EXPECT_EQ(Value(r, "Slave Address"), "7");
    EXPECT_EQ(Value(r, "Port"), "COM3 (/dev/ttyUSB2)");
    EXPECT_EQ(Value(r, "Line Settings"), "9600,n,8,2");
    EXPECT_EQ(Value(r, "Settings File"), "panel7.dat");
    EXPECT_EQ(Value(r, "Date and Time"), "14/12/2026 09:30");
    EXPECT_EQ(r.signLines, (std::vector<std::string>{"Commissioned by", "Date", "Signature"}));
}

// A settings file alone knows no panel, port or address: the record says so or leaves the
// rows out, and never invents them.
TEST(CommissioningRecord, FromAFileAloneSaysWhatIsNotKnown) {
    RecordSource s;
    s.fileName = "site.dat";
    const CommissioningRecord r = MakeCommissioningRecord(Panel(12), s);
    EXPECT_EQ(Value(r, "Panel Description"), kNotReadFromPanel);
    EXPECT_EQ(Value(r, "Firmware Version"), kNotReadFromPanel);
    EXPECT_EQ(Value(r, "Slave Address"), "(no such row)");
    EXPECT_EQ(Value(r, "Port"), "(no such row)");
}

// One row for each live point, in the words of pelmora-cli show.
TEST(CommissioningRecord, OneRowPerLivePointWithTheMeaningOfEachSetting) {
    const SettingsFileValues v = Panel(64);
    const CommissioningRecord r = MakeCommissioningRecord(v, {});
    ASSERT_EQ(r.points.size(), 64u);
    // A point row holds the point number followed by one meaning per column, so its length equals
    // the number of columns.
    EXPECT_EQ(r.pointColumns.size(), r.points[1].size());
    std::vector<std::string> second{"2"};
    for (const ReportRow& row : PointRows(v, 2))
        second.push_back(row.meaning);
    EXPECT_EQ(r.points[1], second);
    EXPECT_EQ(r.points[1][1], "Normally Close");
    EXPECT_EQ(r.points[1][2], "Follower");
    // Input delay code 18, given to point 2 by Panel, reads 45 ms.
    EXPECT_EQ(r.points[1][7], "45 ms");
    // The general settings as show lists them; the window count is in the identity instead.
    const std::vector<ReportRow> general = GeneralRows(v);
    ASSERT_EQ(r.general.size(), general.size() - 1);
    EXPECT_EQ(r.general.front().setting, general[1].setting);
}

TEST(CommissioningRecord, HtmlEscapesWhatItShows) {
    RecordSource s;
    s.fileName = "a<b>&c.dat";
    const std::string html = CommissioningRecordHtml(MakeCommissioningRecord(Panel(8), s));
    EXPECT_NE(html.find("a&lt;b&gt;&amp;c.dat"), std::string::npos);
    EXPECT_EQ(html.find("a<b>"), std::string::npos);
}

TEST(CommissioningRecord, PaperFollowsTheTerritory) {
    // Of these territories only US gives Letter. The empty code and each of the other codes give
    // A4.
    const std::pair<const char*, PaperSize> cases[] = {
        {"US", PaperSize::Letter}, {"DE", PaperSize::A4}, {"GB", PaperSize::A4},
        {"", PaperSize::A4},       {"CA", PaperSize::A4},
    };
    for (const auto& [territory, paper] : cases)
        EXPECT_EQ(PaperForTerritory(territory), paper) << territory;
}

TEST(CommissioningRecord, DescriptionAndFirmwareOfTheDeviceInformation) {
    // An empty text yields two empty strings. Inner spaces in the description are kept as given,
    // and the line after the firmware has no effect on the result.
    EXPECT_EQ(PanelDescriptionAndFirmware(""), (std::pair<std::string, std::string>{}));
    EXPECT_EQ(PanelDescriptionAndFirmware("Hardware Description: X  Y\rFirmare Version: 2.0\rN"),
              (std::pair<std::string, std::string>{"X  Y", "2.0"}));
}

} // namespace
} // namespace pelmora
