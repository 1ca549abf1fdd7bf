// A private preferences store for a test: a fresh folder that the store of this process, and of
// every program the test starts, uses instead of the user's, for as long as the object lives.
// The tests that use Qt also get QTemporaryDir's path() and filePath().
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace pelmora::test {

class ConfigHome {
public:
    ConfigHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a private config folder");
        dir_ = pattern;
        // Programs the test starts inherit the variable.
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    ~ConfigHome() {
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path StoreFile() const { return dir_ / "pelmora" / "registry.reg"; }

    std::string ReadStore(const std::string& suffix = "") const {
        std::ifstream in(StoreFile().string() + suffix, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteStore(const std::string& text) const {
        std::filesystem::create_directories(StoreFile().parent_path());
        std::ofstream(StoreFile(), std::ios::binary) << text;
    }

#ifdef QT_CORE_LIB
    QString path() const {
        return QString::fromStdString(dir_.string());
    }
    QString filePath(const QString& name) const {
        return path() + QLatin1Char('/') + name;
    }
#endif

private:
    std::filesystem::path dir_;
};

} // namespace pelmora::test
