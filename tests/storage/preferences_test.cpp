/*
 * These tests cover loading and saving the preferences through a registry-style text file kept in
 * a private config folder. Values are written under the LocalMachine preferences key with the
 * registry helpers, then read back with LoadPreferences into a SettingsModel. The tests check the
 * first-run defaults and when port, slave and serial settings are accepted or reset together. They
 * also cover values that do not fit, the exact saved text, one file rewrite per batch, a damaged
 * store reported once, the port map and the network timeout.
 */
#include "storage/preferences.h"

#include "storage/registry.h"
#include "tests/support/config_home.h"

#include "tests/support/store_rewrites.h"
#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pelmora;

namespace {

constexpr RegistryRoot kHklm = RegistryRoot::LocalMachine;

// Writes a 32-bit value under the preferences key.
void Store(const char* name, std::int32_t value) {
    WriteRegistryDword(kHklm, kPreferencesKey, name, value);
}

// With the config-home mixin, each test starts with no store file.
class Preferences : public ::testing::Test, protected test::ConfigHome {};

} // namespace

TEST_F(Preferences, FirstRunGivesTheDefaults) {
    SettingsModel m;
    LoadPreferences(m);
    EXPECT_EQ(m.CommSettings, "19200,e,8,1");
    EXPECT_EQ(m.CommPortNo, 1);
    EXPECT_EQ(m.SlaveNo, 0);
    EXPECT_EQ(m.WindowCount, 12);
    EXPECT_FALSE(m.ShowCommSetting);
    EXPECT_EQ(m.GlobalSet, 0);
    EXPECT_EQ(m.FormTop, 0);
    EXPECT_EQ(m.FormLeft, 0);
    EXPECT_EQ(m.RunStatus, 0);
    // Loading with nothing stored must not create the file.
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
}

// Serial settings, port and slave stand or fall together: one unusable value resets all three and
// hides the comm settings. Global Set, Form Top and RunStatus load as stored in every row. Ports 1
// to 8 and slaves 0 to 255 pass.
TEST_F(Preferences, SerialChecks) {
    struct Case {
        std::string settings;
        std::int32_t port, slave, windows;
        bool usable;
    };
    const Case cases[] = {
        {"9600,n,8,2", 3, 17, 24, true},
        {"57600,o,8,1", 8, 255, 40, true},
        {"300,e,8,1", 1, 0, 8, true},
        {"9600,e,8,2", 3, 17, 24, false},
        {"19200,E,8,1", 3, 17, 24, false},
        {"14400,e,8,1", 3, 17, 24, false},
        {"9600,n,7,1", 3, 17, 24, false},
        {"9600,n,8,3", 3, 17, 24, false},
        {"9600,x,8,1", 3, 17, 24, false},
        {"19200e81", 3, 17, 24, false},
        {"", 3, 17, 24, false}, // stored as " "
        {"9600,n,8,2", 3, 256, 24, false},
        {"9600,n,8,2", 3, -1, 24, false},
        // The stored window count is never used, so it cannot make the port settings unusable:
        // a panel of any size leaves them as they were.
        {"9600,n,8,2", 3, 17, 10, true},
        {"9600,n,8,2", 3, 17, 44, true},
        {"9600,n,8,2", 3, 17, 4, true},
        {"9600,n,8,2", 3, 17, 64, true},
        {"9600,n,8,2", 3, 17, 0, true},
        {"9600,n,8,2", 3, 17, -1, true},
        {"9600,n,8,2", 9, 17, 24, false},
        {"9600,n,8,2", 0, 17, 24, false},
    };
    for (const Case& c : cases) {
        WriteRegistryText(kHklm, kPreferencesKey, "CommSettings", c.settings);
        Store("CommPortNo", c.port);
        Store("SlaveNo", c.slave);
        Store("WindowNo", c.windows);
        // -1 is the stored "true" that the usable rows read back.
        Store("Show Comm Setting", -1);
        Store("Global Set", 1);
        Store("Form Top", 1440);
        Store("RunStatus", 1);
        SettingsModel m;
        LoadPreferences(m);
        const std::string what = c.settings + " port " + std::to_string(c.port) + " slave " +
                                 std::to_string(c.slave) + " windows " + std::to_string(c.windows);
        if (c.usable) {
            EXPECT_EQ(m.CommSettings, c.settings) << what;
            EXPECT_EQ(m.CommPortNo, c.port) << what;
            EXPECT_EQ(m.SlaveNo, c.slave) << what;
            EXPECT_TRUE(m.ShowCommSetting) << what;
        } else {
            EXPECT_EQ(m.CommSettings, "19200,e,8,1") << what;
            EXPECT_EQ(m.CommPortNo, 1) << what;
            EXPECT_EQ(m.SlaveNo, 0) << what;
            EXPECT_FALSE(m.ShowCommSetting) << what;
        }
        // The window count loads as 12 whatever was stored.
        EXPECT_EQ(m.WindowCount, 12) << what;
        EXPECT_EQ(m.GlobalSet, 1) << what;
        EXPECT_EQ(m.FormTop, 1440) << what;
        EXPECT_EQ(m.RunStatus, 1) << what;
    }
}

