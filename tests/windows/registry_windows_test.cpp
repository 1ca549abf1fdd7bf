// The preferences store on the Windows registry itself (run under Wine, whose registry serves
// the advapi32 calls). Every test starts and ends without the tool's keys, the machine's and the
// user's. A standard user is played by a deny entry on the machine's keys (Wine checks it on
// the key a program opens, not on the keys on the path to it, hence one on each).
#include "storage/preferences.h"
#include "storage/recent_files.h"
#include "storage/registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <cstring>
#include <string>

using namespace pelmora;

namespace {

constexpr RegistryRoot kHklm = RegistryRoot::LocalMachine;
constexpr RegistryRoot kHkcu = RegistryRoot::CurrentUser;
const char* const kWriterFlag = "--write-as-previous-run";

// Gives this user every right on the machine's key, or every right but setting values and
// making subkeys (what a standard user has there). False when the key is missing.
bool SetMachineKeyWritable(const char* keyPath, bool writable) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, READ_CONTROL | WRITE_DAC, &key) !=
        ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    char userBuffer[256];
    DWORD size = 0;
    bool ok = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
              GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &size);
    if (token != nullptr)
        CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    EXPLICIT_ACCESS_A entries[2]{};
    entries[0].grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    entries[0].grfAccessMode = DENY_ACCESS;
    entries[1].grfAccessPermissions = KEY_ALL_ACCESS;
    entries[1].grfAccessMode = GRANT_ACCESS;
    for (EXPLICIT_ACCESS_A& e : entries) {
        e.grfInheritance = NO_INHERITANCE;
        e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        e.Trustee.TrusteeType = TRUSTEE_IS_USER;
        e.Trustee.ptstrName = static_cast<LPSTR>(user);
    }
    PACL acl = nullptr;
    ok = ok &&
         SetEntriesInAclA(writable ? 1 : 2, writable ? &entries[1] : entries, nullptr, &acl) ==
             ERROR_SUCCESS &&
         SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                         nullptr) == ERROR_SUCCESS;
    if (acl != nullptr)
        LocalFree(acl);
    RegCloseKey(key);
    return ok;
}

void DeleteToolKeys() {
    SetMachineKeyWritable(kPortMapKey, true);
    SetMachineKeyWritable(kPreferencesKey, true);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kPreferencesKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Pelmora");
}

bool KeyExists(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool ToolKeyExists() {
    return KeyExists(HKEY_LOCAL_MACHINE, kPreferencesKey);
}

bool UserSetExists() {
    return KeyExists(HKEY_CURRENT_USER, "Software\\Pelmora");
}

struct RawValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

// The value as the registry holds it, read past the store's own routines.
RawValue ReadRaw(const char* name, HKEY root = HKEY_LOCAL_MACHINE,
                 const char* keyPath = kPreferencesKey) {
    RawValue raw;
    char buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueA(root, keyPath, name, RRF_RT_ANY | RRF_NOEXPAND, &raw.type, buffer, &size) ==
        ERROR_SUCCESS)
        raw.bytes.assign(buffer, size);
    return raw;
}

