// pelmora-sim: the simulated annunciator on a pseudo-terminal or a TCP port. This file is the
// line loop: options, files, the pseudo-terminal or socket, pacing and signals. The slave logic
// is in annunciator_slave.
#include "link/mbap.h"
#include "link/modbus_crc.h"
#include "sim/annunciator_slave.h"
#include "sim/sim_options.h"
#include "storage/settings_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

using namespace pelmora;
using namespace pelmora::sim;
using Clock = std::chrono::steady_clock;

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &c, 1);
    errno = saved;
}

[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "pelmora-sim: " << message << "\n";
    std::exit(1);
}

std::string SystemError() {
    return std::strerror(errno);
}

Clock::duration Ms(double ms) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
}

class FrameLog {
public:
    explicit FrameLog(const std::string& path) {
        if (path.empty())
            return;
        file_ = std::fopen(path.c_str(), "w");
        if (!file_)
            Fail("cannot open log file " + path + ": " + SystemError());
    }
    ~FrameLog() {
        if (file_)
            std::fclose(file_);
    }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void Line(const char* direction, const Bytes& frame) {
        if (!file_ || frame.empty())
            return;
        std::fputs(direction, file_);
        for (std::uint8_t b : frame)
            std::fprintf(file_, " %02X", b);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
};

void LoadState(SimOptions& o) {
    Annunciator& dev = o.slave.device;
    dev.settings.WindowCount = static_cast<std::int16_t>(dev.windows);
    ApplyFallbackSettings(dev.settings);
    if (o.state.empty())
        return;
    std::ifstream in(o.state, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return; // created by the first accepted write
        Fail("cannot read state file " + o.state + ": " + SystemError());
    }
    std::ostringstream text;
    text << in.rdbuf();
    const SettingsFileParse parsed = ParseSettingsFile(text.str());
    if (!parsed.ok)
        Fail("state file " + o.state + " is not a settings file: " + parsed.error);
    PutSettingsFileValues(parsed.values, dev.settings);
    if (!o.windowsGiven && parsed.values.WindowCount >= 0 && parsed.values.WindowCount <= 99)
        dev.windows = parsed.values.WindowCount;
}

// Written beside the file and renamed over it, so a reader never sees half a file.
void SaveState(const SimOptions& o, const Annunciator& dev) {
    if (o.state.empty())
        return;
    SettingsFileValues values = TakeSettingsFileValues(dev.settings, false);
    values.WindowCount = static_cast<std::int16_t>(dev.windows);
    const std::string text = FormatSettingsFile(values);
    const std::string temporary = o.state + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::cerr << "pelmora-sim: cannot write " << temporary << "\n";
            return;
        }
    }
    if (std::rename(temporary.c_str(), o.state.c_str()) != 0)
        std::cerr << "pelmora-sim: cannot replace " << o.state << ": " << SystemError() << "\n";
}

struct Pty {
    int master = -1;
    int slave = -1; // held open so that the line stays up between clients
    std::string name;
};

Pty OpenPty() {
    Pty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0)
        Fail("cannot open a pseudo-terminal: " + SystemError());
    const char* name = ptsname(p.master);
    if (!name)
        Fail("cannot name the pseudo-terminal: " + SystemError());
    p.name = name;
    p.slave = open(name, O_RDWR | O_NOCTTY);
    if (p.slave < 0)
        Fail("cannot open " + p.name + ": " + SystemError());
    // Raw, 8 bits, no parity whatever the settings say: a pseudo-terminal takes no parity.
    termios t{};
    if (tcgetattr(p.slave, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(p.slave, TCSANOW, &t);
    }
    fcntl(p.master, F_SETFL, fcntl(p.master, F_GETFL) | O_NONBLOCK);
    return p;
}

// Replaces an old symbolic link but never a file or directory that stands at the path.
void MakeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        Fail("will not replace " + link + ": it exists and is not a symbolic link");
    const std::string temporary = link + ".new";
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0 ||
        std::rename(temporary.c_str(), link.c_str()) != 0)
        Fail("cannot create the link " + link + ": " + SystemError());
}

// Removes the link only while it still points at this simulator's line.
void RemoveLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        unlink(link.c_str());
}

