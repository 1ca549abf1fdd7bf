// The faults the simulated panel and its line show on request, and when: what the slave does
// with a request, and how the line holds the answers it sends.
#pragma once

#include <optional>
#include <string>

namespace pelmora::sim {

// Misbehaviour on request. Every fault applies to the requests that match the two filters.
struct FaultPlan {
    bool silent = false;             // never answer
    bool badCrc = false;             // answer with a damaged check
    int exceptionCode = 0;           // answer every request with this exception code instead
    int answerFromTry = 1;           // stay silent until the same request came this many times
    bool split = false;              // the line loop sends the answer in two halves
    bool drop = false;               // the line loop sends half the answer and hangs up
    int strayBytes = 0;              // sent after the answer
    std::string keepField;           // a write is echoed but this field keeps its old value
    std::string alter;               // "address", "byte-count" or "register" of the answer
    int lateMinMs = 0;               // the line loop holds each answer this long...
    int lateMaxMs = 0;               // ...up to this long, varying between answers
    std::optional<int> onlyRegister; // faults only for requests starting at this register
    std::optional<int> onlyFunction; // faults only for this function code
    // Faults of the line rather than the panel, for every request.
    bool echo = false;   // no panel: the line returns each request as it was sent
    bool stream = false; // from the first request on, bytes without end and no answer
};

// The hold of each late answer: from lateMinMs to lateMaxMs, a different one for each answer
// and the same sequence in every run.
class LateHolds {
public:
    // Milliseconds to hold the next answer; 0 when the plan holds none.
    int NextMs(const FaultPlan& f);

private:
    unsigned seed_ = 1;
};

} // namespace pelmora::sim
