/*
 * Draws each hold from a fixed-seed linear congruential sequence, so every run repeats it.
 */
#include "sim/fault_plan.h"

namespace pelmora::sim {

int LateHolds::NextMs(const FaultPlan& f) {
    if (f.lateMaxMs <= 0)
        return 0;
    seed_ = seed_ * 1103515245u + 12345u;
    // Both bounds count: 10 to 20 gives 11 values.
    const unsigned span = static_cast<unsigned>(f.lateMaxMs - f.lateMinMs) + 1;
    return f.lateMinMs + static_cast<int>((seed_ >> 8) % span);
}

} // namespace pelmora::sim
