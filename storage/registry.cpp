#include "storage/registry.h"

#include "storage/reg_text.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#endif

namespace pelmora {

namespace {

bool IsPredefined(RegistryRoot root) {
    const auto r = static_cast<std::uint32_t>(root);
    return r >= static_cast<std::uint32_t>(RegistryRoot::ClassesRoot) &&
           r <= static_cast<std::uint32_t>(RegistryRoot::DynData);
}

} // namespace

#ifdef _WIN32

namespace {

HKEY ToHkey(RegistryRoot root) {
    // The predefined handles are these 32-bit values, sign-extended to a pointer.
    return reinterpret_cast<HKEY>(
        static_cast<ULONG_PTR>(static_cast<LONG>(static_cast<std::uint32_t>(root))));
}

void SetValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName, DWORD type,
              const BYTE* data, DWORD size) {
    if (!IsPredefined(root))
        return;
    char noClass[] = "";
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(ToHkey(root), std::string(keyPath).c_str(), 0, noClass,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, std::string(valueName).c_str(), 0, type, data, size);
    RegCloseKey(key);
}

} // namespace

void WriteRegistryDword(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                        std::int32_t value) {
    const DWORD bits = static_cast<DWORD>(value);
    SetValue(root, keyPath, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), 4);
}

void WriteRegistryText(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                       std::string_view text) {
    const std::string stored = text.empty() ? std::string(" ") : std::string(text);
    SetValue(root, keyPath, valueName, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
             static_cast<DWORD>(stored.size() + 1));
}

std::string ReadRegistryValue(RegistryRoot root, std::string_view keyPath,
                              std::string_view valueName) {
    if (!IsPredefined(root))
        return {};
    HKEY key = nullptr;
    if (RegOpenKeyExA(ToHkey(root), std::string(keyPath).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    const std::string name(valueName);
    char buffer[255];
    std::fill(std::begin(buffer), std::end(buffer), ' ');
    DWORD size = sizeof buffer;
    DWORD type = 0;
    std::string result;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) == ERROR_SUCCESS) {
        if (type == REG_DWORD) {
            DWORD bits = 0;
            DWORD bitsSize = sizeof bits;
            if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&bits), &bitsSize) == ERROR_SUCCESS)
                result = std::to_string(static_cast<std::int32_t>(bits));
        } else if (size > 0) {
            result.assign(buffer, size - 1);
        }
    }
    RegCloseKey(key);
    return result;
}

std::string RegistryFilePath() {
    return {};
}

#else

namespace {

const char* RootName(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::Users:
        return "HKEY_USERS";
    case RegistryRoot::PerformanceData:
        return "HKEY_PERFORMANCE_DATA";
    case RegistryRoot::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    case RegistryRoot::DynData:
        return "HKEY_DYN_DATA";
    }
    return nullptr;
}

std::string FullKeyPath(RegistryRoot root, std::string_view keyPath) {
    std::string path = RootName(root);
    if (!keyPath.empty())
        path += "\\" + std::string(keyPath);
    return path;
}

// The whole file, or nothing when it does not exist; a file that exists but cannot be read
// sets failed, so that a write never replaces what it could not see.
std::optional<std::string> ReadWholeFile(const std::string& path, bool& failed) {
    failed = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failed = errno != ENOENT;
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            failed = true;
            break;
        }
    }
    close(fd);
    if (failed)
        return std::nullopt;
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void MakeDirectories(const std::string& dir) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        mkdir(dir.substr(0, slash).c_str(), 0777);
        if (slash == std::string::npos)
            return;
    }
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Holds an exclusive lock on the file beside the store for as long as it lives.
class StoreLock {
public:
    explicit StoreLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0)
            return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Under the lock: read the file again, change the one value, write a new file in full, flush
// it to disk and rename it over the old one. Another copy of the tool writing at the same
// time waits for the lock and then sees this value; a crash leaves the old file or the new.
void WriteValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                std::string data) {
    if (!IsPredefined(root))
        return;
    const std::string file = RegistryFilePath();
    if (file.empty())
        return;
    const std::string dir = DirectoryOf(file);
    MakeDirectories(dir);
    StoreLock lock(file + ".lock");
    if (!lock.held())
        return;

    bool readFailed = false;
    const std::optional<std::string> old = ReadWholeFile(file, readFailed);
    if (readFailed)
        return;
    RegDocument doc;
    bool damaged = false;
    if (old) {
        if (std::optional<RegDocument> parsed = ParseRegText(*old))
            doc = std::move(*parsed);
        else
            damaged = true;
    }
    SetRegValue(doc, FullKeyPath(root, keyPath), valueName, std::move(data));

    const std::string temp = file + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat st {};
    if (old && stat(file.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    const bool written = WriteAll(fd, FormatRegText(doc)) && fsync(fd) == 0;
    if (close(fd) != 0 || !written) {
        unlink(temp.c_str());
        return;
    }
    // A file that could not be parsed is kept for the user to look at.
    if (damaged)
        rename(file.c_str(), (file + ".bad").c_str());
    if (rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return;
    }
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
}

std::string TextOfData(const RegData& data) {
    // The registry routines read into a buffer of 255 bytes.
    if (data.bytes.size() > 255)
        return {};
    if (data.type == kRegDword) {
        if (data.bytes.size() != 4)
            return {};
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | static_cast<std::uint8_t>(data.bytes[static_cast<std::size_t>(i)]);
        return std::to_string(static_cast<std::int32_t>(bits));
    }
    if (data.bytes.empty())
        return {};
    return data.bytes.substr(0, data.bytes.size() - 1);
}

} // namespace

void WriteRegistryDword(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                        std::int32_t value) {
    WriteValue(root, keyPath, valueName, RegDwordData(static_cast<std::uint32_t>(value)));
}

void WriteRegistryText(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                       std::string_view text) {
    WriteValue(root, keyPath, valueName, RegStringData(text.empty() ? " " : text));
}

std::string ReadRegistryValue(RegistryRoot root, std::string_view keyPath,
                              std::string_view valueName) {
    if (!IsPredefined(root))
        return {};
    const std::string file = RegistryFilePath();
    if (file.empty())
        return {};
    bool failed = false;
    const std::optional<std::string> text = ReadWholeFile(file, failed);
    if (!text)
        return {};
    const std::optional<RegDocument> doc = ParseRegText(*text);
    if (!doc)
        return {};
    const RegEntry* entry = LookupRegValue(*doc, FullKeyPath(root, keyPath), valueName);
    if (!entry || entry->data == "-")
        return {};
    const std::optional<RegData> data = DecodeRegData(entry->data);
    return data ? TextOfData(*data) : std::string();
}

std::string RegistryFilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home)
            return {};
        base = std::string(home) + "/.config";
    }
    return base + "/pelmora/registry.reg";
}

#endif

} // namespace pelmora
