/*
 * Checks the text form of registry exports. ParseRegText turns REGEDIT text into a RegDocument of
 * keys and their entries, or into nothing when any line is damaged, and FormatRegText writes the
 * document back. LookupRegValue and SetRegValue find or change one value, matching key paths and
 * value names without regard to case. DecodeRegData turns an entry's raw data text into a type and
 * bytes. Text from other tools, with its comments, continuation lines and deletions, must come
 * back byte for byte, and an edit must touch only the value it names.
 */
#include "storage/reg_text.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

// This is the key of kForeign's first section, so values set under it edit that section instead of
// adding one.
const char* const kPelmora = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora";

// What another tool or the user may have put into the file.
const char* const kForeign = "REGEDIT4\r\n"
                             "\r\n"
                             "; written by hand\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
                             "\"CommSettings\"=\"9600,n,8,2\"\r\n"
                             "; COM3 is the adapter on the left\r\n"
                             "@=\"default\"\r\n"
                             "\"Blob\"=hex:01,02,ff,\\\r\n"
                             "  10,20\r\n"
                             "\"Path\"=hex(2):25,00\r\n"
                             "\"Gone\"=-\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                             "\"A \\\"quoted\\\" name\"=\"C:\\\\dir\\\\\"\r\n"
                             "\r\n";

} // namespace

TEST(RegText, ForeignFileSurvivesARoundTrip) {
    // Comments, blank lines, the "@" default, the continued hex line and the "=-" deletion all
    // come back unchanged, so the document keeps each line's text as it was.
    const std::optional<RegDocument> doc = ParseRegText(kForeign);
    ASSERT_TRUE(doc);
    EXPECT_EQ(FormatRegText(*doc), kForeign);
    ASSERT_EQ(doc->keys.size(), 2u);
    // Entry names are kept unescaped.
    EXPECT_EQ(doc->keys[1].entries[0].name, "A \"quoted\" name");
    // Lookup ignores case in the key path and in the value name, and gives the raw data text after
    // "=", quotes included.
    EXPECT_EQ(LookupRegValue(*doc, "hkey_local_machine\\software\\PELMORA", "commsettings")->data,
              "\"9600,n,8,2\"");
}

TEST(RegText, SetValueChangesOnlyThatValue) {
    RegDocument doc = *ParseRegText(kForeign);
    // The lower-case name still finds "CommSettings". Only the data text changes and the name
    // keeps its spelling, since the expected text replaces nothing else.
    SetRegValue(doc, kPelmora, "commsettings", RegStringData("19200,e,8,1"));
    // A new value goes at the end of its key's block, before the blank line that parts it from the
    // next key.
    SetRegValue(doc, kPelmora, "RunStatus", RegDwordData(0xFFFFFFFF));
    // A key not yet present becomes a new section at the end of the text, followed by a blank
    // line.
    SetRegValue(doc, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports", "COM1",
                RegStringData("/dev/ttyUSB0"));
    std::string expected = kForeign;
    // 10 is the length of "9600,n,8,2".
    expected.replace(expected.find("9600,n,8,2"), 10, "19200,e,8,1");
    expected.insert(expected.find("\r\n[HKEY_CURRENT_USER"), "\"RunStatus\"=dword:ffffffff\r\n");
    expected +=
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n\"COM1\"=\"/dev/ttyUSB0\"\r\n\r\n";
    EXPECT_EQ(FormatRegText(doc), expected);
}

TEST(RegText, LastMentionCounts) {
    // "K" and "k" are the same key and both hold "v". Lookup takes the later mention, dword:2.
    RegDocument doc = *ParseRegText("REGEDIT4\n\n[K]\n\"v\"=dword:1\n[k]\n\"V\"=dword:2\n");
    EXPECT_EQ(LookupRegValue(doc, "K", "v")->data, "dword:2");
    // The set changes that same later entry and pads its data to eight hex digits.
    SetRegValue(doc, "K", "v", RegDwordData(3));
    EXPECT_EQ(doc.keys[0].entries[0].data, "dword:1");
    EXPECT_EQ(LookupRegValue(doc, "K", "v")->data, "dword:00000003");
}

