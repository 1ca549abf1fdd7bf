// pelmora-sim: the simulated annunciator on a pseudo-terminal. This file is the line loop:
// options, files, the pseudo-terminal, pacing and signals. The slave logic is in
// annunciator_slave.
#include "link/modbus_crc.h"
#include "sim/annunciator_slave.h"
#include "sim/sim_options.h"
#include "storage/settings_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

class Line {
public:
    Line(SimOptions& o, const Pty& pty, FrameLog& log)
        : o_(o), pty_(pty), log_(log), charMs_(o.pace ? CharWireMs(o.line) : 0),
          silence_(Ms(RequestSilenceMs(o.line))), streamGap_(Ms(CharWireMs(o.line))) {}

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
        while (!out_.empty() && out_.front().due <= now) {
            chunk.push_back(out_.front().byte);
            out_.pop_front();
        }
        if (chunk.empty())
            return;
        // A line with nobody listening drops what does not fit, as a wire would.
        const ssize_t written = write(pty_.master, chunk.data(), chunk.size());
        static_cast<void>(written);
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
        const ssize_t written = write(pty_.master, chunk.data(), chunk.size());
        static_cast<void>(written);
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
        const std::size_t expected = ExpectedRequestLength(rx_);
        std::size_t length = 0;
        if (expected != 0 && rx_.size() >= expected &&
            FrameCheck(Bytes(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(expected))))
            length = expected;
        else if (now - rxLast_ >= silence_)
            length = rx_.size();
        if (length == 0)
            return;
        // With pacing the request has fully arrived only after its own wire time.
        const Clock::time_point arrived = rxFirst_ + Ms(charMs_ * static_cast<double>(length));
        if (arrived > now) {
            deadline_ = arrived;
            return;
        }
        const Bytes frame(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
        rxFirst_ = now;
        log_.Line("rx", frame);

        const Reply reply = HandleRequest(o_.slave, frame);
        if (reply.writeAccepted)
            SaveState(o_, o_.slave.device);
        if (reply.answer.empty())
            return;
        Clock::time_point at = now + LateBy();
        auto queue = [&](Bytes::const_iterator from, Bytes::const_iterator to, double gapMs) {
            log_.Line("tx", Bytes(from, to));
            at += Ms(gapMs);
            for (auto it = from; it != to; ++it) {
                at += Ms(charMs_);
                out_.push_back({at, *it, it == from ? Ms(gapMs) : Clock::duration::zero()});
            }
        };
        const auto split = reply.answer.begin() + static_cast<std::ptrdiff_t>(reply.splitAt);
        if (reply.splitAt == 0) {
            queue(reply.answer.begin(), reply.answer.end(), 0);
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
        pollfd fds[2] = {{pty_.master, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const int ready = ppoll(fds, 2, timeoutPtr, nullptr);
        if (ready < 0 && errno != EINTR) {
            std::cerr << "pelmora-sim: waiting on the line failed: " << SystemError() << "\n";
            return Event::LineFailed;
        }
        if (fds[1].revents & POLLIN)
            return Event::Signal;
        if (fds[0].revents & POLLIN) {
            Receive();
        } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Cannot happen while the slave side is held open; never spin on it.
            std::cerr << "pelmora-sim: the pseudo-terminal failed\n";
            return Event::LineFailed;
        }
        return Event::Continue;
    }

    void Receive() {
        std::uint8_t buffer[4096];
        const ssize_t n = read(pty_.master, buffer, sizeof buffer);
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
    const Pty& pty_;
    FrameLog& log_;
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
    const Pty pty = OpenPty();
    if (!o.link.empty())
        MakeLink(o.link, pty.name);

    std::cout << "ready " << (o.link.empty() ? pty.name : o.link) << std::endl;
    const bool stopped = Line(o, pty, log).Serve();

    if (!o.link.empty())
        RemoveLink(o.link, pty.name);
    close(pty.slave);
    close(pty.master);
    return stopped ? 0 : 1;
}
