/*
 * Gives the preferences store its read and write routines over one of two back ends chosen at
 * build time. On Windows each routine calls the registry API directly on a predefined root key.
 * Elsewhere the store is one .reg file: each read parses the whole file and looks the value up,
 * and each write takes a lock file, parses the file again, sets the batch with SetRegValue and
 * saves the whole text. A file found damaged is recorded for TakeDamagedStoreCopy. Both back ends
 * give values back as text in the same form.
 */
#include "storage/registry.h"

#include "storage/reg_text.h"
#include "storage/whole_file.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <map>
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

// The roots are the consecutive values 0x80000000 to 0x80000006, so one range check covers every
// enum member and refuses any other cast value.
bool IsPredefined(RegistryRoot root) {
    const auto r = static_cast<std::uint32_t>(root);
    return r >= static_cast<std::uint32_t>(RegistryRoot::ClassesRoot) &&
           r <= static_cast<std::uint32_t>(RegistryRoot::DynData);
}

} // namespace

void WriteRegistryDword(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                        std::int32_t value) {
    WriteRegistryValues(root, {{std::string(keyPath), std::string(valueName), value, {}}});
}

void WriteRegistryText(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                       std::string_view text) {
    WriteRegistryValues(root,
                        {{std::string(keyPath), std::string(valueName), {}, std::string(text)}});
}

#ifdef _WIN32

namespace {

HKEY ToHkey(RegistryRoot root) {
    // The predefined handles are these 32-bit values, sign-extended to a pointer.
    return reinterpret_cast<HKEY>(
        static_cast<ULONG_PTR>(static_cast<LONG>(static_cast<std::uint32_t>(root))));
}

bool SetValue(HKEY key, const RegistryValue& v) {
    if (v.dword) {
        const DWORD bits = static_cast<DWORD>(*v.dword);
        // The int32 is stored as its 32 bits, so -1 reads back as REG_DWORD 0xFFFFFFFF.
        return RegSetValueExA(key, v.valueName.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&bits), 4) == ERROR_SUCCESS;
    }
    const std::string stored = v.text.empty() ? std::string(" ") : v.text;
    // The size passed includes the terminating zero of c_str.
    return RegSetValueExA(key, v.valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(stored.c_str()),
                          static_cast<DWORD>(stored.size() + 1)) == ERROR_SUCCESS;
}

// The key opened for writing, made where it is missing; nullptr when this user may not.
HKEY OpenForWriting(RegistryRoot root, const std::string& keyPath, REGSAM access) {
    char noClass[] = "";
    HKEY key = nullptr;
    DWORD disposition = 0;
    // RegCreateKeyExA opens the key when it exists and creates it, with any missing parent keys,
    // otherwise.
    if (RegCreateKeyExA(ToHkey(root), keyPath.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, access,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

bool WriteRegistryValues(RegistryRoot root, const std::vector<RegistryValue>& values) {
    if (!IsPredefined(root))
        return false;
    // Each distinct key path is opened once and shared by every value under it.
    std::map<std::string, HKEY> keys;
    bool ok = true;
    for (const RegistryValue& v : values) {
        if (keys.count(v.keyPath) != 0)
            continue;
        HKEY key = OpenForWriting(root, v.keyPath, KEY_WRITE);
        if (key == nullptr) {
            ok = false;
            // Stops at the first key that cannot be opened, so no value of the batch is set.
            break;
        }
        keys.emplace(v.keyPath, key);
    }
    if (ok)
        for (const RegistryValue& v : values)
            ok = SetValue(keys.at(v.keyPath), v) && ok;
    // Keys opened before a failed open are closed here too.
    for (const auto& entry : keys)
        RegCloseKey(entry.second);
    return ok;
}

bool RegistryKeyExists(RegistryRoot root, std::string_view keyPath) {
    if (!IsPredefined(root))
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(ToHkey(root), std::string(keyPath).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool CopyRegistryKey(RegistryRoot from, RegistryRoot to, std::string_view keyPath) {
    if (!IsPredefined(from) || !IsPredefined(to))
        return false;
    const std::string path(keyPath);
    HKEY source = nullptr;
    if (RegOpenKeyExA(ToHkey(from), path.c_str(), 0, KEY_READ, &source) != ERROR_SUCCESS)
        return false;
    bool ok = false;
    if (HKEY target = OpenForWriting(to, path, KEY_ALL_ACCESS)) {
        // A null subkey copies the whole tree under source into target.
        ok = RegCopyTreeA(source, nullptr, target) == ERROR_SUCCESS;
        RegCloseKey(target);
    }
    RegCloseKey(source);
    return ok;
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
    // A value larger than the 255-byte buffer fails the query and reads as empty.
    DWORD size = sizeof buffer;
    DWORD type = 0;
    std::string result;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) == ERROR_SUCCESS) {
        // A DWORD is read again into a DWORD of its own and shown signed: 0xFFFFFFFF gives "-1".
        if (type == REG_DWORD) {
            DWORD bits = 0;
            DWORD bitsSize = sizeof bits;
            if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&bits), &bitsSize) == ERROR_SUCCESS)
                result = std::to_string(static_cast<std::int32_t>(bits));
        } else if (size > 0) {
            // size counts the terminating zero, which is dropped.
            result.assign(buffer, size - 1);
        }
    }
    RegCloseKey(key);
    return result;
}

// Windows keeps no store file, which these two routines report as empty.
std::string RegistryFilePath() {
    return {};
}

std::string TakeDamagedStoreCopy() {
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
    // Reached only for a value outside the enum, which callers rule out with IsPredefined first.
    return nullptr;
}

