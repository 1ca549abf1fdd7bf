/*
 * Checks the settings file of 201 signed 16-bit decimal values: nine header values, then a
 * configuration, auxiliary outputs and input delay for each of kPointCount points, 64 going by the
 * error messages. TakeSettingsFileValues copies a SettingsModel into SettingsFileValues,
 * FormatSettingsFile writes them, and ParseSettingsFile reads exactly 201 decimal numbers back.
 * SettingsFileValueProblem refuses values that do not fit their field, and
 * ValuesOutsideEditorLists warns about values that fit but that the editor does not offer.
 * LoadSettingsText combines these into one outcome, and PutSettingsFileValues copies loaded values
 * into a model.
 */
#include "storage/settings_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pelmora;

namespace {

// Twelve windows, the fallback settings, set-all on, entries 12 to 63 zero.
SettingsFileValues FallbackTwelve() {
    SettingsModel m;
    m.WindowCount = 12;
    ApplyFallbackSettings(m);
    // true fills the set-all slot. The model's own GlobalSet is not used for it, as the next
    // writer test shows.
    return TakeSettingsFileValues(m, true);
}

// Joins n copies of s; any n of zero or less gives "".
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Values that differ from each other, so a value read into the wrong slot shows.
SettingsFileValues Distinct() {
    SettingsFileValues v;
    v.WindowCount = 16;
    v.GeneralFlags = 0x5D;
    v.AuxFunction = {4, 2, 1};
    v.AlarmSilenceDelay = 11;
    v.RingbackSilenceDelay = 22;
    v.AcknowledgeDelay = 33;
    v.SetAll = 1;
    for (int i = 0; i < kPointCount; ++i) {
        v.PointConfig[i] = static_cast<std::int16_t>(i * 3);
        v.PointAuxOutputs[i] = static_cast<std::int16_t>(i % 8);
        v.PointInputDelay[i] = static_cast<std::int16_t>(i + 1);
    }
    return v;
}

// Lists the 201 values in file order: the nine header values, then each point's three values
// together. The configuration of point p (counting from 1) is therefore at index 9 + 3(p - 1).
std::vector<std::string> Texts(const SettingsFileValues& v) {
    std::vector<std::string> out;
    for (std::int16_t x :
         {v.WindowCount, v.GeneralFlags, v.AuxFunction[0], v.AuxFunction[1], v.AuxFunction[2],
          v.AlarmSilenceDelay, v.RingbackSilenceDelay, v.AcknowledgeDelay, v.SetAll})
        out.push_back(std::to_string(x));
    for (int i = 0; i < kPointCount; ++i)
        for (std::int16_t x : {v.PointConfig[i], v.PointAuxOutputs[i], v.PointInputDelay[i]})
            out.push_back(std::to_string(x));
    return out;
}

// Puts sep between fields only, not before the first or after the last.
std::string Join(const std::vector<std::string>& fields, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? sep : "") + fields[i];
    return out;
}

} // namespace

TEST(SettingsFileWriter, FallbackFileByteForByte) {
    // The header line ends in CR LF, and every point value is followed by a comma, the last one
    // too. The size is 23 header characters with CR LF, plus 12 × 7 for "32,1,2,", plus 52 × 6 for
    // "0,0,0,", which is 419.
    const std::string expected =
        "12,0,3,0,0,30,30,30,1\r\n" + Repeat("32,1,2,", 12) + Repeat("0,0,0,", 52);
    const std::string text = FormatSettingsFile(FallbackTwelve());
    EXPECT_EQ(text.size(), 419u);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.substr(text.size() - 6), "0,0,0,");
}

TEST(SettingsFileWriter, SetAllIsTheCheckBoxAndNegativesKeepTheirSign) {
    SettingsModel m;
    // GlobalSet is 1 but false is passed, so the ninth value is 0.
    m.GlobalSet = 1;
    m.WindowCount = -3;
    m.PointInputDelay[63] = -32768;
    const std::string text = FormatSettingsFile(TakeSettingsFileValues(m, false));
    EXPECT_EQ(text.substr(0, 20), "-3,0,0,0,0,0,0,0,0\r\n");
    // Negatives keep their minus sign, -32768 included, here as the last value before its comma.
    EXPECT_EQ(text.substr(text.size() - 12), ",0,0,-32768,");
}

