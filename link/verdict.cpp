/*
 * Turns a verdict into the short words shown for an exchange, as in the trace's Verdict text; a
 * port error shows the port's own words.
 */
#include "link/verdict.h"

#include <cstdio>

namespace pelmora {

std::string VerdictWords(const Verdict& verdict) {
    switch (verdict.Kind) {
    case VerdictKind::Accepted:
        return "accepted";
    case VerdictKind::NoAnswer:
        return "no answer";
    case VerdictKind::TooLong:
        return "answer longer than 256 bytes";
    case VerdictKind::WrongCrc:
        return "wrong CRC";
    case VerdictKind::OtherRequest:
        return "answer for another request";
    case VerdictKind::OtherSlave:
        // For this kind, Code holds the number of the slave that answered.
        return "answer from slave " + std::to_string(verdict.Code);
    case VerdictKind::Exception: {
        char code[8];
        // Only the low byte is printed, as two hex digits: a code of 2 gives "exception 02".
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(verdict.Code) & 0xFFu);
        return std::string("exception ") + code;
    }
    case VerdictKind::PortError:
        return verdict.PortWords;
    case VerdictKind::Late:
        return "late answer";
    case VerdictKind::CutShort:
        return "cut short";
    case VerdictKind::PortClosed:
        return "the port is closed";
    }
    // Reached only by a Kind outside the listed values, which then gives empty words.
    return {};
}

} // namespace pelmora
