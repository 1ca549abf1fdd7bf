// Points the preferences store at a fresh, private folder for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pelmora::test {

// Sets XDG_CONFIG_HOME to a new temporary folder for each test; TearDown unsets it and deletes the
// folder with everything in it.
class PrivateConfigHome : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(home_);
    }

    std::filesystem::path StoreFile() const { return home_ / "pelmora" / "registry.reg"; }

    // The suffix reads a sibling file such as the ".bad" copy; a missing file gives "".
    std::string ReadStore(const std::string& suffix = "") const {
        std::ifstream in(StoreFile().string() + suffix, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void WriteStore(const std::string& text) const {
        // The pelmora folder does not exist in a fresh home, so it is created before writing.
        std::filesystem::create_directories(StoreFile().parent_path());
        std::ofstream(StoreFile(), std::ios::binary) << text;
    }

    std::filesystem::path home_;
};

} // namespace pelmora::test
