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
    return TakeSettingsFileValues(m, true);
}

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

std::string Join(const std::vector<std::string>& fields, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? sep : "") + fields[i];
    return out;
}

} // namespace

TEST(SettingsFileWriter, FallbackFileByteForByte) {
    const std::string expected =
        "12,0,3,0,0,30,30,30,1\r\n" + Repeat("32,1,2,", 12) + Repeat("0,0,0,", 52);
    const std::string text = FormatSettingsFile(FallbackTwelve());
    EXPECT_EQ(text.size(), 419u);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.substr(text.size() - 6), "0,0,0,");
}

TEST(SettingsFileWriter, SetAllIsTheCheckBoxAndNegativesKeepTheirSign) {
    SettingsModel m;
    m.GlobalSet = 1;
    m.WindowCount = -3;
    m.PointInputDelay[63] = -32768;
    const std::string text = FormatSettingsFile(TakeSettingsFileValues(m, false));
    EXPECT_EQ(text.substr(0, 20), "-3,0,0,0,0,0,0,0,0\r\n");
    EXPECT_EQ(text.substr(text.size() - 12), ",0,0,-32768,");
}

TEST(SettingsFileReader, ReadsBackWhatItWrote) {
    SettingsFileValues v = Distinct();
    v.PointConfig[40] = -32768;
    v.PointInputDelay[2] = 32767;
    const SettingsFileParse p = ParseSettingsFile(FormatSettingsFile(v));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.values, v);
}

TEST(SettingsFileReader, SeparatorsAndBlanksReadAlike) {
    const std::vector<std::string> fields = Texts(Distinct());
    std::string mixed;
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

TEST(SettingsFileReader, EmptyAndNonNumericFieldsReadAsZero) {
    std::vector<std::string> fields = Texts(Distinct());
    const std::pair<int, std::string> odd[] = {{1, ""},     {2, "abc"},  {3, "  "}, {9, "-"},
                                               {10, "1.5"}, {11, "12x"}, {12, "+"}, {13, "1 2"}};
    for (const auto& [index, text] : odd)
        fields[index] = text;
    const SettingsFileParse p = ParseSettingsFile(Join(fields, ","));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.values.GeneralFlags, 0);
    EXPECT_EQ(p.values.AuxFunction, (std::array<std::int16_t, 3>{0, 0, 1}));
    EXPECT_EQ(p.values.PointConfig[0], 0);
    EXPECT_EQ(p.values.PointAuxOutputs[0], 0);
    EXPECT_EQ(p.values.PointInputDelay[0], 0);
    EXPECT_EQ(p.values.PointConfig[1], 0);
    EXPECT_EQ(p.values.PointAuxOutputs[1], 0);
    EXPECT_EQ(p.values.PointInputDelay[1], Distinct().PointInputDelay[1]);
}

TEST(SettingsFileReader, SixteenBitRange) {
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

TEST(SettingsFileReader, ShortFileIsAnErrorAndExtraTextIsIgnored) {
    const std::vector<std::string> fields = Texts(Distinct());
    const std::vector<std::string> first100(fields.begin(), fields.begin() + 100);
    const std::vector<std::string> first200(fields.begin(), fields.begin() + 200);
    for (const std::string& text : {Join(first100, ","), Join(first100, ",") + ",",
                                    Join(first200, ",") + ",\r\n", std::string()}) {
        const SettingsFileParse p = ParseSettingsFile(text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, "Input past end of file");
    }
    const SettingsFileParse p =
        ParseSettingsFile(Join(fields, ",") + ",70000,junk\r\n\x01\xff more");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.values, Distinct());
}

