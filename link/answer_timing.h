// The timing of an answer, by baud rate: the silence that ends it, the first wait for it and the
// longest a try may take. Shared by the tool's engine, the bus scan and the simulated
// annunciator, which must time its faults against it. Plain C++, no Qt.
#pragma once

#include <cstddef>

namespace pelmora {

// The silence in milliseconds after the last received byte that ends an answer at this baud
// rate (the engine's `CharTime`).
int AnswerSilenceFor(long baud);

// The first wait after a request: it spans the request's own wire time and the slave's reply
// delay. Rounded to the nearest millisecond.
int FirstWaitFor(int charTime, std::size_t frameLength);

// The longest a try may take, whatever the line does: the first wait, the largest frame at the
// baud rate (11 bits a character) and the silence that ends it. Without a baud rate the
// characters are reckoned from `CharTime`, as the first wait reckons them.
int TryDeadlineFor(int charTime, long baud, std::size_t frameLength);

} // namespace pelmora