void InstallSignals() {
    if (pipe(signalPipe) != 0)
        Fail("cannot create a pipe: " + SystemError());
    for (int fd : signalPipe)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

struct Listener {
    int fd = -1;
    std::string name; // HOST:PORT with the port really bound
};

Listener Listen(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0)
        Fail("cannot listen at " + host + ":" + service + ": " + gai_strerror(e));
    Listener l;
    std::string problem;
    for (addrinfo* a = found; a && l.fd < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        const int on = 1;
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 4) == 0) {
            l.fd = fd;
            break;
        }
        problem = SystemError();
        if (fd >= 0)
            close(fd);
    }
    freeaddrinfo(found);
    if (l.fd < 0)
        Fail("cannot listen at " + host + ":" + service + ": " + problem);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(l.fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const int boundPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    const bool v6 = host.find(':') != std::string::npos;
    l.name = (v6 ? "[" + host + "]" : host) + ":" + std::to_string(boundPort);
    fcntl(l.fd, F_SETFL, fcntl(l.fd, F_GETFL) | O_NONBLOCK);
    return l;
}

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

// Whether the tool has set the line as the panel's is set; what a pseudo-terminal keeps of it
// is the speed and the stop bits.
bool LineMatches(int ptySlave, const LineSettings& line) {
    termios t{};
    if (tcgetattr(ptySlave, &t) != 0)
        return true;
    return cfgetospeed(&t) == SpeedOf(line.Baud) &&
           ((t.c_cflag & CSTOPB) != 0) == (line.StopBits == 2);
}

// A Modbus TCP request (MBAP header, unit id, PDU) as the RTU frame a panel takes, and an RTU
// answer back under the request's header.
Bytes RtuOfMbap(const Bytes& adu) {
    return WithCrc(Bytes(adu.begin() + 6, adu.end()));
}

Bytes MbapOfRtu(const Bytes& request, Bytes answer) {
    if (answer.size() < 3 || !FrameCheck(answer)) {
        // What a gateway makes of an answer it cannot use.
        constexpr std::uint8_t kGatewayTargetFailed = 0x0B;
        answer = {request[6], static_cast<std::uint8_t>(request[7] | 0x80), kGatewayTargetFailed};
    } else {
        answer.resize(answer.size() - 2);
    }
    return MbapFrame(MbapWord(request, 0), answer);
}

// The length of the MBAP frame at the start of `rx`: 0 while its header is incomplete, -1 when
// it is no Modbus TCP frame at all.
long MbapLength(const Bytes& rx) {
    if (rx.size() < 6)
        return 0;
    if (MbapWord(rx, 2) != 0)
        return -1;
    return MbapFrameLength(rx);
}

class Line {
public:
    // `lineFd` is the pseudo-terminal's master side, or -1 while a listener waits for a client.
    Line(SimOptions& o, int lineFd, int ptySlave, int listenFd, FrameLog& log)
        : o_(o), lineFd_(lineFd), ptySlave_(ptySlave), listenFd_(listenFd), log_(log),
          charMs_(o.pace ? CharWireMs(o.line) : 0), silence_(Ms(RequestSilenceMs(o.line))),
          streamGap_(Ms(CharWireMs(o.line))) {
        for (int address : o.addresses) {
            panels_.push_back(o.slave);
            panels_.back().device.slave = address;
        }
    }

    // Serves until a signal comes (true) or the line fails (false, with a message).
    bool Serve() {
        for (;;) {
            const Clock::time_point now = Clock::now();
            SendDue(now);
            Stream(now);
            if (out_.empty() && !rx_.empty())
                TakeRequest(now);
            switch (Wait()) {
            case Event::Signal:
                return true;
            case Event::LineFailed:
                return false;
            case Event::Continue:
                break;
            }
        }
    }

private:
    enum class Event { Continue, Signal, LineFailed };

    void SendDue(Clock::time_point now) {
        Bytes chunk;
        bool hangUp = false;
        while (!out_.empty() && out_.front().due <= now && !hangUp) {
            hangUp = out_.front().hangUpAfter;
            chunk.push_back(out_.front().byte);
            out_.pop_front();
        }
        if (chunk.empty())
            return;
        // A line with nobody listening drops what does not fit, as a wire would.
        Put(chunk);
        if (hangUp) {
            out_.clear();
            if (listenFd_ >= 0)
                HangUp();
            return;
        }
        // A gap counts from the moment the bytes before it really left, however late that was.
        if (!out_.empty() && out_.front().gapBefore > Clock::duration::zero()) {
            const Clock::duration late = Clock::now() + out_.front().gapBefore - out_.front().due;
            if (late > Clock::duration::zero()) {
                for (Out& o : out_)
                    o.due += late;
            }
        }
    }

