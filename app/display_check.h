// Whether the window can be shown at all: without a display the toolkit would abort with a
// core dump, so the program says what it needs instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// The message for a start without a display, or nothing when the window can be shown.
// platform is the toolkit's platform as chosen by -platform or QT_QPA_PLATFORM (empty for the
// default); display and waylandDisplay are the values of DISPLAY and WAYLAND_DISPLAY (empty
// when unset). Platforms that need no display (offscreen, vnc, the framebuffer ones) pass.
std::optional<std::string> MissingDisplayMessage(std::string_view platform,
                                                 std::string_view display,
                                                 std::string_view waylandDisplay);

// The platform the arguments or the environment choose: the value of -platform (or
// --platform) on the command line, else of QT_QPA_PLATFORM.
std::string ChosenPlatform(int argc, const char* const argv[], const char* environment);

} // namespace pelmora
