/*
 * Writes one text line per frame, its direction tag then each byte as two upper-case hex digits,
 * into a file that Open truncates; with no file open, Line drops everything.
 */
#include "sim/frame_log.h"

#include <cerrno>
#include <cstring>

namespace pelmora::sim {

FrameLog::~FrameLog() {
    if (file_)
        std::fclose(file_);
}

bool FrameLog::Open(const std::string& path, std::string& error) {
    if (path.empty())
        return true;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_)
        error = "cannot open log file " + path + ": " + std::strerror(errno);
    return file_ != nullptr;
}

void FrameLog::Line(const char* direction, const Bytes& frame) {
    if (!file_ || frame.empty())
        return;
    std::fputs(direction, file_);
    for (std::uint8_t b : frame)
        std::fprintf(file_, " %02X", b);
    std::fputc('\n', file_);
    // Flushed after each line, so the file stays current while the simulator runs.
    std::fflush(file_);
}

} // namespace pelmora::sim
