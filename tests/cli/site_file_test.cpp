// The site file: its two forms, comments, and what it refuses.
#include "cli/site_file.h"
#include "link/mapped_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace pelmora {
namespace {

// Three spellings of one site: a CSV with a header, a quoted settings column, "#" and "//" comment
// lines and a blank line; a headerless CSV whose settings run unquoted over four columns, with
// CRLF endings; and a JSON list with comment lines. Each must give the same two panels.
TEST(SiteFile, ReadsCsvAndJsonAlike) {
    const char* const forms[] = {
        "# plant\nname,port,settings,slave\np1,/dev/ttyUSB0,\"19200,e,8,1\",3\n"
        "\n  // gateway\np2,modbus-tcp://10.0.0.5:502,,17\n",
        "p1,/dev/ttyUSB0,19200,e,8,1,3\r\np2,modbus-tcp://10.0.0.5:502,,17\r\n",
        "# plant\n[\n {\"name\": \"p1\", \"port\": \"/dev/ttyUSB0\", \"settings\": \"19200,e,8,1\","
        " \"slave\": 3},\n  // gateway\n {\"name\": \"p2\", \"port\": "
        "\"modbus-tcp://10.0.0.5:502\", \"slave\": 17}\n]\n",
    };
    // An ASSERT that fails returns from the whole test, so the forms after the failing one go
    // unchecked.
    for (const char* text : forms) {
        const SiteLoad site = ParseSite(text);
        ASSERT_EQ(site.error, "") << text;
        ASSERT_EQ(site.panels.size(), 2u) << text;
        EXPECT_EQ(site.panels[0].name, "p1");
        EXPECT_EQ(site.panels[0].settings, "19200,e,8,1");
        EXPECT_EQ(site.panels[0].slave, 3);
        EXPECT_EQ(site.panels[1].port, "modbus-tcp://10.0.0.5:502");
        // Settings come out empty both for an empty CSV column and for a JSON entry that leaves
        // the key out.
        EXPECT_EQ(site.panels[1].settings, "");
        EXPECT_EQ(site.panels[1].slave, 17);
    }
}

// The RS-485 direction: a fifth CSV column (after quoted or unquoted settings), "rs485" in
// JSON; empty or left out leaves it to the port map.
TEST(SiteFile, ReadsTheRs485Direction) {
    // p1 names rts-high: as a fifth column after quoted settings, after the unquoted ones, and as
    // "rs485" in JSON. p2 has an empty trailing column (or no key), and p3 has no fifth column at
    // all.
    const char* const forms[] = {
        "name,port,settings,slave,rs485\np1,/dev/ttyUSB0,\"19200,e,8,1\",3,rts-high\n"
        "p2,/dev/ttyUSB1,,4,\np3,COM2,,5\n",
        "p1,/dev/ttyUSB0,19200,e,8,1,3,rts-high\np2,/dev/ttyUSB1,,4,\np3,COM2,,5\n",
        "[{\"name\": \"p1\", \"port\": \"/dev/ttyUSB0\", \"settings\": \"19200,e,8,1\", \"slave\": "
        "3,"
        " \"rs485\": \"rts-high\"}, {\"name\": \"p2\", \"port\": \"/dev/ttyUSB1\", \"slave\": 4},"
        " {\"name\": \"p3\", \"port\": \"COM2\", \"slave\": 5}]",
    };
    // The resolver is global: here it answers RtsLow for 2 and Off otherwise, so p3 on COM2 gets
    // RtsLow from it while p2, with an empty column and a device path, gets Off.
    SetRs485Resolver([](int n) { return n == 2 ? Rs485Mode::RtsLow : Rs485Mode::Off; });
    for (const char* text : forms) {
        const SiteLoad site = ParseSite(text);
        ASSERT_EQ(site.error, "") << text;
        ASSERT_EQ(site.panels.size(), 3u) << text;
        EXPECT_EQ(site.panels[0].settings, "19200,e,8,1");
        EXPECT_EQ(site.panels[0].slave, 3);
        EXPECT_EQ(site.panels[0].rs485, Rs485Mode::RtsHigh) << text;
        // An empty or missing column leaves the direction unset, not Off: SitePanelRs485 then asks
        // the resolver.
        EXPECT_FALSE(site.panels[1].rs485) << text;
        EXPECT_EQ(SitePanelRs485(site.panels[0]), Rs485Mode::RtsHigh);
        EXPECT_EQ(SitePanelRs485(site.panels[1]), Rs485Mode::Off);    // a device path
        EXPECT_EQ(SitePanelRs485(site.panels[2]), Rs485Mode::RtsLow); // COM2 in the port map
    }
    // Clearing the resolver keeps it out of later tests.
    SetRs485Resolver(nullptr);
}

// Each case pairs a file with the start of the message it must give: the address range 1 to 247,
// the broadcast and reserved addresses, bad parity, column counts, rs485 values, name rules,
// duplicates, Windows device names and a control character in the port.
TEST(SiteFile, RefusesWhatItCannotUse) {
    const std::pair<const char*, const char*> cases[] = {
        {"p1,/dev/x,,256\n", "line 1: p1: the slave address must be 1 to 247"},
        {"# the plant\np1,/dev/x,,3\np2,/dev/x,,0\n",
         "line 3: p2: address 0 is the broadcast address: a request to it reaches every panel on "
         "the line and none answers (panels take 1 to 247)"},
        {"p1,/dev/x,,248\n", "line 1: p1: address 248 is one Modbus reserves (248 to 255)"},
        {"[{\"name\": \"p1\", \"port\": \"/dev/x\", \"slave\": 0}]",
         "panel 1: p1: address 0 is the broadcast address"},
        {"p1,/dev/x,\"19200,q,8,1\",1\n", "line 1: p1: settings need"},
        {"p1,/dev/x,1\n", "line 1: needs name,port,settings,slave"},
        {"p1,/dev/x,,1,rts-up\n",
         "line 1: p1: rs485 must be off, rts-high or rts-low, not \"rts-up\""},
        {"p1,/dev/x,,1,off,more\n", "line 1: needs name,port,settings,slave"},
        {"[{\"name\": \"p1\", \"port\": \"/dev/x\", \"slave\": 1, \"rs485\": true}]",
         "panel 1: p1: rs485 must be off, rts-high or rts-low"},
        {".hidden,/dev/x,,1\n", "line 1: the name \".hidden\""},
        {"a/b,/dev/x,,1\n", "line 1: the name \"a/b\""},
        {"p1,,,1\n", "line 1: p1 needs a port"},
        {"p1,modbus-tcp://host,,1\n", "line 1: p1: "},
        {"p1,/dev/x,,1\np1,/dev/y,,2\n", "the name p1 is used twice"},
        {"[{\"name\": \"p1\", \"port\": \"/dev/x\", \"slave\": 1.5}]", "panel 1: needs"},
        {"[\n{\"name\": \"p1\",,}]", "line 2: "},
        {"{\"panel\": []}", "needs a list of panels"},
        {"# only a comment\n", "lists no panel"},
        // One file on Windows: a duplicate everywhere.
        {"Pump1,/dev/x,,1\npump2,/dev/x,,2\npump1,/dev/x,,3\n",
         "the name pump1 is used twice (as Pump1): names that differ only in case are one file "
         "on Windows"},
        {"[{\"name\": \"fan\", \"port\": \"/dev/x\", \"slave\": 1},"
         " {\"name\": \"FAN\", \"port\": \"/dev/y\", \"slave\": 2}]",
         "the name FAN is used twice (as fan)"},
        // Windows' device names, in any case and with any extension, are no file names there.
        {"p1,/dev/x,,1\nCON,/dev/x,,2\n", "line 2: the name \"CON\" is a device on Windows"},
        {"nul.backup,/dev/x,,1\n", "line 1: the name \"nul.backup\" is a device on Windows"},
        {"Com1,/dev/x,,1\n", "line 1: the name \"Com1\" is a device on Windows"},
        {"lpt9.a.b,/dev/x,,1\n", "line 1: the name \"lpt9.a.b\" is a device on Windows"},
        {"[{\"name\": \"aux\", \"port\": \"/dev/x\", \"slave\": 1}]",
         "panel 1: the name \"aux\" is a device on Windows"},
        {"p1,/dev/tty\x1b[2J,,1\n", "line 1: p1: the port \"/dev/tty\x1b[2J\" holds a control"},
    };
    for (const auto& [text, error] : cases) {
        const SiteLoad site = ParseSite(text);
        EXPECT_EQ(site.error.rfind(error, 0), 0u) << text << " gave " << site.error;
        // A refusal keeps no panel, even where earlier lines were valid: p1 in the broadcast case
        // is dropped too.
        EXPECT_TRUE(site.panels.empty());
    }
}

// Names near the device names of Windows are ordinary ones.
TEST(SiteFile, TakesNamesThatOnlyLookLikeDevices) {
    // com10, console, lpt, com, nul_1 and prn-2.dat only resemble device names: a number past the
    // single digit, no digit, or an underscore or dash where a dot would start the extension. All
    // six are accepted.
    const SiteLoad site = ParseSite("com10,/dev/x,,1\nconsole,/dev/x,,2\nlpt,/dev/x,,3\n"
                                    "com,/dev/x,,4\nnul_1,/dev/x,,5\nprn-2.dat,/dev/x,,6\n");
    EXPECT_EQ(site.error, "");
    EXPECT_EQ(site.panels.size(), 6u);
}

// What spreadsheets write: a UTF-8 byte order mark before the first line.
TEST(SiteFile, ReadsPastAByteOrderMark) {
    // The mark is skipped before a CSV header with CRLF endings, a headerless line, a JSON list,
    // and a "#" comment ahead of a JSON object holding "panels".
    const char* const forms[] = {
        "\xEF\xBB\xBFname,port,settings,slave\r\np1,/dev/ttyUSB0,\"19200,e,8,1\",3\r\n",
        "\xEF\xBB\xBFp1,/dev/ttyUSB0,19200,e,8,1,3\n",
        "\xEF\xBB\xBF[{\"name\": \"p1\", \"port\": \"/dev/ttyUSB0\", \"settings\": "
        "\"19200,e,8,1\", \"slave\": 3}]\n",
        "\xEF\xBB\xBF# plant\n{\"panels\": [{\"name\": \"p1\", \"port\": \"/dev/ttyUSB0\", "
        "\"settings\": \"19200,e,8,1\", \"slave\": 3}]}\n",
    };
    for (const char* text : forms) {
        const SiteLoad site = ParseSite(text);
        ASSERT_EQ(site.error, "") << text;
        ASSERT_EQ(site.panels.size(), 1u) << text;
        EXPECT_EQ(site.panels[0].name, "p1");
        EXPECT_EQ(site.panels[0].slave, 3);
    }
}

// The file's text in a message reaches the terminal as the scan's does: control characters
// escaped, so no escape sequence of the file's takes effect.
TEST(SiteFile, MessagesEscapeTheFilesControlCharacters) {
    // The file is written in binary so its bytes, ESC included, reach LoadSite unchanged.
    const std::string path = ::testing::TempDir() + "site-with-escapes.csv";
    { std::ofstream(path, std::ios::binary) << "p\x1b[31m1,/dev/x,,1\n"; }
    const SiteLoad site = LoadSite(path);
    // Removing the file before the checks means a failing expectation leaves nothing behind.
    std::remove(path.c_str());
    // LoadSite puts the path before the parser's message. The ESC shows as \x1B, while "[31m"
    // stays literal.
    EXPECT_EQ(site.error, path + ": line 1: the name \"p\\x1B[31m1\" must be letters, digits, "
                                 "'-', '_' or '.' (not first), at most 64");
}

} // namespace
} // namespace pelmora