TEST(RegText, DataForms) {
    struct Case {
        const char* data;
        std::uint32_t type;
        std::string bytes;
    };
    // A string decodes unescaped, with a zero byte added, so "" gives one byte. A dword takes one
    // to eight hex digits and gives four bytes, low byte first, so "1f" gives 1F 00 00 00. "hex:"
    // is type 3 and "hex(n)" is type n read in hex, so "b" is 11.
    const Case cases[] = {
        {"\"19200,e,8,1\"", kRegSz, std::string("19200,e,8,1\0", 12)},
        {"\"a\\\\b\\\"c\"  ", kRegSz, std::string("a\\b\"c\0", 6)},
        {"\"\"", kRegSz, std::string(1, '\0')},
        {"dword:00000001", kRegDword, std::string("\x01\0\0\0", 4)},
        {"DWORD:FFFFFFFF", kRegDword, "\xff\xff\xff\xff"},
        {"dword:1f", kRegDword, std::string("\x1f\0\0\0", 4)},
        {"hex:", 3, ""},
        {"hex:41, 42 ,00", 3, std::string("AB\0", 3)},
        {"hex(7):41,00,\\\n 00", 7, std::string("A\0\0", 3)},
        {"hex(b):01", 11, "\x01"},
    };
    for (const Case& c : cases) {
        const std::optional<RegData> d = DecodeRegData(c.data);
        ASSERT_TRUE(d) << c.data;
        EXPECT_EQ(d->type, c.type) << c.data;
        EXPECT_EQ(d->bytes, c.bytes) << c.data;
    }
    // These are refused: an unquoted or unclosed string, text after the closing quote, a dword
    // with no digits, nine digits or a non-hex digit, a one-digit or unseparated hex byte, a
    // broken type, and a missing colon.
    for (const char* bad :
         {"", "19200", "\"open", "\"a\" b", "dword:", "dword:123456789", "dword:12g", "hex:1",
          "hex:0102", "hex(:01", "hex()", "hex(z):01", "hex 01"})
        EXPECT_FALSE(DecodeRegData(bad)) << bad;
}

TEST(RegText, DamagedTextDoesNotParse) {
    // Any one of these faults refuses the whole text. The header must be the very first line, and
    // a continuation may not end the file.
    const char* const cases[] = {
        "",
        "REGEDIT5\r\n",
        "\r\nREGEDIT4\r\n",
        "REGEDIT4\r\n\"v\"=dword:00000001\r\n",    // a value before any key
        "REGEDIT4\r\n[K\r\n",                      // key without its bracket
        "REGEDIT4\r\n[]\r\n",                      // key without a path
        "REGEDIT4\r\n[K]\r\nv=dword:00000001\r\n", // name without quotes
        "REGEDIT4\r\n[K]\r\n\"v\" dword:1\r\n",    // no "="
        "REGEDIT4\r\n[K]\r\n\"v\"=dword:xyz\r\n",
        "REGEDIT4\r\n[K]\r\n\"v\"=hex:01,\\\r\n", // continuation to nowhere
        "REGEDIT4\r\n[K]\r\ngarbage\r\n",
        "\x01\x02 binary",
    };
    for (const char* text : cases)
        EXPECT_FALSE(ParseRegText(text)) << text;
}

TEST(RegText, HeadersLineEndsAndMark) {
    // These are accepted: the header alone, LF line ends, a missing final line end, a UTF-8 byte
    // order mark before the version 5 header, and spaces around lines and around "=".
    const char* const cases[] = {
        "REGEDIT4",
        "REGEDIT4\n\n[K]\n\"v\"=\"x\"",
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[K]\r\n\"v\"=\"x\"\r\n",
        "REGEDIT4  \r\n  [K]  \r\n  \"v\" = \"x\"  \r\n",
    };
    for (const char* text : cases)
        EXPECT_TRUE(ParseRegText(text)) << text;
}
