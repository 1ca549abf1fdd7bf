// The silence on the line that ends an answer, by baud rate: shared by the tool's engine and
// the simulated annunciator, which must time its faults against it.
#pragma once

namespace pelmora {

// The silence in milliseconds after the last received byte that ends an answer at this baud
// rate (the engine's `CharTime`).
int AnswerSilenceFor(long baud);

} // namespace pelmora
