// The preferences store: three routines over the Windows registry, or, elsewhere, over one
// file in the registry editor's .reg format that stands in for it. None of them reports an
// error: a value that cannot be written is not stored, one that cannot be read reads as "".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The predefined root keys, with the values the registry gives them.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    PerformanceData = 0x80000004,
    CurrentConfig = 0x80000005,
    DynData = 0x80000006,
};

// Creates the key when it is missing. The DWORD holds the value's 32 bits.
void WriteRegistryDword(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                        std::int32_t value);
// An empty text is stored as a single space.
void WriteRegistryText(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                       std::string_view text);
// One value of a batch: a DWORD when dword is set, else the text (an empty one stored as a
// single space).
struct RegistryValue {
    std::string keyPath;
    std::string valueName;
    std::optional<std::int32_t> dword;
    std::string text;
};
// Stores a batch of values in one step: in the file, one locked rewrite for all of them; in the
// registry, every key of the batch is opened (made where missing) before any value is set, so
// a key that refuses this user leaves the whole batch unwritten. True when every value was
// stored.
bool WriteRegistryValues(RegistryRoot root, const std::vector<RegistryValue>& values);

// Every value as text: a DWORD as signed decimal, any other type as its data without the
// terminating zero. Empty on any failure, for data of more than 255 bytes and for a root
// that is not a predefined key.
std::string ReadRegistryValue(RegistryRoot root, std::string_view keyPath,
                              std::string_view valueName);

// Where the file-backed store lives: ${XDG_CONFIG_HOME:-$HOME/.config}/pelmora/registry.reg.
// Empty where there is no registry file (Windows, or no home to put it in).
std::string RegistryFilePath();

// The store file was found damaged (not .reg text, not a regular file, or over 16 MiB) and its
// values were ignored: where the damaged copy is now, the file itself until the next write
// keeps it as "<file>.bad". Empty when nothing was found wrong since the last call.
std::string TakeDamagedStoreCopy();

#ifdef _WIN32
// Whether the key is there (it may hold nothing yet).
bool RegistryKeyExists(RegistryRoot root, std::string_view keyPath);
// Copies a key with its values and its subkeys, all levels, to the same path under another
// root, made where missing; values of the same name there are replaced. False when the target
// could not be made or a value not copied.
bool CopyRegistryKey(RegistryRoot from, RegistryRoot to, std::string_view keyPath);
#endif

} // namespace pelmora
