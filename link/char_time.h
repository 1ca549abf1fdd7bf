// The silence on the line that ends a response, by baud rate: shared by the tool's engine and
// the simulated annunciator, which must time its faults against it.
#pragma once

namespace pelmora {

// The silence in milliseconds that ends a response at this baud rate.
int CharTimeFor(long baud);

} // namespace pelmora
