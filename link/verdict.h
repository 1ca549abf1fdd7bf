// What became of one try of a request, as a type: the answer check's verdict, the port's, the
// engine's for bytes no request waited for, or why nothing was tried. Callers tell verdicts
// apart by their kind; VerdictWords gives the one wording that the trace, the communication
// log, pelmora-cli's -v lines and its error lines show.
#pragma once

#include <string>

namespace pelmora {

enum class VerdictKind {
    Accepted,     // "accepted"
    NoAnswer,     // "no answer"
    TooLong,      // "answer longer than 256 bytes"
    WrongCrc,     // "wrong CRC"
    OtherRequest, // "answer for another request"
    OtherSlave,   // "answer from slave 5": the slave's address in Code
    Exception,    // "exception 04": the panel's exception code in Code
    PortError,    // the port's own words for no answer ("connection refused")
    Late,         // "late answer": bytes that came while no request waited for them
    CutShort,     // "cut short": the exchanges were stopped for good
    PortClosed,   // "the port is closed": nothing was sent
};

struct Verdict {
    VerdictKind Kind = VerdictKind::Accepted;
    int Code = -1;         // OtherSlave: the address that answered; Exception: the code
    std::string PortWords; // PortError: the port's own words

    bool Is(VerdictKind kind) const { return Kind == kind; }
};

inline Verdict VerdictOf(VerdictKind kind, int code = -1) {
    return {kind, code, {}};
}

// The verdict's words: "accepted", "no answer", "wrong CRC", "exception 04", ...
std::string VerdictWords(const Verdict& verdict);

} // namespace pelmora
