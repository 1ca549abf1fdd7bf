/*
 * Checks the registry emulation, which keeps values under predefined roots in one REGEDIT4 text
 * store in the test's config home. ReadRegistryValue gives a value as text, or "" for anything
 * missing or refused. WriteRegistryDword, WriteRegistryText and WriteRegistryValues change values
 * and write the store back. A damaged or unusable store reads as empty, and the next write moves
 * it aside to ".bad" and starts a fresh one. TakeDamagedStoreCopy reports that path once. Other
 * tests cover encodings, roots, foreign lines, batches, an unwritable folder and two processes
 * writing at once.
 */
#include "storage/registry.h"

#include "tests/support/config_home.h"

#include "tests/support/store_rewrites.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

using namespace pelmora;

namespace {

constexpr RegistryRoot kHklm = RegistryRoot::LocalMachine;
const char* const kKey = "SOFTWARE\\Pelmora";

// Each test gets a fresh ConfigHome and calls its StoreFile, ReadStore, WriteStore and Dir helpers
// directly.
class Registry : public ::testing::Test, protected test::ConfigHome {};

} // namespace

TEST_F(Registry, FirstWriteCreatesTheFile) {
    // Before any write there is no store, and a read gives "" instead of failing.
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "RunStatus"), "");
    EXPECT_EQ(RegistryFilePath(), StoreFile().string());
    WriteRegistryDword(kHklm, kKey, "RunStatus", 1);
    // The first write makes the whole file with CR LF line ends: the header, a blank line, the key
    // section, the value, and a blank line after the key.
    EXPECT_EQ(ReadStore(), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
                           "\"RunStatus\"=dword:00000001\r\n\r\n");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "RunStatus"), "1");
    // Key path and value name match without regard to case. A different key or root finds nothing.
    EXPECT_EQ(ReadRegistryValue(kHklm, "software\\pelmora", "runstatus"), "1");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "Missing"), "");
    EXPECT_EQ(ReadRegistryValue(kHklm, "SOFTWARE\\Other", "RunStatus"), "");
    EXPECT_EQ(ReadRegistryValue(RegistryRoot::CurrentUser, kKey, "RunStatus"), "");
}

TEST_F(Registry, Encodings) {
    struct Case {
        const char* name;
        std::int32_t dword;
        std::string stored;
        std::string read;
    };
    // A dword is stored as the eight hex digits of its 32-bit two's complement and read back as
    // signed decimal, so -32768 is stored as ffff8000 and reads as "-32768".
    const Case dwords[] = {
        {"minus one", -1, "dword:ffffffff", "-1"},
        {"sixteen-bit low", -32768, "dword:ffff8000", "-32768"},
        {"zero", 0, "dword:00000000", "0"},
        {"wide", 70000, "dword:00011170", "70000"},
    };
    for (const Case& c : dwords) {
        WriteRegistryDword(kHklm, kKey, c.name, c.dword);
        EXPECT_NE(ReadStore().find("\"" + std::string(c.name) + "\"=" + c.stored + "\r\n"),
                  std::string::npos)
            << c.name;
        EXPECT_EQ(ReadRegistryValue(kHklm, kKey, c.name), c.read) << c.name;
    }
    const std::string longest(254, 'x');
    // Empty text reads back as one space. Text with CR LF and a zero byte, 12 bytes in all, comes
    // back whole. 254 bytes read back, but 255 bytes read as "".
    const std::pair<std::string, std::string> texts[] = {
        {"19200,e,8,1", "19200,e,8,1"},
        {"", " "},
        {"C:\\dir\\\"quoted\"", "C:\\dir\\\"quoted\""},
        {std::string("two\r\nlines\0x", 12), std::string("two\r\nlines\0x", 12)},
        {longest, longest},
        {longest + "y", ""},
    };
    for (const auto& [text, read] : texts) {
        WriteRegistryText(kHklm, kKey, "Text", text);
        EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "Text"), read) << text;
    }
    // The 255-byte text is still stored whole; only the read refuses it.
    EXPECT_NE(ReadStore().find("\"Text\"=\"" + longest + "y\"\r\n"), std::string::npos);
    WriteRegistryText(kHklm, kKey, "Text", "C:\\dir\\\"quoted\"");
    // In the store, each backslash and quote inside the text gets a backslash before it.
    EXPECT_NE(ReadStore().find("\"Text\"=\"C:\\\\dir\\\\\\\"quoted\\\"\"\r\n"), std::string::npos);
}

