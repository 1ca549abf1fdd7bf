// How requests and answers are framed on the simulator's line: RTU frames end with their check
// or with a silence; over Modbus TCP each carries an MBAP header and the panel, behind its
// gateway, still takes RTU frames.
#pragma once

#include "sim/annunciator_slave.h"

#include <cstddef>

namespace pelmora::sim {

// How requests and answers travel over a TCP connection.
enum class Framing { Rtu, Mbap };

struct RequestCut {
    std::size_t length = 0;    // of the complete request at the start; 0 while it is incomplete
    bool notModbusTcp = false; // the bytes are no Modbus TCP frame at all
};

// Where the first request of `received` ends. RTU: where its check holds at the length its
// first bytes announce, else everything once the line has been silent long enough (`silent`).
// MBAP: at the length its header gives.
RequestCut CutRequest(Framing framing, const Bytes& received, bool silent);

// The RTU frame the panel takes for a request as received.
Bytes PanelFrame(Framing framing, const Bytes& request);

// The panel's reply as it goes back on the line. MBAP: under the request's header (what a
// gateway makes of an unusable answer, or the request itself when the line echoes), split in
// the middle of the framed answer when it is split at all.
void FrameReply(Framing framing, const Bytes& request, bool echo, Reply& reply);

} // namespace pelmora::sim
