/*
 * Reads, edits and writes registry editor .reg text as a RegDocument that keeps each value's data
 * as raw text, so unknown keys and comments pass through unchanged. ParseRegText splits the text
 * into lines, checks the header and gathers keys, values and comments, checking each value's data
 * with DecodeRegData, and FormatRegText writes the document back with CR LF ends. LookupRegValue
 * and SetRegValue find values by case-insensitive key path and name, the last mention winning.
 * RegStringData and RegDwordData build the data text that SetRegValue stores.
 */
#include "storage/reg_text.h"

#include <cstdio>
#include <type_traits>

namespace pelmora {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII only; every other byte, including those of multi-byte characters, compares as it is.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lengths must match first, so "Software" matches "SOFTWARE" but not "SOFTWARE\\Pelmora".
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// The value of one hex digit in either case, or -1, which every caller treats as a parse failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A quoted text at the start of s: the unescaped text, and s left after the closing quote.
// A backslash takes the next character as it is.
std::optional<std::string> TakeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            // A backslash as the last character leaves the quote unclosed, so the whole quoted
            // text fails.
            if (++i == s.size())
                return std::nullopt;
            out += s[i];
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// Only backslash and double quote are escaped, which TakeQuoted undoes exactly.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Comma-separated two-digit hex bytes, blanks allowed around each.
std::optional<std::string> HexBytes(std::string_view list) {
    std::string out;
    list = Trim(list);
    // An empty or blank list is valid and gives no bytes, as in "hex:".
    if (list.empty())
        return out;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = Trim(list.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
            return std::nullopt;
        out += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
        if (comma == std::string_view::npos)
            return out;
        list.remove_prefix(comma + 1);
    }
}

// Data may run over several lines, each but the last ending in a backslash.
bool Continues(std::string_view data) {
    data = Trim(data);
    return !data.empty() && data.back() == '\\';
}

std::string JoinContinuations(std::string_view data) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = data.find('\n', start);
        // Each line but the last loses its trailing backslash, while the last is only trimmed:
        // "hex:01,\" followed by a line " 02" joins to "hex:01,02".
        std::string_view line = data.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (nl == std::string_view::npos) {
            out += Trim(line);
            return out;
        }
        line = Trim(line);
        if (!line.empty() && line.back() == '\\')
            line.remove_suffix(1);
        out += line;
        start = nl + 1;
    }
}

} // namespace

std::string RegStringData(std::string_view text) {
    // A line end or a zero byte cannot stand inside quotes; such a text goes as the bytes of a
    // string value, which reads back the same.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos)
        return Quote(text);
    // e.g. "a\nb" becomes "hex(1):61,0a,62,00", where the closing 00 is the string's terminating
    // zero.
    std::string out = "hex(1):";
    char buf[4];
    for (unsigned char c : text) {
        std::snprintf(buf, sizeof buf, "%02x,", c);
        out += buf;
    }
    return out + "00";
}

std::string RegDwordData(std::uint32_t value) {
    char buf[16];
    // e.g. 1 becomes "dword:00000001", and a caller's -1 cast to 0xFFFFFFFF becomes
    // "dword:ffffffff".
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value));
    return buf;
}

