// The preferences store on the Windows registry itself (run under Wine, whose registry serves
// the advapi32 calls). Every test starts and ends without the tool's key.
#include "storage/preferences.h"
#include "storage/registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

using namespace pelmora;

namespace {

constexpr RegistryRoot kHklm = RegistryRoot::LocalMachine;
const char* const kWriterFlag = "--write-as-previous-run";

void DeleteToolKey() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kPreferencesKey);
}

bool ToolKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPreferencesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

struct RawValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

// The value as the registry holds it, read past the store's own routines.
RawValue ReadRaw(const char* name) {
    RawValue raw;
    char buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kPreferencesKey, name, RRF_RT_ANY | RRF_NOEXPAND,
                     &raw.type, buffer, &size) == ERROR_SUCCESS)
        raw.bytes.assign(buffer, size);
    return raw;
}

// What the previous run left behind: its preferences and a run marker still at 1.
void WritePreviousRun() {
    SettingsModel m;
    m.CommSettings = "9600,n,8,2";
    m.CommPortNo = 3;
    m.SlaveNo = 255;
    m.WindowCount = 24;
    m.ShowCommSetting = true;
    SavePreferences(m, true, -1440, 2880.5, 1);
}

// Runs this program again as a separate process that writes the previous run's values.
DWORD RunWriterProcess() {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return 255;
    std::string command = "\"" + std::string(self) + "\" " + kWriterFlag;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 255;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

class WindowsRegistry : public ::testing::Test {
protected:
    void SetUp() override { DeleteToolKey(); }
    void TearDown() override { DeleteToolKey(); }
};

} // namespace

TEST_F(WindowsRegistry, MissingKeyReadsAsAbsentAndCreatesNothing) {
    EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "RunStatus"), "");
    SettingsModel m;
    LoadPreferences(m);
    EXPECT_EQ(m.CommSettings, "19200,e,8,1");
    EXPECT_EQ(m.CommPortNo, 1);
    EXPECT_EQ(m.WindowCount, 12);
    EXPECT_EQ(m.RunStatus, 0);
    EXPECT_EQ(ReadPortMapping(1), std::nullopt);
    EXPECT_FALSE(ToolKeyExists());
    EXPECT_EQ(PreferencesResetNotice(), std::nullopt);
    EXPECT_EQ(RegistryFilePath(), "");

    SetRunStatus(1);
    EXPECT_TRUE(ToolKeyExists());
    EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "Missing"), "");
    EXPECT_EQ(ReadRegistryValue(kHklm, "SOFTWARE\\Pelmora\\Missing", "RunStatus"), "");
}

TEST_F(WindowsRegistry, DwordsKeepTheirThirtyTwoBits) {
    struct Case {
        std::int32_t value;
        std::uint32_t bits;
        const char* read;
    };
    const Case cases[] = {
        {-1, 0xFFFFFFFFu, "-1"},
        {-32768, 0xFFFF8000u, "-32768"},
        {0, 0, "0"},
        {70000, 70000, "70000"},
    };
    for (const Case& c : cases) {
        WriteRegistryDword(kHklm, kPreferencesKey, "Show Comm Setting", c.value);
        const RawValue raw = ReadRaw("Show Comm Setting");
        EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD)) << c.value;
        ASSERT_EQ(raw.bytes.size(), 4u) << c.value;
        std::uint32_t bits = 0;
        std::memcpy(&bits, raw.bytes.data(), 4);
        EXPECT_EQ(bits, c.bits) << c.value;
        EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "Show Comm Setting"), c.read);
    }
}

TEST_F(WindowsRegistry, TextsRoundTrip) {
    const std::string longest(254, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"19200,e,8,1", "19200,e,8,1"},
        {"", " "},
        // Characters of the ANSI code page beyond ASCII, and UTF-8 bytes kept as they are.
        {"Z\xFC"
         "rich 20\xB0"
         "C",
         "Z\xFC"
         "rich 20\xB0"
         "C"},
        {"Z\xC3\xBCrich \xE2\x82\xAC", "Z\xC3\xBCrich \xE2\x82\xAC"},
        {longest, longest},
        {longest + "y", ""},
    };
    for (const auto& [text, read] : cases) {
        WriteRegistryText(kHklm, kPreferencesKey, "CommSettings", text);
        const RawValue raw = ReadRaw("CommSettings");
        EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ)) << text;
        EXPECT_EQ(raw.bytes, (text.empty() ? std::string(" ") : text) + '\0') << text;
        EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "CommSettings"), read) << text;
    }
}

TEST_F(WindowsRegistry, OnlyPredefinedRoots) {
    for (std::uint32_t root : {0u, 0x7FFFFFFFu, 0x80000007u, 0xFFFFFFFFu}) {
        WriteRegistryDword(static_cast<RegistryRoot>(root), kPreferencesKey, "RunStatus", 5);
        EXPECT_EQ(ReadRegistryValue(static_cast<RegistryRoot>(root), kPreferencesKey, "RunStatus"),
                  "");
    }
    EXPECT_FALSE(ToolKeyExists());
}

TEST_F(WindowsRegistry, AnotherProcessReadsWhatOneWrote) {
    ASSERT_EQ(RunWriterProcess(), 0u);
    EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "Show Comm Setting"), "-1");
    SettingsModel m;
    LoadPreferences(m);
    EXPECT_EQ(m.CommSettings, "9600,n,8,2");
    EXPECT_EQ(m.CommPortNo, 3);
    EXPECT_EQ(m.SlaveNo, 255);
    EXPECT_EQ(m.WindowCount, 12);
    EXPECT_TRUE(m.ShowCommSetting);
    EXPECT_EQ(m.GlobalSet, 1);
    EXPECT_EQ(m.FormTop, -1440);
    EXPECT_EQ(m.FormLeft, 2880);
    EXPECT_EQ(m.RunStatus, 1);
}

TEST_F(WindowsRegistry, PortMap) {
    WriteRegistryText(kHklm, kPortMapKey, "COM2", "\\\\.\\COM12");
    WriteRegistryText(kHklm, kPortMapKey, "COM3", "");
    EXPECT_EQ(ReadPortMapping(2), "\\\\.\\COM12");
    EXPECT_EQ(ReadPortMapping(3), std::nullopt);
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kWriterFlag) == 0) {
        WritePreviousRun();
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
