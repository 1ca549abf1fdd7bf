#include "storage/whole_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace pelmora;

namespace {

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Only the named files: no temporary copy may stay behind.
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path dir_;
};

} // namespace

TEST_F(WholeFile, ReadsOnlyRegularFilesAndNoFurtherThanTheLimit) {
    Put(Path("a.dat"), "0123456789");
    ASSERT_EQ(mkfifo(Path("pipe.dat").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.dat"));
    std::filesystem::create_symlink("/dev/zero", Path("zero.dat"));
    struct Case {
        std::string path;
        std::size_t limit;
        bool ok;
        bool notRegular;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {Path("a.dat"), 100, true, false, "0123456789", ""},
        {Path("a.dat"), 10, true, false, "0123456789", ""},
        // A file that goes on past the limit is refused whole, never read in part.
        {Path("a.dat"), 9, false, false, "",
         "the file is larger than 9 bytes, the most such a file may hold; none of it was used"},
        {Path("missing.dat"), 100, false, false, "", "No such file or directory"},
        {Path("folder.dat"), 100, false, true, "", "Is a directory"},
        // No writer will ever come: the read must not wait for one.
        {Path("pipe.dat"), 100, false, true, "", "Is a named pipe, not a regular file"},
        {Path("zero.dat"), 100, false, true, "", "Is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        const FileRead r = ReadWholeFile(c.path, c.limit);
        EXPECT_EQ(r.ok, c.ok) << c.path;
        EXPECT_EQ(r.notRegular, c.notRegular) << c.path;
        EXPECT_EQ(r.text, c.text) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.tooLarge, c.limit < 10) << c.path;
        EXPECT_EQ(r.missing, c.path == Path("missing.dat")) << c.path;
    }
}

TEST_F(WholeFile, SaveReplacesARegularFileAndFollowsLinks) {
    Put(Path("a.dat"), "old");
    chmod(Path("a.dat").c_str(), 0640);
    EXPECT_EQ(SaveFileAtomically(Path("a.dat"), "new text"), "");
    EXPECT_EQ(Get(Path("a.dat")), "new text");
    struct stat st {};
    ASSERT_EQ(stat(Path("a.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    std::filesystem::create_symlink(Path("a.dat"), Path("link.dat"));
    EXPECT_EQ(SaveFileAtomically(Path("link.dat"), "through the link"), "");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.dat")));
    EXPECT_EQ(Get(Path("a.dat")), "through the link");
    EXPECT_EQ(SaveFileAtomically(Path("fresh.dat"), ""), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("fresh.dat")));
    EXPECT_EQ(Entries(), 3u);
}

// A save killed before its rename left its new file; the next save of that file removes it,
// but not a new file another save is still writing, nor anything that is not such a file.
TEST_F(WholeFile, SaveRemovesTheLeftoversOfKilledSaves) {
    Put(Path("a.dat"), "old");
    Put(Path(".a.dat.Xy12Zw"), "half");    // left by a killed save
    Put(Path(".a.dat.Busy01"), "writing"); // another save at work holds its lock
    Put(Path(".a.dat.toolong1"), "kept");
    Put(Path(".b.dat.Xy12Zw"), "kept");
    Put(Path("a.dat.Xy12Zw"), "kept");
    const int busy = open(Path(".a.dat.Busy01").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    EXPECT_EQ(SaveFileAtomically(Path("a.dat"), "new"), "");
    close(busy);
    EXPECT_EQ(Get(Path("a.dat")), "new");
    EXPECT_FALSE(std::filesystem::exists(Path(".a.dat.Xy12Zw")));
    for (const char* kept : {".a.dat.Busy01", ".a.dat.toolong1", ".b.dat.Xy12Zw", "a.dat.Xy12Zw"})
        EXPECT_TRUE(std::filesystem::exists(Path(kept))) << kept;
    EXPECT_EQ(Entries(), 5u);
}

TEST_F(WholeFile, SaveNeverReplacesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(Path("pipe.dat").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder.dat"));
    // A link keeps the device itself out of reach should the save go wrong.
    std::filesystem::create_symlink("/dev/null", Path("null.dat"));
    const std::pair<const char*, std::string> cases[] = {
        {"pipe.dat", "Is a named pipe, not a regular file; it was left alone"},
        {"folder.dat", "Is a directory"},
        {"null.dat", "Is a device, not a regular file; it was left alone"},
    };
    for (const auto& [name, error] : cases)
        EXPECT_EQ(SaveFileAtomically(Path(name), "text"), error) << name;
    EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe.dat")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.dat")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("null.dat")));
    EXPECT_EQ(Entries(), 3u);
}

// A write that fails part way (here a file size limit) leaves the old file whole.
TEST_F(WholeFile, FailedWriteKeepsTheOldFile) {
    Put(Path("a.dat"), "old content");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{100, old.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = SaveFileAtomically(Path("a.dat"), std::string(419, '7'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(Get(Path("a.dat")), "old content");
    EXPECT_EQ(Entries(), 1u);
}

// A real full file system: needs root to mount a small tmpfs.
TEST_F(WholeFile, FullDiskKeepsTheOldFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    std::filesystem::create_directory(Path("small"));
    if (mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs here";
    const std::string file = Path("small/a.dat");
    Put(file, "old content");
    // Fill the rest until a write fails.
    {
        std::ofstream fill(Path("small/fill"), std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 64 && fill; ++i)
            fill << block << std::flush;
    }
    const std::string error = SaveFileAtomically(file, std::string(8192, '7'));
    const std::string kept = Get(file);
    const auto entries = std::distance(std::filesystem::directory_iterator(Path("small")),
                                       std::filesystem::directory_iterator());
    umount(Path("small").c_str());
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(kept, "old content");
    EXPECT_EQ(entries, 2);
}

// A file without write permission is kept, as a copy would keep it; for root, who may write
// any file, the permission bits decide. Through a link it is the file led to that counts.
TEST_F(WholeFile, SaveKeepsAReadOnlyFile) {
    Put(Path("a.dat"), "kept");
    ASSERT_EQ(chmod(Path("a.dat").c_str(), 0444), 0);
    std::filesystem::create_symlink(Path("a.dat"), Path("link.dat"));
    for (const char* name : {"a.dat", "link.dat"})
        EXPECT_EQ(SaveFileAtomically(Path(name), "new"), "Permission denied: the file is read-only")
            << name;
    EXPECT_EQ(Get(Path("a.dat")), "kept");
    EXPECT_EQ(Entries(), 2u);
    // A link that is replaced rather than followed leaves the read-only file alone.
    EXPECT_EQ(SaveFileAtomically(Path("link.dat"), "new", LinkUnderName::Replace), "");
    EXPECT_EQ(Get(Path("a.dat")), "kept");
}

// A link replaced rather than followed: whatever it led to stays as it was, and the name is a
// regular file of its folder with the new text.
TEST_F(WholeFile, SaveReplacesALinkItselfWhenAskedTo) {
    std::filesystem::create_directory(Path("outside"));
    Put(Path("outside/a.dat"), "outside");
    std::filesystem::create_directory(Path("backup"));
    std::filesystem::create_symlink(Path("outside/a.dat"), Path("backup/file.dat"));
    std::filesystem::create_symlink(Path("outside"), Path("backup/folder.dat"));
    std::filesystem::create_symlink("/dev/null", Path("backup/device.dat"));
    std::filesystem::create_symlink(Path("outside/none.dat"), Path("backup/dangling.dat"));
    for (const char* name : {"file.dat", "folder.dat", "device.dat", "dangling.dat"}) {
        const std::string path = Path("backup/") + name;
        EXPECT_EQ(SaveFileAtomically(path, name, LinkUnderName::Replace), "") << name;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << name;
        EXPECT_EQ(Get(path), name);
    }
    EXPECT_EQ(Get(Path("outside/a.dat")), "outside");
    EXPECT_FALSE(std::filesystem::exists(Path("outside/none.dat")));
    // A regular file or a folder under the name is treated as ever.
    std::filesystem::create_directory(Path("backup/sub.dat"));
    EXPECT_EQ(SaveFileAtomically(Path("backup/sub.dat"), "x", LinkUnderName::Replace),
              "Is a directory");
    EXPECT_EQ(SaveFileAtomically(Path("backup/file.dat"), "again", LinkUnderName::Replace), "");
    EXPECT_EQ(Get(Path("backup/file.dat")), "again");
}

// Whether a save would replace an input: by the file, whatever the names and links.
TEST_F(WholeFile, SaveWouldReplaceTheSameFileByAnyName) {
    Put(Path("in.dat"), "input");
    Put(Path("other.dat"), "other");
    std::filesystem::create_symlink(Path("in.dat"), Path("link.dat"));
    std::filesystem::create_hard_link(Path("in.dat"), Path("hard.dat"));
    const struct {
        std::string output;
        LinkUnderName link;
        bool replaces;
    } cases[] = {
        {Path("in.dat"), LinkUnderName::Follow, true},
        {dir_.string() + "/./in.dat", LinkUnderName::Follow, true},
        {Path("link.dat"), LinkUnderName::Follow, true},
        {Path("hard.dat"), LinkUnderName::Follow, true},
        {Path("other.dat"), LinkUnderName::Follow, false},
        {Path("missing.dat"), LinkUnderName::Follow, false},
        // The link itself would be replaced, not the input it leads to.
        {Path("link.dat"), LinkUnderName::Replace, false},
        {Path("in.dat"), LinkUnderName::Replace, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveWouldReplace(c.output, Path("in.dat"), c.link), c.replaces) << c.output;
    // The input named through a link is the file it leads to.
    EXPECT_TRUE(SaveWouldReplace(Path("in.dat"), Path("link.dat")));
    EXPECT_FALSE(SaveWouldReplace(Path("in.dat"), Path("missing.dat")));
}