// Only 1 gives a Global Set of 1, and 0, 2 and -1 all give 0. Form Top 70000 does not fit 16 bits
// and loads as 0, while -32768 is kept. A slave stored as text loads as 0, yet the port stays 2.
TEST_F(Preferences, NumbersThatDoNotFit) {
    WriteRegistryText(kHklm, kPreferencesKey, "CommSettings", "9600,n,8,2");
    Store("CommPortNo", 2);
    Store("WindowNo", 16);
    const std::pair<std::int32_t, std::int16_t> globalSet[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}};
    for (const auto& [stored, loaded] : globalSet) {
        Store("Global Set", stored);
        Store("Form Top", 70000);
        Store("Form Left", -32768);
        WriteRegistryText(kHklm, kPreferencesKey, "SlaveNo", "twelve");
        SettingsModel m;
        LoadPreferences(m);
        EXPECT_EQ(m.GlobalSet, loaded) << stored;
        EXPECT_EQ(m.FormTop, 0);
        EXPECT_EQ(m.FormLeft, -32768);
        EXPECT_EQ(m.SlaveNo, 0);
        EXPECT_EQ(m.CommPortNo, 2);
    }
}

TEST_F(Preferences, SaveWritesEightValuesInOrderAndLoadsBack) {
    SettingsModel m;
    m.CommSettings = "38400,o,8,1";
    m.CommPortNo = 4;
    m.SlaveNo = 200;
    m.WindowCount = 32;
    m.ShowCommSetting = true;
    m.GlobalSet = 0;
    SavePreferences(m, true, 1234.5, 1235.5);
    SetRunStatus(1);
    // Halves round to the even neighbour: 1234.5 gives 1234 (0x4d2) and 1235.5 gives 1236 (0x4d4).
    // True is stored as ffffffff, and Global Set is written as 1 although the model holds 0.
    EXPECT_EQ(ReadStore(), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
                           "\"CommSettings\"=\"38400,o,8,1\"\r\n"
                           "\"CommPortNo\"=dword:00000004\r\n"
                           "\"SlaveNo\"=dword:000000c8\r\n"
                           "\"WindowNo\"=dword:00000020\r\n"
                           "\"Show Comm Setting\"=dword:ffffffff\r\n"
                           "\"Global Set\"=dword:00000001\r\n"
                           "\"Form Top\"=dword:000004d2\r\n"
                           "\"Form Left\"=dword:000004d4\r\n"
                           "\"RunStatus\"=dword:00000001\r\n\r\n");
    SettingsModel back;
    LoadPreferences(back);
    EXPECT_EQ(back.CommSettings, "38400,o,8,1");
    EXPECT_EQ(back.CommPortNo, 4);
    EXPECT_EQ(back.SlaveNo, 200);
    // The stored 32 is not loaded back; the count is 12 again.
    EXPECT_EQ(back.WindowCount, 12);
    EXPECT_TRUE(back.ShowCommSetting);
    EXPECT_EQ(back.GlobalSet, 1);
    EXPECT_EQ(back.FormTop, 1234);
    EXPECT_EQ(back.FormLeft, 1236);
    EXPECT_EQ(back.RunStatus, 1);
    SetRunStatus(0);
    // Single values read back as their text.
    EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "RunStatus"), "0");
}

TEST_F(Preferences, EachBatchIsOneRewrite) {
    // Counts rewrites of the store file; each of the three batches below must rewrite it exactly
    // once.
    test::StoreRewrites rewrites(StoreFile());
    SettingsModel m;
    ApplyPreferenceDefaults(m);
    SetRunStatus(1);
    EXPECT_EQ(rewrites.Take(), 1);
    // The dialog's OK: the eight preferences.
    SavePreferences(m, false, 10, 20);
    EXPECT_EQ(rewrites.Take(), 1);
    // The exit: the eight preferences and the run marker.
    m.SlaveNo = 7;
    // The fifth argument carries the run marker, which loads back as 0.
    SavePreferences(m, true, 30, 40, 0);
    EXPECT_EQ(rewrites.Take(), 1);
    SettingsModel back;
    LoadPreferences(back);
    EXPECT_EQ(back.SlaveNo, 7);
    EXPECT_EQ(back.GlobalSet, 1);
    EXPECT_EQ(back.FormTop, 30);
    EXPECT_EQ(back.RunStatus, 0);
}