// What the previous run left behind: its preferences, a run marker still at 1, a recent file
// and a port map that maps port 1 and unmaps port 3. False when the port map was not stored.
bool WritePreviousRun() {
    SettingsModel m;
    m.CommSettings = "9600,n,8,2";
    m.CommPortNo = 3;
    m.SlaveNo = 255;
    m.WindowCount = 24;
    m.ShowCommSetting = true;
    SavePreferences(m, true, -1440, 2880.5, 1);
    WriteRecentFiles({"C:\\site\\north.dat"});
    return WritePortMappings({{1, "\\\\.\\COM11"}, {3, ""}});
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
    void SetUp() override { DeleteToolKeys(); }
    void TearDown() override { DeleteToolKeys(); }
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
    // Where the machine's key can be written, no user has a set of their own.
    EXPECT_FALSE(UserSetExists());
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

// A standard user: the machine's set is there, as an administrator left it, and closed to this
// user. Reading makes nothing; a run's preferences and port map go to the user's own set, which
// starts from the machine's values, and the next run (another process) finds them.
TEST_F(WindowsRegistry, StandardUserKeepsPreferencesAndPortMapBetweenRuns) {
    SettingsModel admin;
    admin.CommSettings = "38400,o,8,1";
    admin.CommPortNo = 2;
    admin.SlaveNo = 7;
    SavePreferences(admin, false, 100, 200);
    WriteRegistryDword(kHklm, kPreferencesKey, "NetworkTimeout", 250);
    ASSERT_TRUE(WritePortMappings({{2, "\\\\.\\COM12"}, {3, "\\\\.\\COM13"}}));
    ASSERT_TRUE(SetMachineKeyWritable(kPreferencesKey, false));
    ASSERT_TRUE(SetMachineKeyWritable(kPortMapKey, false));
    // The deny entries hold: the machine's keys refuse this user.
    HKEY key = nullptr;
    for (const char* path : {kPreferencesKey, kPortMapKey})
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_SET_VALUE, &key),
                  ERROR_ACCESS_DENIED)
            << path;

    SettingsModel m;
    LoadPreferences(m);
    EXPECT_EQ(m.CommSettings, "38400,o,8,1");
    EXPECT_EQ(ReadPortMapping(3), "\\\\.\\COM13");
    EXPECT_TRUE(ReadRecentFiles().empty());
    EXPECT_FALSE(UserSetExists());

    ASSERT_EQ(RunWriterProcess(), 0u);

    m = SettingsModel();
    LoadPreferences(m);
    EXPECT_EQ(m.CommSettings, "9600,n,8,2");
    EXPECT_EQ(m.CommPortNo, 3);
    EXPECT_EQ(m.SlaveNo, 255);
    EXPECT_TRUE(m.ShowCommSetting);
    EXPECT_EQ(m.GlobalSet, 1);
    EXPECT_EQ(m.FormTop, -1440);
    EXPECT_EQ(m.RunStatus, 1);
    EXPECT_EQ(ReadRecentFiles(), std::vector<std::string>{"C:\\site\\north.dat"});
    EXPECT_EQ(ReadPortMapping(1), "\\\\.\\COM11");
    EXPECT_EQ(ReadPortMapping(2), "\\\\.\\COM12"); // the machine's, copied
    EXPECT_EQ(ReadPortMapping(3), std::nullopt);   // unmapped by this user alone
    EXPECT_EQ(ReadNetworkTimeout(0), 250);

    // The machine's set is as the administrator left it.
    EXPECT_EQ(ReadRaw("CommSettings").bytes, std::string("38400,o,8,1") + '\0');
    EXPECT_EQ(ReadRaw("RunStatus").type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(ReadRaw("COM3", HKEY_LOCAL_MACHINE, kPortMapKey).bytes,
              std::string("\\\\.\\COM13") + '\0');
    // The user's set has the machine's names and types, under Software\Pelmora.
    const char* userKey = "Software\\Pelmora";
    const char* userPorts = "Software\\Pelmora\\Ports";
    EXPECT_EQ(ReadRaw("CommPortNo", HKEY_CURRENT_USER, userKey).type,
              static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(ReadRaw("NetworkTimeout", HKEY_CURRENT_USER, userKey).type,
              static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(ReadRaw("CommSettings", HKEY_CURRENT_USER, userKey).type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadRaw("COM2", HKEY_CURRENT_USER, userPorts).type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadRaw("COM3", HKEY_CURRENT_USER, userPorts).bytes, std::string(" ") + '\0');
}

// Once a user has a set of their own, it is read first and written, even where the machine's
// could be written; a value it lacks comes from the machine's.
TEST_F(WindowsRegistry, UserSetComesFirst) {
    WriteRegistryText(kHklm, kPreferencesKey, "CommSettings", "9600,n,8,2");
    WriteRegistryDword(kHklm, kPreferencesKey, "NetworkTimeout", 250);
    WriteRegistryText(kHkcu, kPreferencesKey, "CommSettings", "19200,o,8,1");
    EXPECT_EQ(ReadPreference(kPreferencesKey, "CommSettings"), "19200,o,8,1");
    EXPECT_EQ(ReadNetworkTimeout(0), 250);

    SetRunStatus(1);
    EXPECT_EQ(ReadRegistryValue(kHkcu, kPreferencesKey, "RunStatus"), "1");
    EXPECT_EQ(ReadRegistryValue(kHklm, kPreferencesKey, "RunStatus"), "");
    ASSERT_TRUE(WritePortMappings({{4, "\\\\.\\COM14"}}));
    EXPECT_EQ(ReadRegistryValue(kHkcu, kPortMapKey, "COM4"), "\\\\.\\COM14");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kPortMapKey));
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kWriterFlag) == 0)
        return WritePreviousRun() ? 0 : 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
