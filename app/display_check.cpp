/*
 * Checks, before the toolkit starts, whether the chosen platform has a display to connect to.
 * ChosenPlatform gives the platform from the arguments or the environment. MissingDisplayMessage
 * takes that platform and the two display variables, and returns a message only when an X11 or
 * Wayland platform has neither display set.
 */
#include "app/display_check.h"

namespace pelmora {

std::optional<std::string> MissingDisplayMessage(std::string_view platform,
                                                 std::string_view display,
                                                 std::string_view waylandDisplay) {
    // The platform text may carry options after a colon, and list fallbacks after semicolons.
    const std::string_view first = platform.substr(0, platform.find_first_of(":;"));
    // An empty platform counts as both X11 and Wayland, so either variable is enough.
    // "wayland-egl;xcb" keeps only "wayland-egl", which matches Wayland by prefix alone.
    const bool x11 = first.empty() || first == "xcb";
    const bool wayland = first.empty() || first.rfind("wayland", 0) == 0;
    if (!x11 && !wayland)
        return std::nullopt;
    if ((x11 && !display.empty()) || (wayland && !waylandDisplay.empty()))
        return std::nullopt;
    return std::string("pelmora: no display to show the window on (") +
           (x11 && wayland ? "DISPLAY and WAYLAND_DISPLAY are"
            : x11          ? "DISPLAY is"
                           : "WAYLAND_DISPLAY is") +
           " not set). The window needs a desktop session; pelmora-cli reads, writes and "
           "reports the settings without one.";
}

std::string ChosenPlatform(int argc, const char* const argv[], const char* environment) {
    // The bound i + 1 < argc ignores a trailing -platform that has no value, so the environment
    // decides instead.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform")
            return argv[i + 1];
    }
    return environment ? environment : "";
}

} // namespace pelmora
