#include "link/answer_timing.h"

#include "link/answer_check.h"

#include <algorithm>

namespace pelmora {

// Modbus RTU ends a frame after 3.5 characters of silence (11 bits a character), and fixes that
// gap at 1.75 ms above 19200 baud. The figures below are that gap with room to spare, for the
// timers and serial drivers of desktop systems:
// - above 19200: 4 ms, the fixed 1.75 ms gap with room for a millisecond timer's jitter;
// - 4801 to 19200: 20 ms; the gap is 2 ms (19200) to 8 ms (4801), and 20 ms outlasts one tick
//   (15.6 ms) of the coarse system timer that desktop programs often run on;
// - 1200: 50 ms (gap 32 ms), 600: 100 ms (gap 64 ms), 300: 200 ms (gap 128 ms), each about one
//   and a half times the gap;
// - any other rate, 2400 and 4800 among them: 25 ms (gap 16 ms at 2400, 8 ms at 4800).
// Panels in the field answer within these figures; changing one changes when every answer at
// that rate is taken as over, so the simulator's faults move with it.
int AnswerSilenceFor(long baud) {
    if (baud > 19200)
        return 4;
    if (baud > 4800)
        return 20;
    if (baud == 300)
        return 200;
    if (baud == 600)
        return 100;
    if (baud == 1200)
        return 50;
    return 25;
}

int FirstWaitFor(int charTime, std::size_t frameLength) {
    // charTime / 3.5 * (length + 5) in whole numbers; the exact value is never a half.
    const long long quarterSevenths = 4LL * charTime * static_cast<long long>(frameLength + 5);
    const long long ms = (quarterSevenths + 7) / 14;
    return static_cast<int>(std::clamp(ms, 1LL, 65535LL));
}

int TryDeadlineFor(int charTime, long baud, std::size_t frameLength) {
    constexpr long long kBitsPerChar = 11; // start, 8 data, parity or second stop, stop
    constexpr long long maxChars = kMaxResponseLength;
    const long long frameMs = baud > 0 ? (maxChars * kBitsPerChar * 1000 + baud - 1) / baud
                                       : (4LL * charTime * maxChars + 13) / 14;
    const long long ms = FirstWaitFor(charTime, frameLength) + frameMs + std::max(charTime, 1);
    return static_cast<int>(std::min(ms, 0x7FFFFFFFLL));
}

} // namespace pelmora
