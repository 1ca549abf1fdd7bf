// Whole small files on Windows: the same promises as elsewhere, on the Windows file calls.
#include "storage/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace pelmora;
namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder under the system temp directory and removes it afterwards;
// the test bodies build every path with Path and read results back with Content.
class WindowsWholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pelmora-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears anything a previous run of the same test left behind, so each test starts from an
        // empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Reads in binary so the "\r\n" line ends come back byte for byte, without text-mode
    // translation.
    static std::string Content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

} // namespace

TEST_F(WindowsWholeFile, ReadsWithinTheLimit) {
    const std::string file = Path("settings.dat");
    // The text is nine bytes: three digits and three "\r\n" pairs. So limit 9 reads it whole,
    // while 4 and 0 are below its size and refuse it.
    std::ofstream(file, std::ios::binary) << "1\r\n2\r\n3\r\n";
    struct Case {
        std::size_t limit;
        std::string text;
        bool tooLarge;
    };
    // A file that goes on past the limit is refused whole, never read in part.
    const Case cases[] = {{100, "1\r\n2\r\n3\r\n", false},
                          {9, "1\r\n2\r\n3\r\n", false},
                          {4, "", true},
                          {0, "", true}};
    for (const Case& c : cases) {
        const FileRead r = ReadWholeFile(file, c.limit);
        // Each expectation prints the limit on failure, so a failing case can be told apart from
        // the others.
        EXPECT_EQ(r.ok, !c.tooLarge) << c.limit;
        EXPECT_EQ(r.text, c.text) << c.limit;
        EXPECT_EQ(r.tooLarge, c.tooLarge) << c.limit;
    }
}

TEST_F(WindowsWholeFile, MissingFilesAndFoldersAreRefused) {
    const FileRead missing = ReadWholeFile(Path("none.dat"), 100);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.error.empty());
    // The test's own folder stands in for a file here, giving the notRegular case rather than
    // missing.
    const FileRead folder = ReadWholeFile(dir_.string(), 100);
    EXPECT_FALSE(folder.ok);
    EXPECT_TRUE(folder.notRegular);
    EXPECT_FALSE(folder.error.empty());
}

TEST_F(WindowsWholeFile, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
    const std::string file = Path("settings.dat");
    std::ofstream(file, std::ios::binary) << std::string(1000, 'o');
    EXPECT_EQ(SaveFileAtomically(file, "new\r\n"), "");
    EXPECT_EQ(Content(file), "new\r\n");
    // Only settings.dat may remain; any temporary file the save used must be gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(WindowsWholeFile, FailedSavesLeaveEverythingAsItWas) {
    fs::create_directory(dir_ / "folder.dat");
    // Saving onto a directory must fail and leave the directory in place.
    EXPECT_NE(SaveFileAtomically(Path("folder.dat"), "x"), "");
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.dat"));
    EXPECT_NE(SaveFileAtomically(Path("no-such-folder\\settings.dat"), "x"), "");
    // After both failed saves, the folder holds only folder.dat.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A file marked read-only is kept, as a copy would keep it.
TEST_F(WindowsWholeFile, SaveKeepsAReadOnlyFile) {
    const std::string file = Path("kept.dat");
    std::ofstream(file, std::ios::binary) << "kept";
    // Takes away every write permission, which marks the file read-only.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(SaveFileAtomically(file, "new"), "Permission denied: the file is read-only");
    EXPECT_EQ(Content(file), "kept");
    // Gives write permission back before TearDown removes the folder.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// The same file by the volume and file id, whatever the name.
TEST_F(WindowsWholeFile, SaveWouldReplaceTheSameFileByAnyName) {
    const std::string input = Path("in.dat");
    std::ofstream(input, std::ios::binary) << "in";
    std::ofstream(Path("other.dat"), std::ios::binary) << "other";
    // hard.dat becomes a second name for the same file as in.dat.
    fs::create_hard_link(input, dir_ / "hard.dat");
    EXPECT_TRUE(SaveWouldReplace(input, input));
    EXPECT_TRUE(SaveWouldReplace(Path("hard.dat"), input));
    EXPECT_FALSE(SaveWouldReplace(Path("other.dat"), input));
    EXPECT_FALSE(SaveWouldReplace(Path("missing.dat"), input));
}