std::optional<RegData> DecodeRegData(std::string_view data) {
    // Continuation lines are joined first, so each form below sees one line of data.
    const std::string joined = JoinContinuations(data);
    std::string_view s = joined;
    RegData out;
    if (!s.empty() && s.front() == '"') {
        std::optional<std::string> text = TakeQuoted(s);
        // Anything but blanks after the closing quote makes the data invalid.
        if (!text || !Trim(s).empty())
            return std::nullopt;
        out.type = kRegSz;
        out.bytes = *text + '\0';
        return out;
    }
    if (StartsWithNoCase(s, "dword:")) {
        s.remove_prefix(6);
        // One to eight hex digits, so the value can never pass 32 bits.
        if (s.empty() || s.size() > 8)
            return std::nullopt;
        std::uint32_t value = 0;
        for (char c : s) {
            if (HexDigit(c) < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(HexDigit(c));
        }
        out.type = kRegDword;
        // Stored least significant byte first: "dword:00000102" gives the bytes 02, 01, 00, 00.
        for (int i = 0; i < 4; ++i)
            out.bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    }
    if (StartsWithNoCase(s, "hex")) {
        s.remove_prefix(3);
        out.type = 3; // REG_BINARY
        if (!s.empty() && s.front() == '(') {
            const std::size_t close = s.find(')');
            // The type in parentheses takes one to eight hex digits: close is 1 for "()" and above
            // 9 past eight digits. e.g. "hex(7):" gives type 7.
            if (close == std::string_view::npos || close == 1 || close > 9)
                return std::nullopt;
            out.type = 0;
            for (char c : s.substr(1, close - 1)) {
                if (HexDigit(c) < 0)
                    return std::nullopt;
                out.type = out.type * 16 + static_cast<std::uint32_t>(HexDigit(c));
            }
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != ':')
            return std::nullopt;
        std::optional<std::string> bytes = HexBytes(s.substr(1));
        if (!bytes)
            return std::nullopt;
        out.bytes = *bytes;
        return out;
    }
    return std::nullopt;
}

std::optional<RegDocument> ParseRegText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // Looping while start equals the size adds a final empty line after a closing newline and
    // turns empty text into one empty line, so lines.front() below always exists.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }

    RegDocument doc;
    const std::string_view header = Trim(lines.front());
    if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00")
        return std::nullopt;
    doc.header = std::string(header);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty())
            continue;
        if (line.front() == ';') {
            RegEntry comment{true, "", std::string(line)};
            // Comments before any key go to the preamble; later ones stay with the key above them,
            // so FormatRegText writes them back in place.
            if (doc.keys.empty())
                doc.preamble.push_back(comment.data);
            else
                doc.keys.back().entries.push_back(comment);
            continue;
        }
        if (line.front() == '[') {
            // At least three characters, so the path between the brackets is never empty.
            if (line.size() < 3 || line.back() != ']')
                return std::nullopt;
            doc.keys.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (doc.keys.empty())
            return std::nullopt;
        RegEntry entry;
        std::string_view rest = line;
        // '@' names the default value, kept as an empty name; anything else must start with a
        // quoted name.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            std::optional<std::string> name = TakeQuoted(rest);
            if (!name)
                return std::nullopt;
            entry.name = *name;
        }
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            return std::nullopt;
        entry.data = std::string(Trim(rest.substr(1)));
        // Joined lines keep a newline between them, which FormatRegText writes as CR LF followed
        // by two spaces.
        while (Continues(entry.data) && i + 1 < lines.size()) {
            entry.data += '\n';
            entry.data += Trim(lines[++i]);
        }
        // "-" removes a value on import; it is kept, and reads as missing.
        if (entry.data != "-" && !DecodeRegData(entry.data))
            return std::nullopt;
        doc.keys.back().entries.push_back(std::move(entry));
    }
    return doc;
}

std::string FormatRegText(const RegDocument& doc) {
    const auto lines = [](std::string_view s) {
        std::string out;
        for (char c : s)
            out += c == '\n' ? std::string("\r\n  ") : std::string(1, c);
        return out;
    };
    // The header is followed by one blank line, and the preamble by another when it has lines.
    std::string out = doc.header + "\r\n\r\n";
    for (const std::string& comment : doc.preamble)
        out += comment + "\r\n";
    if (!doc.preamble.empty())
        out += "\r\n";
    for (const RegKey& key : doc.keys) {
        out += "[" + key.path + "]\r\n";
        for (const RegEntry& e : key.entries) {
            if (e.comment)
                out += e.data;
            else
                out += (e.name.empty() ? std::string("@") : Quote(e.name)) + "=" + lines(e.data);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

namespace {

// Entry is const RegEntry for a const document, so one search serves both the read-only lookup and
// SetRegValue.
template <typename Doc,
          typename Entry = std::conditional_t<std::is_const_v<Doc>, const RegEntry, RegEntry>>
Entry* FindLastValue(Doc& doc, std::string_view path, std::string_view name) {
    Entry* found = nullptr;
    for (auto& key : doc.keys) {
        if (!SameText(key.path, path))
            continue;
        // Every mention of the key is searched, and a later match replaces an earlier one, so the
        // last mention wins, as on import.
        for (auto& e : key.entries)
            if (!e.comment && SameText(e.name, name))
                found = &e;
    }
    return found;
}

} // namespace

const RegEntry* LookupRegValue(const RegDocument& doc, std::string_view path,
                               std::string_view name) {
    return FindLastValue(doc, path, name);
}

void SetRegValue(RegDocument& doc, std::string_view path, std::string_view name, std::string data) {
    if (RegEntry* found = FindLastValue(doc, path, name)) {
        found->data = std::move(data);
        return;
    }
    RegKey* target = nullptr;
    // A new value goes under the last mention of its key; only when the key is absent is a new key
    // added at the end.
    for (RegKey& key : doc.keys)
        if (SameText(key.path, path))
            target = &key;
    if (!target) {
        doc.keys.push_back({std::string(path), {}});
        target = &doc.keys.back();
    }
    target->entries.push_back({false, std::string(name), std::move(data)});
}

} // namespace pelmora
