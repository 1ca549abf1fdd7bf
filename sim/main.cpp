// pelmora-sim: the simulated annunciator on a pseudo-terminal or a TCP port. This file is the
// program: options, the state file, signals, and the line it serves (pty_line or tcp_line,
// served by line_server). The slave logic is in annunciator_slave.
#include "sim/annunciator_slave.h"
#include "sim/frame_log.h"
#include "sim/line_server.h"
#include "sim/pty_line.h"
#include "sim/sim_options.h"
#include "sim/tcp_line.h"
#include "storage/settings_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

using namespace pelmora;
using namespace pelmora::sim;

namespace {

// Self-pipe: the signal handler writes to the write end, and the line loop polls the read end.
int signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    // errno is saved and restored so the interrupted code sees no change; write is used because it
    // may be called inside a handler.
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &c, 1);
    errno = saved;
}

[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "pelmora-sim: " << message << "\n";
    // Exit status 1, the one for a line or socket that cannot be set up.
    std::exit(1);
}

std::string SystemError() {
    return std::strerror(errno);
}

void LoadState(SimOptions& o) {
    Annunciator& dev = o.slave.device;
    // The window count and fallback values come first, so without a state file the device still
    // starts from a full set of settings.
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
    // The file's window count is used only without --windows and only within 0 to 99.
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
        // Checked after close, so a failure while writing out the buffered text is also caught; on
        // failure the old state file stays untouched.
        if (!out) {
            std::cerr << "pelmora-sim: cannot write " << temporary << "\n";
            return;
        }
    }
    if (std::rename(temporary.c_str(), o.state.c_str()) != 0)
        std::cerr << "pelmora-sim: cannot replace " << o.state << ": " << SystemError() << "\n";
}

void InstallSignals() {
    if (pipe(signalPipe) != 0)
        Fail("cannot create a pipe: " + SystemError());
    // Non-blocking, so a handler writing to a full pipe never blocks; one pending byte is enough
    // to wake the loop.
    for (int fd : signalPipe)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // Ignored so that writing to a TCP client that has gone returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char** argv) {
    SimOptions o;
    std::string error;
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::cerr << "pelmora-sim: " << error << "\nTry 'pelmora-sim --help'.\n";
        // Status 2 for bad options, before any state file or line is touched.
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
    FrameLog log;
    if (!log.Open(o.log, error))
        Fail(error);
    InstallSignals();
    // Called after every accepted write, so the state file follows the panel's settings.
    const auto save = [&o](const Annunciator& device) { SaveState(o, device); };
    if (o.listenPort >= 0) {
        const std::unique_ptr<TcpLine> tcp = TcpLine::Listen(o.listenHost, o.listenPort, error);
        if (!tcp)
            Fail(error);
        // std::endl flushes, so a process reading standard output sees the ready line at once.
        std::cout << "ready " << tcp->Name() << std::endl;
        // The TCP path makes no link, so it returns straight from serving.
        return LineServer(o, *tcp, log, signalPipe[0], save).Serve() ? 0 : 1;
    }
    const std::unique_ptr<PtyLine> pty = PtyLine::Open(error);
    if (!pty)
        Fail(error);
    if (!o.link.empty() && !MakeLink(o.link, pty->Name(), error))
        Fail(error);

    std::cout << "ready " << (o.link.empty() ? pty->Name() : o.link) << std::endl;
    const bool stopped = LineServer(o, *pty, log, signalPipe[0], save).Serve();

    // Removed after serving, whether it stopped on a signal or a failure; RemoveLink leaves alone
    // a link that now points elsewhere.
    if (!o.link.empty())
        RemoveLink(o.link, pty->Name());
    return stopped ? 0 : 1;
}
