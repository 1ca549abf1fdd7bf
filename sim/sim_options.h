// The simulator's command line and the line timing it derives from the serial settings.
#pragma once

#include "link/line_settings.h"
#include "sim/annunciator_slave.h"
#include "sim/line_framing.h"

#include <string>
#include <vector>

namespace pelmora::sim {

// "19200,e,8,1" read by the shared parse; an empty data-bits field means 8. Baud rates 50 to
// 4000000.
bool ParseLineSettings(const std::string& text, LineSettings& out);
// Wire time of one character: start bit, data bits, parity bit, stop bits.
double CharWireMs(const LineSettings& line);
// The silence that ends a request (3.5 characters; 1.75 ms above 19200 baud).
double RequestSilenceMs(const LineSettings& line);

struct SimOptions {
    Slave slave;
    std::vector<int> addresses; // every address a panel answers at; the first is slave's own
    bool windowsGiven = false;
    std::string link;  // symbolic link to the pseudo-terminal; none when empty
    std::string state; // settings file read at start and rewritten after each accepted write
    std::string log;   // one line per frame received and sent
    std::string settingsText = "19200,e,8,1";
    LineSettings line{19200, 'e', 8, 1};
    bool pace = false;
    double splitGapMs = -1; // below 0: longer than the tool's silence at this baud rate
    double strayGapMs = 0;
    bool lineCheck = false; // answer only a line set to `line` (baud rate and stop bits)
    std::string listenHost; // TCP instead of a pseudo-terminal when listenPort is set
    int listenPort = -1;    // 0: a free port, named on the "ready" line
    Framing framing = Framing::Rtu;
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. False with a message for the user when they are
// not understood.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);

// "PORT", "HOST:PORT" or "[IPv6]:PORT"; the host is loopback when not given.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

// "3", "3,17": distinct addresses 0 to 255.
bool ParseAddressList(const std::string& text, std::vector<int>& out);

// The gap that splits an answer: as given, or twice the tool's silence and 10 ms more.
double SplitGapMs(const SimOptions& o);

std::string SimUsage();

} // namespace pelmora::sim
