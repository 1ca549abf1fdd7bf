// The preferences store: three routines over the Windows registry, or, elsewhere, over one
// file in the registry editor's .reg format that stands in for it. None of them reports an
// error: a value that cannot be written is not stored, one that cannot be read reads as "".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// Every value as text: a DWORD as signed decimal, any other type as its data without the
// terminating zero. Empty on any failure, for data of more than 255 bytes and for a root
// that is not a predefined key.
std::string ReadRegistryValue(RegistryRoot root, std::string_view keyPath,
                              std::string_view valueName);

// Where the file-backed store lives: ${XDG_CONFIG_HOME:-$HOME/.config}/pelmora/registry.reg.
// Empty where there is no registry file (Windows, or no home to put it in).
std::string RegistryFilePath();

} // namespace pelmora
