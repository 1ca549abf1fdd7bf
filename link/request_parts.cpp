/*
 * Turns a request frame into RequestParts by byte position, then into words. DescribeRequest reads
 * the function code, and the big-endian first register and count, from bytes 1 to 5. RequestWords
 * uses the range text for a read or write that has its count, else the function text. Each English
 * text is translated before Filled puts the verb, the hex address and the count into its markers.
 */
#include "link/request_parts.h"

#include "link/register_map.h"

#include <cstdio>

namespace pelmora {

namespace {

// `text` with each %1, %2 and %3 replaced by what fills it, in one pass, so a filling that holds
// a marker stays as it is.
std::string Filled(const std::string& text, const std::string* fills, int count) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The digit after a '%' picks the filling, so "%2" gives 2; a '%' at the end, or one
        // followed by a digit above `count`, is copied as it is.
        const int n = text[i] == '%' && i + 1 < text.size() ? text[i + 1] - '0' : 0;
        if (n >= 1 && n <= count) {
            out += fills[n - 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string InLanguage(const char* english, RequestTextTranslator translate) {
    return translate ? translate(english) : std::string(english);
}

} // namespace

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

const char* RequestVerb(const RequestParts& parts) {
    if (parts.Function == kReadHoldingRegisters)
        return kRequestReadText;
    if (parts.Function == kWriteMultipleRegisters)
        return kRequestWriteText;
    return nullptr;
}

std::string RequestWords(const RequestParts& parts, RequestTextTranslator translate) {
    if (parts.ReadOrWrite()) {
        char first[8];
        // The address is padded to four hex digits, so 0x1000 shows as "1000" after the text's own
        // "0x".
        std::snprintf(first, sizeof first, "%04x", parts.First);
        const std::string fills[] = {InLanguage(RequestVerb(parts), translate), first,
                                     std::to_string(parts.Count)};
        return Filled(InLanguage(kRequestRangeText, translate), fills, 3);
    }
    // A read or write cut short before its count lands here, because it still has a function code.
    if (parts.Function >= 0) {
        const std::string fills[] = {std::to_string(parts.Function)};
        return Filled(InLanguage(kRequestFunctionText, translate), fills, 1);
    }
    return {};
}

} // namespace pelmora