TEST_F(Registry, OnlyPredefinedRoots) {
    WriteRegistryDword(kHklm, kKey, "RunStatus", 1);
    const std::string before = ReadStore();
    // For roots outside the predefined set, writes are dropped and reads give "", and the store
    // stays byte for byte as it was.
    for (std::uint32_t root : {0u, 0x7FFFFFFFu, 0x80000007u, 0xFFFFFFFFu}) {
        WriteRegistryDword(static_cast<RegistryRoot>(root), kKey, "RunStatus", 5);
        EXPECT_EQ(ReadRegistryValue(static_cast<RegistryRoot>(root), kKey, "RunStatus"), "");
    }
    EXPECT_EQ(ReadStore(), before);
    // DynData counts as a predefined root.
    WriteRegistryText(RegistryRoot::DynData, "Stats", "v", "x");
    EXPECT_EQ(ReadRegistryValue(RegistryRoot::DynData, "Stats", "v"), "x");
}

TEST_F(Registry, OtherDataTypesReadWithoutTheirLastByte) {
    // Types other than string and dword read as their bytes without the last one, so 25,41,25,00
    // reads as "%A%". An empty value, a two-byte type 4 value and a "=-" deletion all read as "".
    WriteStore("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
               "\"Expand\"=hex(2):25,41,25,00\r\n"
               "\"Empty\"=hex:\r\n"
               "\"Short\"=hex(4):01,02\r\n"
               "\"Gone\"=-\r\n");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "Expand"), "%A%");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "Empty"), "");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "Short"), "");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "Gone"), "");
}

TEST_F(Registry, UnknownKeysAndValuesAreKept) {
    const std::string foreign = "REGEDIT4\r\n\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
                                "; keep me\r\n"
                                "\"Extra\"=hex:01,02\r\n"
                                "\"RunStatus\"=dword:00000000\r\n\r\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
                                "\"COM1\"=\"/dev/ttyUSB0\"\r\n\r\n";
    // A write keeps comments, values of unknown type and other keys as they were. Only the data
    // text of the written value changes.
    WriteStore(foreign);
    WriteRegistryDword(kHklm, kKey, "RunStatus", 1);
    std::string expected = foreign;
    // 14 is the length of "dword:00000000".
    expected.replace(expected.find("dword:00000000"), 14, "dword:00000001");
    EXPECT_EQ(ReadStore(), expected);
}

TEST_F(Registry, DamagedFileReadsEmptyAndIsKeptAside) {
    const std::string damaged = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
                                "\"CommPortNo\"=dword:00000003\r\nnot a registry line\r\n";
    WriteStore(damaged);
    // One bad line makes the whole store read as empty, even the well-formed CommPortNo before it.
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "CommPortNo"), "");
    WriteRegistryDword(kHklm, kKey, "RunStatus", 1);
    // The write moved the damaged file to ".bad" unchanged and started a fresh store, so
    // CommPortNo is gone.
    EXPECT_EQ(ReadStore(".bad"), damaged);
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "RunStatus"), "1");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "CommPortNo"), "");
    // No ".tmp" file may be left beside the store.
    EXPECT_FALSE(std::filesystem::exists(StoreFile().string() + ".tmp"));
}

