/*
 * Opens a pseudo-terminal pair and keeps both ends. The simulator reads and writes the master
 * side. It holds the slave side open only to keep the line up and to read back the settings the
 * tool gave it. Also makes and removes the symbolic link that names the slave side, replacing only
 * an earlier link.
 */
#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace pelmora::sim {

namespace {

// The speed code of a baud rate; B0 for a rate termios has no code for.
speed_t SpeedOf(long baud) {
    static const std::pair<long, speed_t> speeds[] = {
        {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
        {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400},
    };
    for (const auto& [rate, code] : speeds)
        if (rate == baud)
            return code;
    return B0;
}

std::string SystemError() {
    return std::strerror(errno);
}

} // namespace

std::unique_ptr<PtyLine> PtyLine::Open(std::string& error) {
    // Built with new because the constructor is private; on any early return the destructor closes
    // whatever was opened.
    std::unique_ptr<PtyLine> p(new PtyLine);
    p->master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (p->master_ < 0 || grantpt(p->master_) != 0 || unlockpt(p->master_) != 0) {
        error = "cannot open a pseudo-terminal: " + SystemError();
        return nullptr;
    }
    const char* name = ptsname(p->master_);
    if (!name) {
        error = "cannot name the pseudo-terminal: " + SystemError();
        return nullptr;
    }
    p->name_ = name;
    p->slave_ = open(name, O_RDWR | O_NOCTTY);
    if (p->slave_ < 0) {
        error = "cannot open " + p->name_ + ": " + SystemError();
        return nullptr;
    }
    // Raw, 8 bits, no parity whatever the settings say: a pseudo-terminal takes no parity.
    termios t{};
    if (tcgetattr(p->slave_, &t) == 0) {
        cfmakeraw(&t);
        // CLOCAL ignores the modem control lines; CREAD enables the receiver.
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(p->slave_, TCSANOW, &t);
    }
    // Non-blocking, so Read after a poll never hangs.
    fcntl(p->master_, F_SETFL, fcntl(p->master_, F_GETFL) | O_NONBLOCK);
    return p;
}

PtyLine::~PtyLine() {
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

void PtyLine::Put(const Bytes& bytes) {
    [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
}

LineTransport::State PtyLine::Read(Bytes& into) {
    std::uint8_t buffer[4096];
    // Zero bytes or a read error still reports Up; this line never reports Down, since the slave
    // side stays open between clients.
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0)
        into.insert(into.end(), buffer, buffer + n);
    return State::Up;
}

LineTransport::State PtyLine::Trouble(short events) {
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) == 0)
        return State::Up;
    // Cannot happen while the slave side is held open; never spin on it.
    std::cerr << "pelmora-sim: the pseudo-terminal failed\n";
    return State::Failed;
}

bool PtyLine::Matches(const LineSettings& line) const {
    termios t{};
    // Settings that cannot be read count as matching, so the panel keeps answering.
    if (tcgetattr(slave_, &t) != 0)
        return true;
    // Both sides share one terminal's settings, so the slave side shows what the tool set when it
    // opened the same path.
    return cfgetospeed(&t) == SpeedOf(line.Baud) &&
           ((t.c_cflag & CSTOPB) != 0) == (line.StopBits == 2);
}

bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
    struct stat st {};
    // A missing path or an existing symbolic link may be replaced; anything else stays in place.
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = "will not replace " + link + ": it exists and is not a symbolic link";
        return false;
    }
    const std::string temporary = link + ".new";
    // A temporary left over from an earlier run would make symlink fail.
    unlink(temporary.c_str());
    // rename puts the new link over the old one in one step, so the path never goes missing.
    if (symlink(target.c_str(), temporary.c_str()) != 0 ||
        std::rename(temporary.c_str(), link.c_str()) != 0) {
        error = "cannot create the link " + link + ": " + SystemError();
        return false;
    }
    return true;
}

void RemoveLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    // One byte is kept spare; readlink does not end the text, so its length is taken from n.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        unlink(link.c_str());
}

} // namespace pelmora::sim
