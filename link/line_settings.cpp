/*
 * Reads and writes the serial settings text. ReadSettingsPositions slices it by fixed character
 * positions after the first comma, and BaudOfSettings takes the baud from that slice leniently;
 * ParseLineSettings instead splits on every comma and checks each field strictly, and
 * LineSettingsText writes a parsed record back in full lower-case form.
 */
#include "link/line_settings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <vector>

namespace pelmora {

namespace {

// A single character at a 1-based position, empty beyond the end.
std::string_view CharAt(std::string_view s, std::size_t position) {
    if (position < 1 || position > s.size())
        return {};
    return s.substr(position - 1, 1);
}

} // namespace

SettingsPositions ReadSettingsPositions(std::string_view text) {
    const std::size_t comma = text.find(',');
    // 1-based position of the first comma; a text without one is all baud.
    const std::size_t p = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    return {text.substr(0, p - 1), CharAt(text, p + 1), CharAt(text, p + 3), CharAt(text, p + 5)};
}

long BaudOfSettings(std::string_view text) {
    long baud = 0;
    for (const char c : ReadSettingsPositions(text).Baud) {
        if (c == ' ' || c == '\t')
            continue;
        if (c < '0' || c > '9')
            break;
        // Capped at 100,000,000 so a long run of digits cannot overflow; the first non-digit other
        // than a blank ends the number, so "96x00" gives 96.
        baud = std::min(baud * 10 + (c - '0'), 100'000'000L);
    }
    return baud;
}

std::optional<LineSettings> ParseLineSettings(std::string_view text, const LineSettings& current) {
    std::vector<std::string_view> f;
    // Splits on every comma and keeps empty fields, so "9600,n,,1" yields four fields with an
    // empty third and "9600,n,8,1," yields five and is refused.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        f.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (f.size() != 4)
        return std::nullopt;
    LineSettings s = current;

    long baud = 0;
    const char* end = f[0].data() + f[0].size();
    const auto [ptr, ec] = std::from_chars(f[0].data(), end, baud);
    if (f[0].empty() || ec != std::errc() || ptr != end || baud <= 0 || baud > INT_MAX)
        return std::nullopt;
    s.Baud = baud;

    if (f[1].size() != 1)
        return std::nullopt;
    // Adding 32 lowers an ASCII capital letter, so "E" is stored as 'e'.
    const char parity =
        static_cast<char>(f[1][0] >= 'A' && f[1][0] <= 'Z' ? f[1][0] + 32 : f[1][0]);
    if (std::string_view("neoms").find(parity) == std::string_view::npos)
        return std::nullopt;
    s.Parity = parity;

    if (!f[2].empty()) {
        if (f[2].size() != 1 || f[2][0] < '4' || f[2][0] > '8')
            return std::nullopt;
        s.DataBits = f[2][0] - '0';
    }

    if (f[3] == "1")
        s.StopBits = 1;
    else if (f[3] == "1.5")
        s.StopBits = 1.5;
    else if (f[3] == "2")
        s.StopBits = 2;
    else
        return std::nullopt;
    return s;
}

std::string LineSettingsText(const LineSettings& s) {
    // Any stop value other than 1.5 is cut to a whole number, so 2 prints as "2" rather than
    // "2.000000".
    const std::string stop =
        s.StopBits == 1.5 ? "1.5" : std::to_string(static_cast<int>(s.StopBits));
    return std::to_string(s.Baud) + ',' + s.Parity + ',' + std::to_string(s.DataBits) + ',' + stop;
}

} // namespace pelmora
