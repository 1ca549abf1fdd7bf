/*
 * Checks the report functions that turn settings values into rows of setting, value and meaning.
 * GeneralRows and PointRows read one value at a time, DiffSettings and FormatDifferences compare
 * two sets of settings, and the HTML and CSV formatters cover a whole panel. Every test starts
 * from Fallback, the fallback settings of a 12-window panel, and changes only the values it is
 * about.
 */
#include "report/settings_report.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace pelmora {
namespace {

// Twelve windows make points 1 to 12 the live points, so point 13 must not appear in the reports.
SettingsFileValues Fallback() {
    SettingsModel m;
    m.WindowCount = 12;
    ApplyFallbackSettings(m);
    return TakeSettingsFileValues(m, true);
}

// Returns the meaning of the first row with that setting name. A missing row yields a sentinel, so
// the failed comparison still shows a readable value.
std::string Meaning(const std::vector<ReportRow>& rows, const std::string& setting) {
    for (const ReportRow& r : rows)
        if (r.setting == setting)
            return r.meaning;
    return "(no such row)";
}

// In each case, change edits the fallback values, and then the named row must read as meaning,
// either in the general list or in the list of the given point.
struct MeaningCase {
    const char* name;
    std::function<void(SettingsFileValues&)> change;
    int point; // 0: general
    const char* setting;
    const char* meaning;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const MeaningCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportMeaning : public testing::TestWithParam<MeaningCase> {};

TEST_P(ReportMeaning, InTheToolsOwnWords) {
    const MeaningCase& c = GetParam();
    SettingsFileValues v = Fallback();
    c.change(v);
    // Points count from 1 here, so a change to PointConfig[1] is read back under point 2.
    const std::vector<ReportRow> rows = c.point == 0 ? GeneralRows(v) : PointRows(v, c.point);
    EXPECT_EQ(Meaning(rows, c.setting), c.meaning);
}

// Test names come from each case's name, so names must be unique and valid in a test name. A set
// buzzer bit reads Off. A delay code the editor would not write shows its time with the code
// appended, and a sequence value outside the list is shown by its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportMeaning,
    testing::Values(MeaningCase{"BuzzerBitSetIsOff", [](auto& v) { v.GeneralFlags = 0x01; }, 0,
                                "Internal Buzzer", "Off"},
                    MeaningCase{"BuzzerBitClearIsOn", [](auto&) {}, 0, "Internal Buzzer", "On"},
                    MeaningCase{"SleepInputClose", [](auto& v) { v.GeneralFlags = 0x20; }, 0,
                                "Sleep Input", "Normally Close"},
                    MeaningCase{"OutputDuringSleepActive", [](auto& v) { v.GeneralFlags = 0x40; },
                                0, "Output During Sleep", "Active"},
                    MeaningCase{"UneditedBitsShow", [](auto& v) { v.GeneralFlags = 0x82; }, 0,
                                "Other Flag Bits", "0x82"},
                    MeaningCase{"AuxFunctionEntry", [](auto&) {}, 0, "Auxiliary Output 1",
                                "Audible device follower"},
                    MeaningCase{"DelaySeconds", [](auto& v) { v.AcknowledgeDelay = 5; }, 0,
                                "Acknowledge Delay", "5 s"},
                    MeaningCase{"ConfigContact", [](auto& v) { v.PointConfig[1] = 117; }, 2,
                                "Input Contact Type", "Normally Close"},
                    MeaningCase{"ConfigSequence", [](auto& v) { v.PointConfig[1] = 117; }, 2,
                                "Alarm Sequence", "Follower"},
                    MeaningCase{"ConfigBuzzer", [](auto& v) { v.PointConfig[1] = 117; }, 2,
                                "Internal Buzzer Type", "Intermittent 2 (2.2Hz)"},
                    MeaningCase{"SequenceOutsideList", [](auto& v) { v.PointConfig[0] = 22; }, 1,
                                "Alarm Sequence", "not in the list (11)"},
                    MeaningCase{"AuxOutputDriven", [](auto& v) { v.PointAuxOutputs[0] = 2; }, 1,
                                "Auxiliary output 2", "Yes"},
                    MeaningCase{"DelayShortest", [](auto& v) { v.PointInputDelay[0] = 1; }, 1,
                                "Input Delay", "3 ms"},
                    MeaningCase{"DelayOddCodeNamed", [](auto& v) { v.PointInputDelay[0] = 3; }, 1,
                                "Input Delay", "5 ms (code 3)"},
                    MeaningCase{"DelayLongest", [](auto& v) { v.PointInputDelay[0] = 240; }, 1,
                                "Input Delay", "600 ms"},
                    MeaningCase{"DelayBeyondEditor", [](auto& v) { v.PointInputDelay[0] = 255; }, 1,
                                "Input Delay", "600 ms (code 255)"}),
    [](const testing::TestParamInfo<MeaningCase>& info) { return info.param.name; });

TEST(SettingsDiff, ListsEachDifferenceByNameAndPoint) {
    const SettingsFileValues a = Fallback();
    SettingsFileValues b = a;
    EXPECT_TRUE(DiffSettings(a, b, 12).empty());

    b.GeneralFlags = 0x02;    // a bit no control edits
    b.PointInputDelay[2] = 3; // shows as 5 ms like code 2
    b.PointConfig[11] = 36;   // Ringback
    b.PointConfig[12] = 99;   // beyond the live points
    b.PointAuxOutputs[5] = 9; // output 1 as before, and a bit beyond the three outputs
    b.AcknowledgeDelay = 0;   // compared as held, not as the editor would repair it
    // General rows come first, then points in ascending order, each numbered from 1. Index 12 lies
    // past the 12 live points and is left out, and codes 2 and 3 both show 5 ms yet still count as
    // a difference.
    EXPECT_EQ(FormatDifferences(DiffSettings(a, b, 12)),
              "Acknowledge Delay: 30 s -> 0 s\n"
              "Other Flag Bits: none -> 0x02\n"
              "Point 3 Input Delay: 5 ms -> 5 ms (code 3)\n"
              "Point 6 Other Output Bits: none -> 0x08\n"
              "Point 12 Alarm Sequence: Manual Reset -> Ringback\n");
}

TEST(SettingsReport, HtmlHasEveryLivePointAndEscapesText) {
    // The title text is escaped, and the point cells run up to 12 and stop there, as the window
    // count sets.
    const std::string html = FormatReportHtml(Fallback(), "Panel <A&B>");
    EXPECT_NE(html.find("<title>Panel &lt;A&amp;B&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"n\">12</td>"), std::string::npos);
    EXPECT_EQ(html.find("<td class=\"n\">13</td>"), std::string::npos);
}

TEST(SettingsReport, CsvHasOneRowPerSetting) {
    const std::string csv = FormatReportCsv(Fallback());
    // rfind from position 0 tests that the text begins with the header and then the window-count
    // row, whose point cell is empty; every line ends in CR LF.
    EXPECT_EQ(csv.rfind("point,setting,value,meaning\r\n,Alarm Windows,12,12\r\n", 0), 0u);
    // Point 12 keeps the fallback delay code 2, which reads 5 ms.
    EXPECT_NE(csv.find("\r\n12,Input Delay,2,5 ms\r\n"), std::string::npos);
}

// Every On/Off row gives 1 for On, whichever way the panel's bit runs.
TEST(SettingsReport, OnOffRowsGiveOneForOn) {
    // 0x7D sets 0x01 and 0x04 through 0x40 and leaves 0x02 and 0x80 clear, the two bits the other
    // cases list as other flag bits. Between the two words, each On/Off row is seen with its bit
    // clear and with it set.
    for (const std::int16_t flags : {std::int16_t{0x00}, std::int16_t{0x7D}}) {
        SettingsFileValues v = Fallback();
        v.GeneralFlags = flags;
        int onOffRows = 0;
        for (const ReportRow& r : GeneralRows(v)) {
            if (r.meaning != "On" && r.meaning != "Off")
                continue;
            ++onOffRows;
            // A row whose bit runs the other way, as the buzzer's does, must still give 1 when its
            // meaning is On.
            EXPECT_EQ(r.value, r.meaning == "On" ? 1 : 0) << r.setting << " flags " << flags;
        }
        // At least four general rows must read On or Off, so the check cannot pass by finding no
        // such rows.
        EXPECT_GE(onOffRows, 4) << "flags " << flags;
    }
}

} // namespace
} // namespace pelmora
