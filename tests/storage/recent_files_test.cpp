#include "storage/recent_files.h"

#include "tests/support/config_home.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

using List = std::vector<std::string>;

TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostFour) {
    const struct {
        List before;
        std::string added;
        List after;
    } cases[] = {
        {{}, "/a.dat", {"/a.dat"}},
        {{"/a.dat", "/b.dat"}, "/b.dat", {"/b.dat", "/a.dat"}},
        {{"/a", "/b", "/c", "/d"}, "/e", {"/e", "/a", "/b", "/c"}},
        {{"/a", "/b", "/c", "/d"}, "/d", {"/d", "/a", "/b", "/c"}},
        // The store gives back at most 254 bytes, and no line end.
        {{"/a"}, "/" + std::string(254, 'x'), {"/a"}},
        {{"/a"}, "/b\nc", {"/a"}},
        {{"/a"}, "", {"/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithRecentFile(c.before, c.added), c.after) << c.added;
    EXPECT_EQ(WithoutRecentFile({"/a", "/b", "/c"}, "/b"), (List{"/a", "/c"}));
}

// Beside the window's preferences, and back whole, also after a shorter list was stored.
TEST(RecentFiles, KeptInThePreferencesStore) {
    test::ConfigHome config;
    EXPECT_TRUE(ReadRecentFiles().empty());
    const List four{"/site/a b.dat", "/site/ä.dat", "/b.dat", "/c.dat"};
    WriteRecentFiles(four);
    EXPECT_EQ(ReadRecentFiles(), four);
    WriteRecentFiles({"/c.dat"});
    EXPECT_EQ(ReadRecentFiles(), (List{"/c.dat"}));
    EXPECT_NE(config.ReadStore().find("\"Recent File 1\"=\"/c.dat\""), std::string::npos);
}

} // namespace
} // namespace pelmora
