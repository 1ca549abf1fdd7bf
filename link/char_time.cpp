/*
 * Maps a baud rate to the silence in milliseconds that ends a response; 9600 gives 20.
 */
#include "link/char_time.h"

namespace pelmora {

int CharTimeFor(long baud) {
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

} // namespace pelmora