// e.g. LocalMachine and "SOFTWARE\\Pelmora" give "HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora", the key
// path as the .reg file writes it.
std::string FullKeyPath(RegistryRoot root, std::string_view keyPath) {
    std::string path = RootName(root);
    if (!keyPath.empty())
        path += "\\" + std::string(keyPath);
    return path;
}

// The store is a few kilobytes; a file far beyond that is no store of this tool.
constexpr std::size_t kMaxStoreBytes = 16u << 20;

// Where a damaged store's values are kept since the last TakeDamagedStoreCopy.
std::string damagedCopy;

enum class StoreState { Missing, Read, Damaged, Unreadable };

struct StoreText {
    StoreState state = StoreState::Missing;
    RegDocument doc;
};

// The store as a document. A file that exists but cannot be read is Unreadable, so that a write
// never replaces what it could not see; one that can be seen but not used is Damaged.
StoreText ReadStore(const std::string& file) {
    StoreText store;
    const FileRead read = ReadWholeFile(file, kMaxStoreBytes);
    // A missing file is an empty document in state Missing, which a write saves as a new store.
    if (read.missing)
        return store;
    if (read.ok) {
        if (std::optional<RegDocument> parsed = ParseRegText(read.text)) {
            store.state = StoreState::Read;
            store.doc = std::move(*parsed);
            return store;
        }
    }
    // Text that does not parse, something other than a regular file, or a file too large counts as
    // Damaged; any other failed read is Unreadable.
    store.state =
        read.ok || read.notRegular || read.tooLarge ? StoreState::Damaged : StoreState::Unreadable;
    if (store.state == StoreState::Damaged)
        damagedCopy = file;
    return store;
}

void MakeDirectories(const std::string& dir) {
    // The search starts after the first character so a leading slash makes no empty name, and
    // mkdir failures, such as for an existing directory, are passed over. e.g. "/a/b" makes "/a"
    // and then "/a/b".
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
        // flock is retried when a signal interrupts the wait; any other error leaves the lock not
        // held.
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

std::string TextOfData(const RegData& data) {
    // The registry routines read into a buffer of 255 bytes.
    if (data.bytes.size() > 255)
        return {};
    if (data.type == kRegDword) {
        if (data.bytes.size() != 4)
            return {};
        std::uint32_t bits = 0;
        // Bytes are taken from the last to the first, undoing the least-significant-first order:
        // 01 00 00 00 gives 1.
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | static_cast<std::uint8_t>(data.bytes[static_cast<std::size_t>(i)]);
        return std::to_string(static_cast<std::int32_t>(bits));
    }
    if (data.bytes.empty())
        return {};
    // Any other type drops its last byte, the terminating zero of REG_SZ data.
    return data.bytes.substr(0, data.bytes.size() - 1);
}

} // namespace

// Under the lock: read the file again, change the values, write a new file in full, flush it
// to disk and rename it over the old one. Another copy of the tool writing at the same time
// waits for the lock and then sees these values; a crash leaves the old file or the new.
bool WriteRegistryValues(RegistryRoot root, const std::vector<RegistryValue>& values) {
    if (!IsPredefined(root))
        return false;
    if (values.empty())
        return true;
    const std::string file = RegistryFilePath();
    if (file.empty())
        return false;
    // The directories are made before the lock file, which lives beside the store.
    MakeDirectories(DirectoryOf(file));
    StoreLock lock(file + ".lock");
    if (!lock.held())
        return false;

    // The file is read under the lock, so values another copy of the tool wrote before releasing
    // the lock are kept.
    StoreText store = ReadStore(file);
    if (store.state == StoreState::Unreadable)
        return false;
    // An empty text is written as a single space, as the Windows SetValue does.
    for (const RegistryValue& v : values)
        SetRegValue(store.doc, FullKeyPath(root, v.keyPath), v.valueName,
                    v.dword ? RegDwordData(static_cast<std::uint32_t>(*v.dword))
                            : RegStringData(v.text.empty() ? " " : v.text));
    // A file that could not be used is kept for the user to look at; the save then creates
    // the store afresh, as it would a missing one.
    if (store.state == StoreState::Damaged) {
        // If the damaged file cannot be moved aside, nothing is written and the batch fails.
        if (rename(file.c_str(), (file + ".bad").c_str()) != 0)
            return false;
        damagedCopy = file + ".bad";
    }
    return SaveFileAtomically(file, FormatRegText(store.doc)).empty();
}

std::string ReadRegistryValue(RegistryRoot root, std::string_view keyPath,
                              std::string_view valueName) {
    if (!IsPredefined(root))
        return {};
    const std::string file = RegistryFilePath();
    if (file.empty())
        return {};
    // Reads take no lock and parse the file anew each time.
    const StoreText store = ReadStore(file);
    if (store.state != StoreState::Read)
        return {};
    const RegEntry* entry = LookupRegValue(store.doc, FullKeyPath(root, keyPath), valueName);
    // A "-" entry, which removes a value on import, reads as missing.
    if (!entry || entry->data == "-")
        return {};
    const std::optional<RegData> data = DecodeRegData(entry->data);
    return data ? TextOfData(*data) : std::string();
}

std::string RegistryFilePath() {
    std::string base;
    // XDG_CONFIG_HOME is used only when it is set and non-empty; otherwise HOME, then the current
    // user's password entry.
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

std::string TakeDamagedStoreCopy() {
    // Returns the recorded path and clears it, so each damage found is reported once.
    return std::exchange(damagedCopy, std::string());
}

#endif

} // namespace pelmora
