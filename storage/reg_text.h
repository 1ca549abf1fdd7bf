// The text format of the registry editor's import and export files (.reg), which holds the
// preferences on systems without a registry. Pure functions: parse, change one value, format.
// Keys, values and comment lines the program does not know survive a round trip unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

inline constexpr const char* kRegEditHeader = "REGEDIT4";

// One line under a key: a value with its data as written after "=", continuation lines
// included, or a comment kept as it stands.
struct RegEntry {
    bool comment = false;
    std::string name; // the value's name, unescaped; empty for the default value "@"
    std::string data; // e.g. "\"19200,e,8,1\"", "dword:00000001", "hex:01,02"; or the comment
    bool operator==(const RegEntry&) const = default;
};

struct RegKey {
    std::string path; // full path, e.g. "HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora"
    std::vector<RegEntry> entries;
    bool operator==(const RegKey&) const = default;
};

struct RegDocument {
    std::string header = kRegEditHeader;
    std::vector<std::string> preamble; // comment lines before the first key
    std::vector<RegKey> keys;
    bool operator==(const RegDocument&) const = default;
};

// Nothing when the text is not a .reg file: no header, a line that is neither a key, a value
// nor a comment, a value before the first key, or data of no known form.
std::optional<RegDocument> ParseRegText(std::string_view text);
// Header, blank line, then each key with its values and a blank line; CR LF line ends as the
// registry editor writes them.
std::string FormatRegText(const RegDocument& doc);

// Data as it is written after "=".
// Quoted, with \ and " escaped; a text holding a line end or a zero byte as hex(1) bytes.
std::string RegStringData(std::string_view text);
std::string RegDwordData(std::uint32_t value); // dword:xxxxxxxx

// A value's type and bytes as the registry holds them: REG_SZ with its terminating zero,
// REG_DWORD as four bytes least significant first.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;
struct RegData {
    std::uint32_t type = 0;
    std::string bytes;
};
std::optional<RegData> DecodeRegData(std::string_view data);

// Key paths and value names compare without regard to ASCII case, as in the registry. A key may
// appear more than once in a file; as on import, the last mention of a value counts.
const RegEntry* LookupRegValue(const RegDocument& doc, std::string_view path,
                               std::string_view name);
// Sets one value where it was last mentioned, adding the key and the value where missing.
void SetRegValue(RegDocument& doc, std::string_view path, std::string_view name, std::string data);

} // namespace pelmora