TEST(SettingsFileReader, ReadsBackWhatItWrote) {
    SettingsFileValues v = Distinct();
    // Both ends of the 16-bit range must come back unchanged.
    v.PointConfig[40] = -32768;
    v.PointInputDelay[2] = 32767;
    const SettingsFileParse p = ParseSettingsFile(FormatSettingsFile(v));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.values, v);
}

TEST(SettingsFileReader, SeparatorsAndBlanksReadAlike) {
    const std::vector<std::string> fields = Texts(Distinct());
    std::string mixed;
    // The separators cycle by field index modulo 8, so each kind stands between some pair of
    // values: commas, any line end, and spaces or tabs around either.
    const char* seps[] = {",", "\r\n", "\n", "\r", "\n\r", ",\r\n", " ,  ", "\t\r\n  "};
    for (std::size_t i = 0; i < fields.size(); ++i)
        mixed += (i ? seps[i % std::size(seps)] : "") + fields[i];
    const std::string cases[] = {
        Join(fields, ","),
        Join(fields, "\r\n"),
        Join(fields, "\n"),
        Join(fields, "\r"),
        Join(fields, " , "),
        "\r\n  " + Join(fields, ",\r\n") + "  \r\n",
        mixed,
        FormatSettingsFile(Distinct()) + "\r\n",
        "\xEF\xBB\xBF" + Join(fields, ","),
    };
    for (const std::string& text : cases) {
        const SettingsFileParse p = ParseSettingsFile(text);
        ASSERT_TRUE(p.ok) << p.error << " for " << text;
        EXPECT_EQ(p.values, Distinct()) << text;
    }
}