    // A line that never falls silent: one byte per character time, written about every
    // millisecond; a reader that falls behind loses bytes, as on a wire.
    void Stream(Clock::time_point now) {
        if (!streaming_)
            return;
        Bytes chunk;
        while (streamNext_ <= now && chunk.size() < 4096) {
            chunk.push_back(streamByte_++);
            streamNext_ += streamGap_;
        }
        streamNext_ = std::max(streamNext_, now);
        Put(chunk);
    }

    void Put(const Bytes& bytes) {
        if (lineFd_ < 0)
            return;
        [[maybe_unused]] const ssize_t written =
            listenFd_ >= 0 ? send(lineFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                           : write(lineFd_, bytes.data(), bytes.size());
    }

    // The client is gone, or is sent away: the line is down until the next one comes.
    void HangUp() {
        close(lineFd_);
        lineFd_ = -1;
        rx_.clear();
        out_.clear();
        streaming_ = false;
    }

    void Accept() {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (lineFd_ >= 0)
            HangUp();
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        lineFd_ = fd;
    }

    Slave& PanelFor(const Bytes& frame) {
        for (Slave& s : panels_)
            if (!frame.empty() && frame[0] == s.device.slave)
                return s;
        return panels_.front(); // which answers nothing but the faults of the line
    }

    // The hold of a late answer, varying over the range given.
    Clock::duration LateBy() {
        const FaultPlan& f = o_.slave.faults;
        if (f.lateMaxMs <= 0)
            return Clock::duration::zero();
        seed_ = seed_ * 1103515245u + 12345u;
        const unsigned span = static_cast<unsigned>(f.lateMaxMs - f.lateMinMs) + 1;
        return Ms(f.lateMinMs + static_cast<int>((seed_ >> 8) % span));
    }

    // When the request in rx_ is complete, answer it.
    void TakeRequest(Clock::time_point now) {
        const bool mbap = o_.framing == Framing::Mbap && listenFd_ >= 0;
        std::size_t length = 0;
        if (mbap) {
            const long framed = MbapLength(rx_);
            if (framed < 0) {
                std::cerr << "pelmora-sim: not a Modbus TCP frame; the connection is closed\n";
                HangUp();
                return;
            }
            if (framed == 0 || rx_.size() < static_cast<std::size_t>(framed))
                return;
            length = static_cast<std::size_t>(framed);
        } else {
            const std::size_t expected = ExpectedRequestLength(rx_);
            if (expected != 0 && rx_.size() >= expected &&
                FrameCheck(Bytes(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(expected))))
                length = expected;
            else if (now - rxLast_ >= silence_)
                length = rx_.size();
        }
        if (length == 0)
            return;
        // With pacing the request has fully arrived only after its own wire time.
        const Clock::time_point arrived = rxFirst_ + Ms(charMs_ * static_cast<double>(length));
        if (arrived > now) {
            deadline_ = arrived;
            return;
        }
        const Bytes received(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
        rxFirst_ = now;
        log_.Line("rx", received);
        // A panel on a line set otherwise hears only noise.
        if (o_.lineCheck && !LineMatches(ptySlave_, o_.line))
            return;

        const Bytes frame = mbap ? RtuOfMbap(received) : received;
        Slave& panel = PanelFor(frame);
        Reply reply = HandleRequest(panel, frame);
        if (reply.writeAccepted)
            SaveState(o_, panel.device);
        if (reply.answer.empty())
            return;
        if (mbap) {
            reply.answer = panel.faults.echo ? received : MbapOfRtu(received, reply.answer);
            if (reply.splitAt != 0)
                reply.splitAt = reply.answer.size() / 2;
        }
        Clock::time_point at = now + LateBy();
        auto queue = [&](Bytes::const_iterator from, Bytes::const_iterator to, double gapMs) {
            log_.Line("tx", Bytes(from, to));
            at += Ms(gapMs);
            for (auto it = from; it != to; ++it) {
                at += Ms(charMs_);
                out_.push_back({at, *it, it == from ? Ms(gapMs) : Clock::duration::zero(), false});
            }
        };
        const auto split = reply.answer.begin() + static_cast<std::ptrdiff_t>(reply.splitAt);
        if (reply.splitAt == 0) {
            queue(reply.answer.begin(), reply.answer.end(), 0);
        } else if (reply.dropAt) {
            queue(reply.answer.begin(), split, 0);
            out_.back().hangUpAfter = true;
            return;
        } else {
            queue(reply.answer.begin(), split, 0);
            queue(split, reply.answer.end(), SplitGapMs(o_));
        }
        if (!reply.stray.empty()) {
            queue(reply.stray.begin(), reply.stray.end(), o_.strayGapMs);
        }
    }

    // Blocks until bytes arrive, a deadline passes or a signal comes.
    Event Wait() {
        std::optional<Clock::time_point> until;
        if (!out_.empty())
            until = out_.front().due;
        else if (!rx_.empty())
            until = deadline_ != Clock::time_point{} ? deadline_ : rxLast_ + silence_;
        deadline_ = {};
        if (streaming_)
            until = std::min(until.value_or(Clock::time_point::max()), streamNext_ + Ms(1));

        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (until) {
            const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            timeoutPtr = &timeout;
        }
        pollfd fds[3] = {{lineFd_, POLLIN, 0}, {signalPipe[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        const int ready = ppoll(fds, 3, timeoutPtr, nullptr);
        if (ready < 0 && errno != EINTR) {
            std::cerr << "pelmora-sim: waiting on the line failed: " << SystemError() << "\n";
            return Event::LineFailed;
        }
        if (fds[1].revents & POLLIN)
            return Event::Signal;
        if (fds[2].revents & POLLIN)
            Accept();
        else if (fds[0].revents & POLLIN) {
            Receive();
        } else if (listenFd_ >= 0 && (fds[0].revents & (POLLERR | POLLHUP))) {
            HangUp();
        } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Cannot happen while the slave side is held open; never spin on it.
            std::cerr << "pelmora-sim: the pseudo-terminal failed\n";
            return Event::LineFailed;
        }
        return Event::Continue;
    }

    void Receive() {
        std::uint8_t buffer[4096];
        const ssize_t n = read(lineFd_, buffer, sizeof buffer);
        if (listenFd_ >= 0 && (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)))
            HangUp(); // the client closed the connection, or it broke
        if (n <= 0)
            return;
        const Clock::time_point now = Clock::now();
        if (o_.slave.faults.stream && !streaming_) {
            streaming_ = true;
            streamNext_ = now;
        }
        if (rx_.empty())
            rxFirst_ = now;
        rxLast_ = now;
        rx_.insert(rx_.end(), buffer, buffer + n);
    }

    SimOptions& o_;
    int lineFd_;
    int ptySlave_;
    int listenFd_;
    FrameLog& log_;
    std::vector<Slave> panels_;
    double charMs_; // wire time of one character; 0 without pacing
    Clock::duration silence_;
    Clock::duration streamGap_;
    bool streaming_ = false;
    Clock::time_point streamNext_;
    std::uint8_t streamByte_ = 0;
    unsigned seed_ = 1;
    Bytes rx_;
    Clock::time_point rxFirst_, rxLast_, deadline_;
    struct Out {
        Clock::time_point due;
        std::uint8_t byte;
        Clock::duration gapBefore; // silence the line keeps before this byte
        bool hangUpAfter;          // the line goes down once this byte is out
    };
    std::deque<Out> out_;
};

} // namespace

int main(int argc, char** argv) {
    SimOptions o;
    std::string error;
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::cerr << "pelmora-sim: " << error << "\nTry 'pelmora-sim --help'.\n";
        return 2;
    }
    if (o.help) {
        std::cout << SimUsage();
        return 0;
    }
    if (o.version) {
        std::cout << "pelmora-sim " << PELMORA_VERSION << "\n";
        return 0;
    }
    LoadState(o);
    FrameLog log(o.log);
    InstallSignals();
    if (o.listenPort >= 0) {
        const Listener listener = Listen(o.listenHost, o.listenPort);
        std::cout << "ready " << listener.name << std::endl;
        const bool stopped = Line(o, -1, -1, listener.fd, log).Serve();
        close(listener.fd);
        return stopped ? 0 : 1;
    }
    const Pty pty = OpenPty();
    if (!o.link.empty())
        MakeLink(o.link, pty.name);

    std::cout << "ready " << (o.link.empty() ? pty.name : o.link) << std::endl;
    const bool stopped = Line(o, pty.master, pty.slave, -1, log).Serve();

    if (!o.link.empty())
        RemoveLink(o.link, pty.name);
    close(pty.slave);
    close(pty.master);
    return stopped ? 0 : 1;
}
