/*
 * Rewrites one line on standard error in place. ProgressLineBytes builds the bytes for a new text.
 * ProgressEscapes decides whether the erase escape can be used, settled once per process on
 * Windows and asked on every call elsewhere. ShowProgressLine writes the bytes under a mutex,
 * keeping the width of the shown line in a static between calls.
 */
#include "cli/progress_line.h"

#include <cstdio>
#include <mutex>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace pelmora {

std::string ProgressLineBytes(const std::string& text, bool escapes, std::size_t& shownWidth) {
    std::string out = "\r" + text;
    // Without escapes, a shown width of 12 and the text "abc" give "\rabc", nine spaces, then
    // "\rabc" again, and the width becomes 3.
    if (escapes) {
        out += "\x1b[K";
    } else if (shownWidth > text.size()) {
        // Blank what is left of the longer line, then back to the end of the new text.
        out += std::string(shownWidth - text.size(), ' ') + "\r" + text;
    }
    shownWidth = text.size();
    return out;
}

bool ProgressEscapes() {
#ifdef _WIN32
    static const bool escapes = [] {
        const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (err == INVALID_HANDLE_VALUE || err == nullptr || !GetConsoleMode(err, &mode))
            return false; // not a console
        if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
            return true;
        // If the mode cannot be switched on, the answer is false and lines are padded with spaces
        // instead of erased.
        return SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return escapes;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

void ShowProgressLine(const std::string& text) {
    // Site reads report from their buses' threads.
    static std::mutex lock;
    // The width outlives each call so the next, shorter text knows how much to blank; the lock
    // keeps it and the written bytes in step across threads.
    static std::size_t shownWidth = 0;
    const std::lock_guard<std::mutex> hold(lock);
    const std::string bytes = ProgressLineBytes(text, ProgressEscapes(), shownWidth);
    std::fputs(bytes.c_str(), stderr);
    std::fflush(stderr);
}

void ShowProgressLine(bool shown, const std::string& text) {
    if (shown)
        ShowProgressLine(text);
}

} // namespace pelmora
