// Start-up of the Pelmora window against a bare main window with one label built against the
// same Qt: from the spawn to the window on the screen (the "startup: shown" mark of the start-up
// trace, printed once the window system exposed the window and it was painted), in alternating
// starts on the X display the benchmark runs under. The window starts with a private preferences
// store whose COM1 stands for a device that is not there, so no panel is read and the machine's
// own preferences play no part. Only the time to the mark counts: each program is then killed,
// so neither's teardown is measured.
//
//   pelmora-startup-bench [--pelmora PATH] [--bare PATH] [--runs N] [--trace]
//
// Run it under `xvfb-run -a`; without DISPLAY it says so and ends with status 2.
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace pelmora;

namespace {

constexpr double kTarget = 1.15;
constexpr int kTimeoutMs = 20000;

struct Start {
    double ms = -1;    // spawn to the "shown" mark; negative when it never came
    double cpuMs = -1; // the CPU time the program had used by then
    QByteArray trace;  // what the program printed on standard error up to the mark
};

// The time the process has run on a CPU, in milliseconds, from the scheduler's statistics
// (nanoseconds, summed over its threads); negative where the system does not keep them.
double CpuMsOf(qint64 pid) {
    double ms = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        QFile f(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        ms += f.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return ids.isEmpty() ? -1 : ms;
}

// Spawns the program and waits (blocking on its standard error) for the "shown" mark.
Start TimeStart(const QString& program, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setReadChannel(QProcess::StandardError);
    Start s;
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    while (p.waitForReadyRead(static_cast<int>(std::max<qint64>(1, kTimeoutMs - t.elapsed())))) {
        s.trace += p.readAllStandardError();
        if (s.trace.contains("startup: shown ")) {
            s.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            s.cpuMs = CpuMsOf(p.processId());
            break;
        }
    }
    if (s.ms < 0) {
        s.trace += p.readAllStandardError();
        std::fprintf(stderr, "%s did not show its window:\n%s\n", qPrintable(program),
                     s.trace.constData());
    }
    p.kill();
    p.waitForFinished(5000);
    return s;
}

// A private store, written afresh before each start (a killed run leaves its run marker set):
// COM1 at 19200,e,8,1 stands for a device that is not there.
bool WriteStore(const QString& configHome, const QString& missingDevice) {
    QDir().mkpath(configHome + QStringLiteral("/pelmora"));
    QFile f(configHome + QStringLiteral("/pelmora/registry.reg"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString text = QStringLiteral("REGEDIT4\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora]\r\n"
                                        "\"CommSettings\"=\"19200,e,8,1\"\r\n"
                                        "\"CommPortNo\"=dword:00000001\r\n"
                                        "\"SlaveNo\"=dword:00000001\r\n"
                                        "\"RunStatus\"=dword:00000000\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"
                                        "\"COM1\"=\"%1\"\r\n\r\n")
                             .arg(missingDevice);
    return f.write(text.toLatin1()) > 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    QString pelmora = QDir(here).filePath(QStringLiteral("../app/pelmora"));
    QString bare = QDir(here).filePath(QStringLiteral("pelmora-bare-window"));
    int runs = 9;
    QStringList args = app.arguments();
    const bool printTrace = args.removeAll(QStringLiteral("--trace")) > 0;
    if (!bench::ReadOptions(
            args, {{"--pelmora", &pelmora}, {"--bare", &bare}, {"--runs", nullptr, &runs, 1}},
            "pelmora-startup-bench [--pelmora PATH] [--bare PATH] [--runs N] "
            "[--trace]"))
        return 2;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "pelmora-startup-bench: no X display (DISPLAY is not set); run it "
                             "under xvfb-run -a\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString configHome = dir.filePath(QStringLiteral("config"));
    const QString missing = dir.filePath(QStringLiteral("no-such-device"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PELMORA_STARTUP_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // Where Qt wants its runtime folder; without one both programs warn on every start.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    std::vector<double> ours, theirs, ourCpu, theirCpu;
    std::vector<Start> ourStarts;
    for (int r = 0; r < runs; ++r) {
        // Each goes first every other round.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (r % 2 == 0)) {
                if (!WriteStore(configHome, missing)) {
                    std::fprintf(stderr, "cannot write the preferences store in %s\n",
                                 qPrintable(configHome));
                    return 1;
                }
                ourStarts.push_back(TimeStart(pelmora, env));
                ours.push_back(ourStarts.back().ms);
                ourCpu.push_back(ourStarts.back().cpuMs);
            } else {
                const Start s = TimeStart(bare, env);
                theirs.push_back(s.ms);
                theirCpu.push_back(s.cpuMs);
            }
        }
    }
    for (const std::vector<double>* v : {&ours, &theirs})
        for (double ms : *v)
            if (ms < 0)
                return 1;

    const double our = bench::Median(ours);
    const double their = bench::Median(theirs);
    const double ratio = our / their;
    std::printf("start-up to the main window shown (DISPLAY=%s, xcb, no device), median of %d "
                "alternating starts\n",
                display.constData(), runs);
    // Beside each: the CPU time the program had used by the mark, which load on the machine
    // changes far less than the time itself.
    std::printf("  pelmora:          %6.1f ms  (CPU %.1f ms)\n", our, bench::Median(ourCpu));
    std::printf("  bare QMainWindow: %6.1f ms  (CPU %.1f ms)\n", their, bench::Median(theirCpu));
    std::printf("  ratio %.2f (target: %.2f at most) %s\n", ratio, kTarget,
                ratio <= kTarget ? "MET" : "MISSED");
    if (printTrace) {
        // The run nearest the median.
        const Start* nearest = &ourStarts.front();
        for (const Start& s : ourStarts)
            if (std::abs(s.ms - our) < std::abs(nearest->ms - our))
                nearest = &s;
        std::printf("trace of the pelmora start nearest the median (%.1f ms):\n%s", nearest->ms,
                    nearest->trace.constData());
    }
    return ratio <= kTarget ? 0 : 1;
}
