#include "link/request_parts.h"

#include "link/register_map.h"

namespace pelmora {

bool RequestParts::ReadOrWrite() const {
    return Count >= 0 && (Function == kReadHoldingRegisters || Function == kWriteMultipleRegisters);
}

RequestParts DescribeRequest(const Bytes& request) {
    RequestParts parts;
    if (request.size() >= 2)
        parts.Function = request[1];
    if (request.size() >= 4)
        parts.First = request[2] << 8 | request[3];
    if (request.size() >= 6)
        parts.Count = request[4] << 8 | request[5];
    return parts;
}

} // namespace pelmora