TEST(SettingsFileChecks, EachCheckAndRepair) {
    struct Case {
        const char* name;
        std::function<void(SettingsFileValues&)> change;
        bool valid;
        std::function<void(SettingsFileValues&)> repaired; // the change as the checks leave it
    };
    const Case cases[] = {
        {"flags 127", [](auto& v) { v.GeneralFlags = 127; }, true,
         [](auto& v) { v.GeneralFlags = 127; }},
        {"flags 128", [](auto& v) { v.GeneralFlags = 128; }, false,
         [](auto& v) { v.GeneralFlags = 0; }},
        {"aux 0 is 5", [](auto& v) { v.AuxFunction[0] = 5; }, false,
         [](auto& v) { v.AuxFunction[0] = 3; }},
        {"aux 1 is 5", [](auto& v) { v.AuxFunction[1] = 5; }, false,
         [](auto& v) { v.AuxFunction[1] = 0; }},
        {"aux 2 is 200", [](auto& v) { v.AuxFunction[2] = 200; }, false,
         [](auto& v) { v.AuxFunction[2] = 0; }},
        {"alarm silence 0", [](auto& v) { v.AlarmSilenceDelay = 0; }, false,
         [](auto& v) { v.AlarmSilenceDelay = 1; }},
        {"ringback 0", [](auto& v) { v.RingbackSilenceDelay = 0; }, false,
         [](auto& v) { v.RingbackSilenceDelay = 1; }},
        {"acknowledge 0", [](auto& v) { v.AcknowledgeDelay = 0; }, true,
         [](auto& v) { v.AcknowledgeDelay = 1; }},
        {"live aux outputs 9", [](auto& v) { v.PointAuxOutputs[5] = 9; }, false,
         [](auto& v) { v.PointAuxOutputs[5] = 1; }},
        {"dead aux outputs 9", [](auto& v) { v.PointAuxOutputs[20] = 9; }, true,
         [](auto& v) { v.PointAuxOutputs[20] = 9; }},
        {"live input delay 0", [](auto& v) { v.PointInputDelay[11] = 0; }, false,
         [](auto& v) { v.PointInputDelay[11] = 1; }},
        {"dead input delay 0", [](auto& v) { v.PointInputDelay[12] = 0; }, true,
         [](auto& v) { v.PointInputDelay[12] = 0; }},
        {"set-all 2", [](auto& v) { v.SetAll = 2; }, false, [](auto& v) { v.SetAll = 2; }},
        {"set-all -1", [](auto& v) { v.SetAll = -1; }, false, [](auto& v) { v.SetAll = -1; }},
        {"negative flags", [](auto& v) { v.GeneralFlags = -1; }, false,
         [](auto& v) { v.GeneralFlags = -1; }},
        {"negative aux function", [](auto& v) { v.AuxFunction[1] = -2; }, false,
         [](auto& v) { v.AuxFunction[1] = -2; }},
        {"delay 256", [](auto& v) { v.AcknowledgeDelay = 256; }, false,
         [](auto& v) { v.AcknowledgeDelay = 256; }},
        {"delay 255", [](auto& v) { v.AlarmSilenceDelay = 255; }, true,
         [](auto& v) { v.AlarmSilenceDelay = 255; }},
        {"config 256", [](auto& v) { v.PointConfig[0] = 256; }, false,
         [](auto& v) { v.PointConfig[0] = 256; }},
        {"dead config -1", [](auto& v) { v.PointConfig[63] = -1; }, false,
         [](auto& v) { v.PointConfig[63] = -1; }},
        {"dead delay 300", [](auto& v) { v.PointInputDelay[40] = 300; }, false,
         [](auto& v) { v.PointInputDelay[40] = 300; }},
    };
    for (const Case& c : cases) {
        SettingsFileValues v = FallbackTwelve();
        c.change(v);
        SettingsFileValues expected = FallbackTwelve();
        c.repaired(expected);
        EXPECT_EQ(CheckSettingsFileValues(v), c.valid) << c.name;
        EXPECT_EQ(v, expected) << c.name;
    }
}

TEST(SettingsFileLoad, Outcomes) {
    struct Case {
        const char* name;
        std::string text;
        SettingsFileOutcome outcome;
        std::string message;
    };
    const auto withCount = [](std::int16_t count) {
        SettingsFileValues v = Distinct();
        v.WindowCount = count;
        return FormatSettingsFile(v);
    };
    SettingsFileValues bad = Distinct();
    bad.AlarmSilenceDelay = 0;
    SettingsFileValues badAndTooMany = bad;
    badAndTooMany.WindowCount = 65;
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
        {"invalid", FormatSettingsFile(bad), SettingsFileOutcome::Invalid, kInvalidSettingsFile},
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

TEST(SettingsFileLoad, PutsEverythingButTheCheckBoxIntoTheModel) {
    SettingsModel m;
    m.GlobalSet = 1;
    m.CurrentInputDelay = 9;
    m.CommSettings = "9600,n,8,1";
    SettingsFileValues v = Distinct();
    v.SetAll = 0;
    PutSettingsFileValues(v, m);
    EXPECT_EQ(TakeSettingsFileValues(m, false), v);
    EXPECT_EQ(m.GlobalSet, 1);
    EXPECT_EQ(m.CurrentInputDelay, 9);
    EXPECT_EQ(m.CommSettings, "9600,n,8,1");
}
