// The progress line of pelmora-cli on standard error: one line rewritten in place, ended by the
// terminal's "erase to the end of the line" where it understands it. Windows consoles learn it
// once virtual-terminal processing is on; where that cannot be turned on (a classic console),
// the rest of a longer earlier line is blanked with spaces instead, and no escape is written.
#pragma once

#include <cstddef>
#include <string>

namespace pelmora {

// The bytes that replace the line on screen with `text`: a carriage return, the text, then the
// erase escape, or without escapes as many spaces as the line shown before (`shownWidth`, the
// length of its text) was longer. `shownWidth` becomes the new text's length.
std::string ProgressLineBytes(const std::string& text, bool escapes, std::size_t& shownWidth);

// Whether standard error takes terminal escapes: a terminal on Unix; on Windows a console whose
// virtual-terminal processing is on or could be turned on now (tried once).
bool ProgressEscapes();

// Replaces the progress line on standard error with `text`; an empty text clears it. The
// caller shows progress only where standard error is a terminal.
void ShowProgressLine(const std::string& text);
// The same when `shown`, as a command decided once for its run; nothing otherwise.
void ShowProgressLine(bool shown, const std::string& text);

} // namespace pelmora
