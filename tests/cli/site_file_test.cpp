// The site file: its two forms, comments, and what it refuses.
#include "cli/site_file.h"
#include "link/mapped_port.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(SiteFile, ReadsCsvAndJsonAlike) {
    const char* const forms[] = {
        "# plant\nname,port,settings,slave\np1,/dev/ttyUSB0,\"19200,e,8,1\",3\n"
        "\n  // gateway\np2,modbus-tcp://10.0.0.5:502,,17\n",
        "p1,/dev/ttyUSB0,19200,e,8,1,3\r\np2,modbus-tcp://10.0.0.5:502,,17\r\n",
        "# plant\n[\n {\"name\": \"p1\", \"port\": \"/dev/ttyUSB0\", \"settings\": \"19200,e,8,1\","
        " \"slave\": 3},\n  // gateway\n {\"name\": \"p2\", \"port\": "
        "\"modbus-tcp://10.0.0.5:502\", \"slave\": 17}\n]\n",
    };
    for (const char* text : forms) {
        const SiteLoad site = ParseSite(text);
        ASSERT_EQ(site.error, "") << text;
        ASSERT_EQ(site.panels.size(), 2u) << text;
        EXPECT_EQ(site.panels[0].name, "p1");
        EXPECT_EQ(site.panels[0].settings, "19200,e,8,1");
        EXPECT_EQ(site.panels[0].slave, 3);
        EXPECT_EQ(site.panels[1].port, "modbus-tcp://10.0.0.5:502");
        EXPECT_EQ(site.panels[1].settings, "");
        EXPECT_EQ(site.panels[1].slave, 17);
    }
}

// The RS-485 direction: a fifth CSV column (after quoted or unquoted settings), "rs485" in
// JSON; empty or left out leaves it to the port map.
TEST(SiteFile, ReadsTheRs485Direction) {
    const char* const forms[] = {
        "name,port,settings,slave,rs485\np1,/dev/ttyUSB0,\"19200,e,8,1\",3,rts-high\n"
        "p2,/dev/ttyUSB1,,4,\np3,COM2,,5\n",
        "p1,/dev/ttyUSB0,19200,e,8,1,3,rts-high\np2,/dev/ttyUSB1,,4,\np3,COM2,,5\n",
        "[{\"name\": \"p1\", \"port\": \"/dev/ttyUSB0\", \"settings\": \"19200,e,8,1\", \"slave\": "
        "3,"
        " \"rs485\": \"rts-high\"}, {\"name\": \"p2\", \"port\": \"/dev/ttyUSB1\", \"slave\": 4},"
        " {\"name\": \"p3\", \"port\": \"COM2\", \"slave\": 5}]",
    };
    SetRs485Resolver([](int n) { return n == 2 ? Rs485Mode::RtsLow : Rs485Mode::Off; });
    for (const char* text : forms) {
        const SiteLoad site = ParseSite(text);
        ASSERT_EQ(site.error, "") << text;
        ASSERT_EQ(site.panels.size(), 3u) << text;
        EXPECT_EQ(site.panels[0].settings, "19200,e,8,1");
        EXPECT_EQ(site.panels[0].slave, 3);
        EXPECT_EQ(site.panels[0].rs485, Rs485Mode::RtsHigh) << text;
        EXPECT_FALSE(site.panels[1].rs485) << text;
        EXPECT_EQ(SitePanelRs485(site.panels[0]), Rs485Mode::RtsHigh);
        EXPECT_EQ(SitePanelRs485(site.panels[1]), Rs485Mode::Off);    // a device path
        EXPECT_EQ(SitePanelRs485(site.panels[2]), Rs485Mode::RtsLow); // COM2 in the port map
    }
    SetRs485Resolver(nullptr);
}

TEST(SiteFile, RefusesWhatItCannotUse) {
    const std::pair<const char*, const char*> cases[] = {
        {"p1,/dev/x,,256\n", "line 1: p1: the slave address must be 0 to 255"},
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
    };
    for (const auto& [text, error] : cases) {
        const SiteLoad site = ParseSite(text);
        EXPECT_EQ(site.error.rfind(error, 0), 0u) << text << " gave " << site.error;
        EXPECT_TRUE(site.panels.empty());
    }
}

} // namespace
} // namespace pelmora