TEST_F(Preferences, DamagedStoreIsReportedOnceWithItsCopy) {
    // UTF-16 with its byte order mark, as the registry editor exports by default
    WriteStore(std::string("\xFF\xFER\0E\0G\0E\0D\0I\0T\0"
                           "4\0",
                           18));
    SettingsModel m;
    LoadPreferences(m);
    EXPECT_EQ(m.CommSettings, "19200,e,8,1");
    SetRunStatus(1);
    // The notice is given once, after a load has reset the store, and a later load of the reset
    // store gives none.
    const std::optional<std::string> notice = PreferencesResetNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, "The preferences could not be read and were reset to the defaults; the "
                       "damaged file is kept as " +
                           StoreFile().string() + ".bad");
    EXPECT_EQ(PreferencesResetNotice(), std::nullopt);
    LoadPreferences(m);
    EXPECT_EQ(PreferencesResetNotice(), std::nullopt);
}

TEST_F(Preferences, PortMap) {
    WriteStore("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
               "\"COM1\"=\"/dev/ttyUSB0\"\r\n"
               "\"COM2\"=\" \"\r\n"
               "\"COM8\"=\"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\"\r\n"
               "\"COM9\"=\"/dev/ttyS9\"\r\n");
    // A blank path, an unlisted port, port 0 and COM9 all give nothing, even though COM9 appears
    // in the file.
    const std::pair<int, std::optional<std::string>> cases[] = {
        {1, "/dev/ttyUSB0"}, {2, std::nullopt},
        {3, std::nullopt},   {8, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {9, std::nullopt},   {0, std::nullopt},
    };
    for (const auto& [com, path] : cases)
        EXPECT_EQ(ReadPortMapping(com), path) << com;
}

// What the map is given comes back as given; an empty path unmaps, and what the store could
// not give back whole is refused before it is written.
TEST_F(Preferences, PortMapWrittenAndReadBack) {
    // The longest path that is accepted is 254 bytes; 255 is refused.
    const std::string longest(254, 'x');
    WritePortMappings({{1, "/dev/ttyS1"}, {2, "/dev/serial/by-id/usb-Pelmora_Sim-if00"}, {9, "x"}});
    // The empty path removes COM1. The "x" written for COM9 is not read back.
    WritePortMappings({{1, ""}, {3, "modbus-tcp://10.0.0.7:502"}, {4, longest}});
    const std::pair<int, std::optional<std::string>> cases[] = {
        {1, std::nullopt},
        {2, "/dev/serial/by-id/usb-Pelmora_Sim-if00"},
        {3, "modbus-tcp://10.0.0.7:502"},
        {4, longest},
        {9, std::nullopt},
    };
    for (const auto& [com, path] : cases)
        EXPECT_EQ(ReadPortMapping(com), path) << com;

    EXPECT_EQ(PortMappingProblem(longest), "");
    EXPECT_EQ(PortMappingProblem(longest + "x"),
              "the path is 255 bytes long; the port map keeps 254 at most");
    EXPECT_EQ(PortMappingProblem("/dev/tty\nS1"), "the path holds a control character");
    // Bytes that are no UTF-8 text would be stored altered: refused, and text is kept exactly.
    const char* notText = "the path is not UTF-8 text; the port map cannot keep it exactly";
    EXPECT_EQ(PortMappingProblem("/dev/tty\xFF"), notText);
    EXPECT_EQ(PortMappingProblem("/dev/caf\xE9"), notText);
    EXPECT_EQ(PortMappingProblem("/dev/\xC0\xAF"), notText); // overlong "/"
    EXPECT_EQ(PortMappingProblem("/dev/\xE2\x82"), notText); // cut short
    // Valid two-, three- and four-byte UTF-8 sequences pass.
    EXPECT_EQ(PortMappingProblem("/dev/caf\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x94\x8C"), "");
    WritePortMappings({{6, "/dev/caf\xC3\xA9"}});
    EXPECT_EQ(ReadPortMapping(6), "/dev/caf\xC3\xA9");
    // Network paths are checked too: port 0 is outside 1 to 65535.
    EXPECT_EQ(PortMappingProblem("rtu-tcp://10.0.0.7:0"),
              "port must be 1 to 65535 in \"rtu-tcp://10.0.0.7:0\"");
}

TEST_F(Preferences, NetworkTimeout) {
    // With nothing stored, the given fallback comes back.
    EXPECT_EQ(ReadNetworkTimeout(1000), 1000); // missing
    const std::pair<std::int32_t, int> cases[] = {
        {0, 0}, {2500, 2500}, {32767, 32767}, {32768, 1000}, {-1, 1000}};
    for (const auto& [stored, read] : cases) {
        Store("NetworkTimeout", stored);
        EXPECT_EQ(ReadNetworkTimeout(1000), read) << stored;
    }
}