// What cannot be a store is read as empty without waiting or reading without end, and kept
// aside on the next write, which makes a fresh store.
TEST_F(Registry, UnusableStoresCountAsDamaged) {
    const std::string file = StoreFile().string();
    // Three stores that cannot be read normally: a FIFO, where a read would wait for a writer; a
    // link to /dev/zero, which never ends; and a file one byte over 16 MiB.
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink("/dev/zero", file); },
        [&] {
            WriteStore("REGEDIT4\r\n");
            std::filesystem::resize_file(file, (16u << 20) + 1);
        },
    };
    for (const auto& make : makers) {
        // Emptying and remaking the folder lets each maker start with no store and no earlier
        // ".bad".
        std::filesystem::remove_all(StoreFile().parent_path());
        std::filesystem::create_directories(StoreFile().parent_path());
        make();
        EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "RunStatus"), "");
        // Each damaged path is reported once and then "": after the failed read it is the store
        // itself, and after the next write it is the ".bad" copy.
        EXPECT_EQ(TakeDamagedStoreCopy(), file);
        EXPECT_EQ(TakeDamagedStoreCopy(), "");
        WriteRegistryDword(kHklm, kKey, "RunStatus", 1);
        EXPECT_EQ(TakeDamagedStoreCopy(), file + ".bad");
        // symlink_status looks at the entry itself. The moved link or FIFO therefore counts as
        // present, and the new store must be a regular file, not a link.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file + ".bad")));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "RunStatus"), "1");
        EXPECT_EQ(TakeDamagedStoreCopy(), "");
    }
}

TEST_F(Registry, ABatchIsOneRewrite) {
    // StoreRewrites counts rewrites of the store file. Take gives the count since the last Take,
    // which is why the second check also expects 1.
    test::StoreRewrites rewrites(StoreFile());
    // Each entry is a key, a name, an optional dword and a text. Three values under two keys cost
    // one rewrite, and the empty text reads back as " ".
    EXPECT_TRUE(
        WriteRegistryValues(kHklm, {{kKey, "A", 1, {}},
                                    {kKey, "B", std::nullopt, "text"},
                                    {"SOFTWARE\\Pelmora\\Ports", "COM1", std::nullopt, ""}}));
    EXPECT_EQ(rewrites.Take(), 1);
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "A"), "1");
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "B"), "text");
    EXPECT_EQ(ReadRegistryValue(kHklm, "SOFTWARE\\Pelmora\\Ports", "COM1"), " ");
    WriteRegistryDword(kHklm, kKey, "A", 2);
    EXPECT_EQ(rewrites.Take(), 1);
}

TEST_F(Registry, UnwritableStoreIsIgnored) {
    // A regular file where the folder should be: nothing can be created under it.
    std::ofstream(Dir() / "pelmora") << "in the way";
    // With a regular file where the store's folder should be, the batch reports false. The single
    // write returns nothing and leaves the value unreadable.
    EXPECT_FALSE(WriteRegistryValues(kHklm, {{kKey, "RunStatus", 1, {}}}));
    WriteRegistryDword(kHklm, kKey, "RunStatus", 1);
    EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "RunStatus"), "");
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWrites = 40;
    // The pipe is a start gate. Each child blocks in read until the parent closes both ends; read
    // then returns at end of file, so both children begin writing together.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // A child closes its own write end first, because while any write end is open its read
            // would never see end of file.
            close(go[1]);
            char byte;
            // Both start when the parent closes the pipe.
            [[maybe_unused]] const ssize_t n = read(go[0], &byte, 1);
            for (int i = 0; i < kWrites; ++i)
                WriteRegistryDword(kHklm, kKey, (c ? "B" : "A") + std::to_string(i), i);
            // _exit ends the child without going back into the test framework.
            _exit(0);
        }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 80 values must be present, so neither process's read, change and write of the store
    // overwrote the other's.
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "A" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(ReadRegistryValue(kHklm, kKey, "B" + std::to_string(i)), std::to_string(i));
    }
}
