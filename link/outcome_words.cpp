/*
 * Turns a failed link outcome into one sentence: the kind of failure, chosen in a fixed order,
 * then any port reason, then the request it belonged to.
 */
#include "link/outcome_words.h"

#include "link/answer_check.h"
#include "link/request_parts.h"

#include <cstdio>

namespace pelmora {

std::string FailureWords(const LinkOutcome& out) {
    if (out.Ok)
        return {};
    if (out.PortClosed)
        return "the port could not be opened";
    std::string what;
    if (out.Result.Is(VerdictKind::NoAnswer))
        what = "the panel did not answer";
    else if (out.Result.Is(VerdictKind::WrongCrc))
        what = "the panel's answers were damaged (wrong CRC)";
    else if (out.ExceptionCode >= 0)
        what = "the panel refused the request (exception code " +
               std::to_string(out.ExceptionCode) + ")";
    else
        what = "the panel's answer was not accepted (" + out.Reason + ")";
    if (!out.PortReason.empty())
        what += " (" + out.PortReason + ")";
    const RequestParts request = DescribeRequest(out.FailedRequest);
    // The register suffix is added only when the request has a verb and a first register; %04X
    // writes register 4096 as "0x1000".
    if (const char* verb = RequestVerb(request); verb && request.First >= 0) {
        char reg[48];
        std::snprintf(reg, sizeof reg, " to %s register 0x%04X", verb, request.First);
        what += reg;
    }
    return what;
}

} // namespace pelmora
