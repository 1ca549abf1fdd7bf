// A site: the panels of a plant, each with a name, the port of its bus, its line settings and
// its slave address, as a small CSV or JSON file that may carry comment lines.
#pragma once

#include "link/rs485_mode.h"

#include <optional>
#include <string>
#include <vector>

namespace pelmora {

struct SitePanel {
    std::string name;     // also the name of its saved file, NAME.dat
    std::string port;     // as written: COM1..COM8, a device path or a network port
    std::string settings; // "19200,e,8,1"; empty: the window's preferences
    int slave = 0;
    int line = 0; // where it stands in the file, for messages
    // The RS-485 direction of its port; none: as the port map says for COMn, else off.
    std::optional<Rs485Mode> rs485 = std::nullopt;
};

struct SiteLoad {
    std::vector<SitePanel> panels;
    std::string error; // empty when the file was understood
};

// CSV: one panel a line, "name,port,settings,slave", the settings quoted ("19200,e,8,1") or as
// four fields of their own, and optionally a fifth field, the RS-485 direction (off, rts-high,
// rts-low); a first line of column names is skipped. JSON: an array of objects {"name", "port",
// "settings", "slave"} with an optional "rs485", or an object whose "panels" is that array. In
// both, a line whose first character other than blanks is # or // is a comment.
SiteLoad ParseSite(const std::string& text);

// The RS-485 direction a panel's port is driven with: its own, else the port map's for COMn,
// else off.
Rs485Mode SitePanelRs485(const SitePanel& p);

// Reads and parses the file; the error names the file and, where it can, the line.
SiteLoad LoadSite(const std::string& path);

} // namespace pelmora
