/*
 * Checks three readers of "baud,parity,data bits,stop bits" text. ReadSettingsPositions takes
 * single characters at fixed offsets after the first comma, whatever they are. ParseLineSettings
 * accepts only well-formed text, can fill an empty data-bits field from the current settings, and
 * LineSettingsText writes the result back. BaudOfSettings reads the digits before the first comma
 * leniently.
 */
#include "link/line_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pelmora;

namespace {

struct PositionCase {
    const char* name;
    std::string text;
    std::string baud, parity, dataBits, stopBits;
};

// Names the case in gtest's output instead of printing its fields.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsPositionsTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(SettingsPositionsTest, ReadsFixedPlacesAfterTheFirstComma) {
    const PositionCase& c = GetParam();
    const SettingsPositions f = ReadSettingsPositions(c.text);
    EXPECT_EQ(f.Baud, c.baud);
    EXPECT_EQ(f.Parity, c.parity);
    EXPECT_EQ(f.DataBits, c.dataBits);
    EXPECT_EQ(f.StopBits, c.stopBits);
}

// Each field is the one character at the first comma plus one, three and five, or empty past the
// end: in "9600,N,,2" the comma sits at 4, so data bits is the comma at 7 and stop bits falls at
// 9, beyond the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsPositionsTest,
    ::testing::Values(PositionCase{"usual", "19200,e,8,1", "19200", "e", "8", "1"},
                      // Positions, not fields: an empty data-bits field shifts the stop bits.
                      PositionCase{"empty_data_bits", "9600,N,,2", "9600", "N", ",", ""},
                      PositionCase{"no_comma", "9600", "9600", "", "", ""},
                      PositionCase{"cut_short", "300,o,7", "300", "o", "7", ""},
                      PositionCase{"empty", "", "", "", "", ""}),
    [](const ::testing::TestParamInfo<PositionCase>& info) {
        return std::string(info.param.name);
    });

TEST(ParseLineSettings, LineFormsAndCurrentDataBits) {
    const LineSettings current{1200, 'n', 7, 1};
    // The empty data-bits field takes 7 from current, and the parity letter comes back lower case.
    const std::optional<LineSettings> a = ParseLineSettings("57600,O,,1.5", current);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Baud, 57600);
    EXPECT_EQ(a->Parity, 'o');
    EXPECT_EQ(a->DataBits, 7);
    EXPECT_EQ(a->StopBits, 1.5);
    EXPECT_EQ(LineSettingsText(*a), "57600,o,7,1.5");
    EXPECT_EQ(LineSettingsText(*ParseLineSettings("300,s,4,2")), "300,s,4,2");
    // Rejected in turn: a sign, a space, a baud one past the largest int, three data bits, a stop
    // of "1.0", an empty parity and a trailing comma.
    for (const char* bad : {"+9600,n,8,1", "9600 ,n,8,1", "2147483648,n,8,1", "9600,n,3,1",
                            "9600,n,8,1.0", "9600,,8,1", "9600,n,8,1,"})
        EXPECT_FALSE(ParseLineSettings(bad)) << bad;
}

TEST(BaudOfSettings, LenientDigitsBeforeTheFirstComma) {
    // Spaces are skipped and reading stops at the first other character, so "96x00" gives 96 and
    // no digits give 0.
    EXPECT_EQ(BaudOfSettings(" 19 200,e,8,1"), 19200);
    EXPECT_EQ(BaudOfSettings("96x00,n,8,1"), 96);
    EXPECT_EQ(BaudOfSettings(",n,8,1"), 0);
}

} // namespace
