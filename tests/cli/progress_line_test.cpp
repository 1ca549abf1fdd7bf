// The progress line's bytes with and without terminal escapes.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

struct Step {
    const char* text;
    const char* withEscapes;
    const char* without;
};

// A run of lines as a command shows them: longer, shorter, cleared at the end. Without escapes
// no ESC is written and a shorter line blanks what is left of the one before.
TEST(ProgressLine, RewritesTheLineInPlace) {
    const Step steps[] = {
        {"Address 1 (1 of 247)", "\rAddress 1 (1 of 247)\x1b[K", "\rAddress 1 (1 of 247)"},
        {"Address 10 (10 of 247)", "\rAddress 10 (10 of 247)\x1b[K", "\rAddress 10 (10 of 247)"},
        {"Done", "\rDone\x1b[K", "\rDone                  \rDone"},
        {"", "\r\x1b[K", "\r    \r"},
        {"", "\r\x1b[K", "\r"},
    };
    std::size_t escaped = 0;
    std::size_t plain = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(ProgressLineBytes(s.text, true, escaped), s.withEscapes) << s.text;
        const std::string bytes = ProgressLineBytes(s.text, false, plain);
        EXPECT_EQ(bytes, s.without) << s.text;
        EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    }
}

} // namespace
} // namespace pelmora
