/*
 * Checks which combinations of chosen platform, display and Wayland value make
 * MissingDisplayMessage refuse to start, and that every refusal mentions a desktop session; then
 * checks that ChosenPlatform prefers a -platform or --platform argument to the environment's
 * value.
 */
#include "app/display_check.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelmora;

TEST(DisplayCheck, WhichStartsNeedADisplay) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool refused;
    };
    // An empty platform passes with either display; xcb needs the display and wayland the Wayland
    // one; offscreen, vnc with options and linuxfb need neither.
    const Case cases[] = {
        {"", "", "", true},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"xcb", "", "wayland-0", true},
        {"xcb", ":1", "", false},
        {"wayland", ":0", "", true},
        {"wayland-egl", "", "wayland-0", false},
        {"wayland;xcb", "", "", true},
        {"offscreen", "", "", false},
        {"vnc:size=800x600", "", "", false},
        {"linuxfb", "", "", false},
    };
    for (const Case& c : cases) {
        const auto message = MissingDisplayMessage(c.platform, c.display, c.wayland);
        // Streaming the platform and display names the failing row.
        EXPECT_EQ(message.has_value(), c.refused) << c.platform << "|" << c.display;
        if (message) {
            EXPECT_NE(message->find("needs a desktop session"), std::string::npos);
        }
    }
}

TEST(DisplayCheck, PlatformFromArgumentsBeforeEnvironment) {
    const char* withArg[] = {"pelmora", "-platform", "offscreen"};
    EXPECT_EQ(ChosenPlatform(3, withArg, "xcb"), "offscreen");
    const char* withLongArg[] = {"pelmora", "--platform", "vnc"};
    EXPECT_EQ(ChosenPlatform(3, withLongArg, nullptr), "vnc");
    // A flag with no value after it falls back to the environment's "xcb".
    const char* dangling[] = {"pelmora", "-platform"};
    EXPECT_EQ(ChosenPlatform(2, dangling, "xcb"), "xcb");
    // No argument and a null environment give an empty name.
    const char* none[] = {"pelmora"};
    EXPECT_EQ(ChosenPlatform(1, none, nullptr), "");
}