// Only decimal numbers load: what is not one refuses the file instead of reading as 0.
TEST(SettingsFileReader, FieldsThatAreNotDecimalNumbersRefuseTheFile) {
    struct Case {
        int index;
        std::string text;
        std::string error;
    };
    // index counts from 0 into Texts, and the messages count from 1, so index 1 is "value 2 of
    // 201". A blank field is "empty". Other text is quoted with its outer whitespace trimmed, so
    // "+\t" shows as "+", and bytes outside printable ASCII show as \x escapes. Non-ASCII digits
    // are refused.
    const Case cases[] = {
        {1, "", "value 2 of 201 is empty"},
        {1, "  ", "value 2 of 201 is empty"},
        {2, "5x", "value 3 of 201, \"5x\", is not a decimal number"},
        {2, "x5", "value 3 of 201, \"x5\", is not a decimal number"},
        {5, "1e3", "value 6 of 201, \"1e3\", is not a decimal number"},
        {5, "0x10", "value 6 of 201, \"0x10\", is not a decimal number"},
        {5, "1 2", "value 6 of 201, \"1 2\", is not a decimal number"},
        {9, "-", "value 10 of 201, \"-\", is not a decimal number"},
        {10, "1.5", "value 11 of 201, \"1.5\", is not a decimal number"},
        {12, "+", "value 13 of 201, \"+\", is not a decimal number"},
        {12, "+\t", "value 13 of 201, \"+\", is not a decimal number"},
        {12, "- ", "value 13 of 201, \"-\", is not a decimal number"},
        // Arabic-Indic and full-width digits, and an escape sequence shown harmlessly.
        {13, "\xD9\xA5", "value 14 of 201, \"\\xD9\\xA5\", is not a decimal number"},
        {13, "\xEF\xBC\x95", "value 14 of 201, \"\\xEF\\xBC\\x95\", is not a decimal number"},
        {200, "\x1B[2J", "value 201 of 201, \"\\x1B[2J\", is not a decimal number"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields = Texts(Distinct());
        fields[static_cast<std::size_t>(c.index)] = c.text;
        const SettingsFileParse p = ParseSettingsFile(Join(fields, ","));
        EXPECT_FALSE(p.ok) << c.text;
        // A refused field sets malformed as well as clearing ok.
        EXPECT_TRUE(p.malformed) << c.text;
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(SettingsFileReader, SixteenBitRange) {
    // A value must lie in -32768 to 32767. A plus sign and leading zeros are allowed, and a
    // 20-digit number is out of range rather than wrapping.
    const std::pair<std::string, bool> cases[] = {
        {"32767", true},
        {"-32768", true},
        {"+00042", true},
        {"32768", false},
        {"-32769", false},
        {"65535", false},
        {"99999999999999999999", false},
    };
    for (const auto& [text, ok] : cases) {
        std::vector<std::string> fields = Texts(Distinct());
        fields[200] = text;
        const SettingsFileParse p = ParseSettingsFile(Join(fields, ","));
        EXPECT_EQ(p.ok, ok) << text;
        EXPECT_EQ(p.error, ok ? "" : "Value 201 of 201 is out of range");
    }
}

TEST(SettingsFileReader, ShortFileIsAnErrorAndExtraTextIsRefused) {
    const std::vector<std::string> fields = Texts(Distinct());
    const std::vector<std::string> first100(fields.begin(), fields.begin() + 100);
    const std::vector<std::string> first200(fields.begin(), fields.begin() + 200);
    // Fewer than 201 values is "Input past end of file", also when the text ends in a comma or a
    // line end, or is empty. 200 values plus ",\r\n" still lack the 201st.
    for (const std::string& text : {Join(first100, ","), Join(first100, ",") + ",",
                                    Join(first200, ",") + ",\r\n", std::string()}) {
        const SettingsFileParse p = ParseSettingsFile(text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, "Input past end of file");
    }
    // Nothing may follow the 201st value but its comma and line ends.
    for (const std::string& text :
         {Join(fields, ",") + ",70000,junk\r\n\x01\xff more", Join(fields, ",") + ",1,",
          Join(fields, ",") + "5x", Join(fields, ",") + ",,", Join(fields, ",") + "\r\n,"}) {
        const SettingsFileParse p = ParseSettingsFile(text);
        EXPECT_FALSE(p.ok) << text;
        EXPECT_TRUE(p.malformed) << text;
    }
    const SettingsFileParse extra = ParseSettingsFile(Join(fields, ",") + ",1,");
    // The message quotes what follows the 201st value and its comma.
    EXPECT_EQ(extra.error, "text after the 201st value: \"1,\"");
}

// Nothing is repaired: a value either fits its field and loads as it is (with a warning when the
// editor has no entry for it), or the file is refused.
TEST(SettingsFileChecks, FieldsAndEditorLists) {
    struct Case {
        const char* name;
        std::function<void(SettingsFileValues&)> change;
        std::string problem; // empty: the value fits its field
        std::vector<std::string> warnings;
    };
    // Every field must fit 0 to 255, and set-all 0 to 1, even for unused points. Warnings cover
    // only points within the window count: with 12 windows, point 12 (index 11) is checked and
    // point 13 (index 12) is not. 200 is 0xC8, which has bit 7 set, while 127 does not. 9 is
    // binary 1001, whose bit 3 lies past outputs 1 to 3. 0xE0 | 24 is 248, which the checks read
    // as sequence 12 and buzzer type 7. Input delay codes 3 and 255 give no warning.
    const Case cases[] = {
        {"flags 127", [](auto& v) { v.GeneralFlags = 127; }, "", {}},
        {"flags 200",
         [](auto& v) { v.GeneralFlags = 200; },
         "",
         {"General Flags 200 has bit 7 (0x80) set, which the editor never sets"}},
        {"aux 0 is 5",
         [](auto& v) { v.AuxFunction[0] = 5; },
         "",
         {"Auxiliary Output 1 function 5 is not in the editor's list (0 to 4)"}},
        {"aux 2 is 9",
         [](auto& v) { v.AuxFunction[2] = 9; },
         "",
         {"Auxiliary Output 3 function 9 is not in the editor's list (0 to 4)"}},
        {"delays 0",
         [](auto& v) {
             v.AlarmSilenceDelay = 0;
             v.RingbackSilenceDelay = 0;
             v.AcknowledgeDelay = 0;
         },
         "",
         {"Alarm Silence Delay 0 s is below the editor's 1 s",
          "Ringback Silence Delay 0 s is below the editor's 1 s",
          "Acknowledge Delay 0 s is below the editor's 1 s"}},
        {"live aux outputs 9",
         [](auto& v) { v.PointAuxOutputs[5] = 9; },
         "",
         {"Point 6 auxiliary outputs 9 has bits beyond outputs 1 to 3"}},
        {"dead aux outputs 9", [](auto& v) { v.PointAuxOutputs[20] = 9; }, "", {}},
        {"live input delay 0",
         [](auto& v) { v.PointInputDelay[11] = 0; },
         "",
         {"Point 12 Input Delay code 0 is below the editor's code 1 (3 ms)"}},
        {"dead input delay 0", [](auto& v) { v.PointInputDelay[12] = 0; }, "", {}},
        {"input delay codes 3 and 255",
         [](auto& v) {
             v.PointInputDelay[0] = 3;
             v.PointInputDelay[1] = 255;
         },
         "",
         {}},
        {"sequence 12 and buzzer type 7",
         [](auto& v) { v.PointConfig[0] = 0xE0 | 24; },
         "",
         {"Point 1 Alarm Sequence 12 is not in the editor's list (0 to 10)",
          "Point 1 Internal Buzzer Type 7 is not in the editor's list (0 to 3)"}},
        {"0 windows",
         [](auto& v) { v.WindowCount = 0; },
         "",
         {"Alarm Windows 0: the point panel lays out 1 to 40"}},
        {"64 windows",
         [](auto& v) {
             v.WindowCount = 64;
             // Filling every input delay with 2 keeps the 52 points that 64 windows newly include
             // from adding delay warnings.
             v.PointInputDelay.fill(2);
         },
         "",
         {"Alarm Windows 64: the point panel lays out 1 to 40"}},
        {"set-all 2",
         [](auto& v) { v.SetAll = 2; },
         "value 9 of 201 (Globally Set All Points) is 2, outside 0 to 1",
         {}},
        {"set-all -1",
         [](auto& v) { v.SetAll = -1; },
         "value 9 of 201 (Globally Set All Points) is -1, outside 0 to 1",
         {}},
        {"negative flags",
         [](auto& v) { v.GeneralFlags = -1; },
         "value 2 of 201 (General Flags) is -1, outside 0 to 255",
         {}},
        {"negative aux function",
         [](auto& v) { v.AuxFunction[1] = -2; },
         "value 4 of 201 (Auxiliary Output 2 function) is -2, outside 0 to 255",
         {}},
        {"delay 256",
         [](auto& v) { v.AcknowledgeDelay = 256; },
         "value 8 of 201 (Acknowledge Delay) is 256, outside 0 to 255",
         {}},
        {"delay 255", [](auto& v) { v.AlarmSilenceDelay = 255; }, "", {}},
        {"config 256",
         [](auto& v) { v.PointConfig[0] = 256; },
         "value 10 of 201 (Point 1 configuration) is 256, outside 0 to 255",
         {}},
        {"dead config -1",
         [](auto& v) { v.PointConfig[63] = -1; },
         "value 199 of 201 (Point 64 configuration) is -1, outside 0 to 255",
         {}},
        {"dead delay 300",
         [](auto& v) { v.PointInputDelay[40] = 300; },
         "value 132 of 201 (Point 41 input delay) is 300, outside 0 to 255",
         {}},
    };
    for (const Case& c : cases) {
        SettingsFileValues v = FallbackTwelve();
        c.change(v);
        EXPECT_EQ(SettingsFileValueProblem(v), c.problem) << c.name;
        // Warnings are compared only when the value fits, since a refused value never loads.
        if (c.problem.empty()) {
            EXPECT_EQ(ValuesOutsideEditorLists(v), c.warnings) << c.name;
        }
    }
}

TEST(SettingsFileLoad, Outcomes) {
    struct Case {
        const char* name;
        std::string text;
        SettingsFileOutcome outcome;
        std::string message;
    };
    // Builds a file from Distinct with only the window count changed.
    const auto withCount = [](std::int16_t count) {
        SettingsFileValues v = Distinct();
        v.WindowCount = count;
        return FormatSettingsFile(v);
    };
    SettingsFileValues odd = Distinct();
    odd.AlarmSilenceDelay = 0;
    SettingsFileValues bad = Distinct();
    bad.AlarmSilenceDelay = 256;
    SettingsFileValues badAndTooMany = bad;
    // Both a value too large for its field and 65 windows, so the case shows which check comes
    // first.
    badAndTooMany.WindowCount = 65;
    // Window counts 0 to 64 load. Below 0 or above 64 gives Unreadable, and that check comes
    // before field ranges. Values that do not fit, non-numbers and an extra value give Invalid.
    // Short, empty and binary text give Unreadable. In "not a number", Distinct's text begins
    // "16,93,", 93 being 0x5D, so characters 3 and 4 are the flags and become "9x".
    const Case cases[] = {
        {"good", FormatSettingsFile(Distinct()), SettingsFileOutcome::Loaded, ""},
        {"40 windows", withCount(40), SettingsFileOutcome::Loaded, ""},
        {"1 window", withCount(1), SettingsFileOutcome::Loaded, ""},
        // Whatever a panel reports and a read saves, up to the 64 entries a file holds.
        {"0 windows", withCount(0), SettingsFileOutcome::Loaded, ""},
        {"41 windows", withCount(41), SettingsFileOutcome::Loaded, ""},
        {"64 windows", withCount(64), SettingsFileOutcome::Loaded, ""},
        {"-4 windows", withCount(-4), SettingsFileOutcome::Unreadable, kInvalidWindowCount},
        {"65 windows", withCount(65), SettingsFileOutcome::Unreadable, kInvalidWindowCount},
        {"99 windows", withCount(99), SettingsFileOutcome::Unreadable, kInvalidWindowCount},
        {"outside the editor's lists", FormatSettingsFile(odd), SettingsFileOutcome::Loaded, ""},
        {"too large for its field", FormatSettingsFile(bad), SettingsFileOutcome::Invalid,
         kInvalidSettingsFile},
        {"not a number", FormatSettingsFile(Distinct()).replace(3, 2, "9x"),
         SettingsFileOutcome::Invalid, kInvalidSettingsFile},
        {"extra value", FormatSettingsFile(Distinct()) + "0,", SettingsFileOutcome::Invalid,
         kInvalidSettingsFile},
        {"too many windows first", FormatSettingsFile(badAndTooMany),
         SettingsFileOutcome::Unreadable, kInvalidWindowCount},
        {"cut short", FormatSettingsFile(Distinct()).substr(0, 300),
         SettingsFileOutcome::Unreadable, "Input past end of file"},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0,12,\x03",
                     14),
         SettingsFileOutcome::Unreadable, kBinarySettingsFile},
        {"empty", "", SettingsFileOutcome::Unreadable, "Input past end of file"},
    };
    for (const Case& c : cases) {
        const SettingsFileLoad load = LoadSettingsText(c.text);
        EXPECT_EQ(load.outcome, c.outcome) << c.name;
        EXPECT_EQ(load.message, c.message) << c.name;
    }
}

// What a panel holds, its file carries back: values the editor has no entry for load unchanged,
// the acknowledge delay 0 included, each reported once.
TEST(SettingsFileLoad, OddValuesLoadAsTheyAre) {
    // Seven warnings are expected: flags 200, auxiliary function 9, the two zero delays, point 1's
    // auxiliary outputs 9 and input delay 0, and the 64 windows. With 64 windows every point is
    // checked, and delay codes 3 and 255 and configurations 0 to 18 add none.
    SettingsFileValues v = Distinct();
    v.WindowCount = 64;
    v.GeneralFlags = 200;
    v.AuxFunction = {9, 0, 4};
    v.AlarmSilenceDelay = 0;
    v.AcknowledgeDelay = 0;
    v.PointAuxOutputs[0] = 9;
    v.PointInputDelay[0] = 0;
    v.PointInputDelay[1] = 3;
    v.PointInputDelay[2] = 255;
    for (int i = 3; i < kPointCount; ++i)
        v.PointConfig[i] = static_cast<std::int16_t>(i % 10 * 2);
    const SettingsFileLoad load = LoadSettingsText(FormatSettingsFile(v));
    ASSERT_EQ(load.outcome, SettingsFileOutcome::Loaded) << load.message << load.detail;
    // The values load unchanged, and the warnings are exactly the ValuesOutsideEditorLists list.
    EXPECT_EQ(load.values, v);
    EXPECT_EQ(load.warnings, ValuesOutsideEditorLists(v));
    EXPECT_EQ(load.warnings.size(), 7u);
}

TEST(SettingsFileLoad, PutsEverythingButTheCheckBoxIntoTheModel) {
    SettingsModel m;
    // GlobalSet, CurrentInputDelay and CommSettings are given values the file does not carry, to
    // show that Put leaves them alone.
    m.GlobalSet = 1;
    m.CurrentInputDelay = 9;
    m.CommSettings = "9600,n,8,1";
    SettingsFileValues v = Distinct();
    // SetAll is 0 so that taking the values back with false can equal v. Put does not copy set-all
    // into GlobalSet, which stays 1.
    v.SetAll = 0;
    PutSettingsFileValues(v, m);
    EXPECT_EQ(TakeSettingsFileValues(m, false), v);
    EXPECT_EQ(m.GlobalSet, 1);
    EXPECT_EQ(m.CurrentInputDelay, 9);
    EXPECT_EQ(m.CommSettings, "9600,n,8,1");
}
