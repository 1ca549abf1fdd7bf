// What a request asks, read from its frame: the one description of a request behind the
// communication log's Request column, pelmora-cli's -v lines and the error lines of the window
// and pelmora-cli.
#pragma once

#include "model/settings_model.h"

#include <string>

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

// The English texts RequestWords builds its words from; %1, %2 and %3 stand for what fills them,
// as in Qt's translated texts.
inline constexpr const char* kRequestRangeText = "%1 0x%2 (%3 registers)"; // verb, first, count
inline constexpr const char* kRequestReadText = "read";
inline constexpr const char* kRequestWriteText = "write";
inline constexpr const char* kRequestFunctionText = "function %1";

// A read's or a write's verb ("read", "write"), by its function code; null for any other.
const char* RequestVerb(const RequestParts& parts);

// One of the texts above in the reader's language (UTF-8).
using RequestTextTranslator = std::string (*)(const char* english);

// What the request asks: "read 0x1100 (5 registers)", "write 0x1000 (30 registers)", for any
// other function (or a read or write cut short) "function 6", and nothing for a frame too short
// to name its function. English unless `translate` gives the texts in another language.
std::string RequestWords(const RequestParts& parts, RequestTextTranslator translate = nullptr);

} // namespace pelmora
