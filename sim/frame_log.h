// The simulator's frame log: one line per frame received ("rx") and sent ("tx"), in
// hexadecimal, written as it happens.
#pragma once

#include "model/settings_model.h"

#include <cstdio>
#include <string>

namespace pelmora::sim {

class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Starts the log at `path`, empty for none; false, with `error` said, when it cannot.
    bool Open(const std::string& path, std::string& error);
    void Line(const char* direction, const Bytes& frame);

private:
    std::FILE* file_ = nullptr;
};

} // namespace pelmora::sim
