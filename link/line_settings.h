// The serial settings text, such as "19200,e,8,1": the one reader of it, by character position
// as the window and the preferences read it, and the strict parse the port and the programs use.
// Plain C++, no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The text read by position: the baud before the first comma (the whole text when there is
// none), then single characters at the second, fourth and sixth places after that comma. A
// field beyond the end of the text is empty.
struct SettingsPositions {
    std::string_view Baud;
    std::string_view Parity;
    std::string_view DataBits;
    std::string_view StopBits;
};
// The views point into `text`.
SettingsPositions ReadSettingsPositions(std::string_view text);

// The baud rate the silence interval is derived from: the digits of the baud field, blanks
// skipped, up to the first other character; 0 when there are none.
long BaudOfSettings(std::string_view text);

// A parsed settings text: baud, lower-case parity letter, data bits, stop bits.
struct LineSettings {
    long Baud = 9600;
    char Parity = 'n';
    int DataBits = 8;
    double StopBits = 1; // 1, 1.5 or 2
};

// Four comma-separated fields: a positive decimal baud rate (no sign, no blanks), a parity
// letter n, e, o, m or s in either case, data bits 4 to 8 or empty to keep `current.DataBits`,
// stop bits 1, 1.5 or 2. Empty when the text is not of that form. Which of these values a
// line can carry is the caller's concern.
std::optional<LineSettings> ParseLineSettings(std::string_view text,
                                              const LineSettings& current = {});
// The full lower-case form, e.g. "9600,n,8,2".
std::string LineSettingsText(const LineSettings& s);

} // namespace pelmora
