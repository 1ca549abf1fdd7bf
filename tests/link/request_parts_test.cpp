// The one description of a request: what the communication log's Request column, pelmora-cli's
// -v lines and the error lines say a request asks.
#include "link/modbus_crc.h"
#include "link/request_parts.h"

#include <gtest/gtest.h>

#include <map>

using namespace pelmora;

namespace {

struct Case {
    const char* name;
    Bytes frame;
    std::string words;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RequestWordsTable : public ::testing::TestWithParam<Case> {};

TEST_P(RequestWordsTable, SayWhatTheRequestAsks) {
    EXPECT_EQ(RequestWords(DescribeRequest(GetParam().frame)), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RequestWordsTable,
    ::testing::Values(
        Case{"DeviceInformation", WithCrc({3, 0x03, 0x00, 0x00, 0x00, 0x08}),
             "read 0x0000 (8 registers)"},
        Case{"GeneralBlockWithoutCrc",
             {1, 0x03, 0x11, 0x00, 0x00, 0x05},
             "read 0x1100 (5 registers)"},
        // The register in lower-case hexadecimal, as the log has always shown it.
        Case{"LastPointsWrite", WithCrc({1, 0x10, 0x10, 0x7e, 0x00, 0x02, 0x04, 0, 1, 0, 2}),
             "write 0x107e (2 registers)"},
        Case{"OtherFunction", WithCrc({1, 0x06, 0x11, 0x00, 0x00, 0x01}), "function 6"},
        Case{"ReadCutShort", {1, 0x03, 0x11, 0x00, 0x00}, "function 3"},
        Case{"FunctionOnly", {1, 0x10}, "function 16"}, Case{"AddressOnly", {1}, ""},
        Case{"Nothing", {}, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The reader's language comes through the translator, place markers by their number (a
// language may put them in another order), and a filling is never read for markers itself.
std::string Translated(const char* english) {
    static const std::map<std::string, std::string> words{
        {kRequestRangeText, "%3 Register ab 0x%2 %1"},
        {kRequestReadText, "lesen"},
        {kRequestWriteText, "%2%1"},
        {kRequestFunctionText, "función %1"},
    };
    const auto found = words.find(english);
    return found == words.end() ? english : found->second;
}

TEST(RequestWordsTranslated, FillTheTranslatedTexts) {
    EXPECT_EQ(RequestWords(DescribeRequest({1, 0x03, 0x11, 0x00, 0x00, 0x05}), &Translated),
              "5 Register ab 0x1100 lesen");
    EXPECT_EQ(RequestWords(DescribeRequest({1, 0x10, 0x10, 0x00, 0x00, 0x1e}), &Translated),
              "30 Register ab 0x1000 %2%1");
    EXPECT_EQ(RequestWords(DescribeRequest({1, 0x2b}), &Translated), "función 43");
}

TEST(RequestVerbs, OnlyReadsAndWritesHaveOne) {
    EXPECT_STREQ(RequestVerb(DescribeRequest({1, 0x03})), "read");
    EXPECT_STREQ(RequestVerb(DescribeRequest({1, 0x10})), "write");
    EXPECT_EQ(RequestVerb(DescribeRequest({1, 0x06})), nullptr);
    EXPECT_EQ(RequestVerb(DescribeRequest({})), nullptr);
}

} // namespace
