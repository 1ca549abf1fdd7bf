// What a request asks, read from its frame: the one description of a request behind the
// communication log's Request column and the error lines of the window and pelmora-cli.
#pragma once

#include "model/settings_model.h"

namespace pelmora {

struct RequestParts {
    int Function = -1; // the function code; -1 when the frame is shorter than two bytes
    int First = -1;    // the first register; -1 when the frame is shorter than four bytes
    int Count = -1;    // the register count; -1 when the frame is shorter than six bytes

    // A read of holding registers or a write of several, with its register count.
    bool ReadOrWrite() const;
};

// The parts of `request` (with or without its CRC).
RequestParts DescribeRequest(const Bytes& request);

} // namespace pelmora
