// The main window against the command line's engine, in the same run: complete reads of a
// 40-window panel at 57600 baud (or the rate --settings gives) from the simulator, which paces
// every byte at that rate, by the engine as pelmora-cli drives it (with the window's policy on
// a serial line: the silence ends every answer), by the window's own read command, and by that
// command with the communication log open. Then the window with a
// line that carries bytes without end: how long a read takes to fail, and the CPU the window
// spends meanwhile and while it idles on that line.
//
//   pelmora-window-bench [--sim PATH] [--runs N] [--idle-ms MS] [--settings TEXT]
#include "bench/bench_support.h"
#include "bench/cli_engine.h"
#include "link/engine_link.h"
#include "link/serial_port.h"
#include "link/transaction_engine.h"
#include "storage/preferences.h"
#include "storage/registry.h"
#include "tests/support/scripted_dialogs.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/port_control.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pelmora;
using bench::CpuMs;
using bench::Median;

namespace {

// The line both readers use; --settings chooses another baud rate.
QString settingsText = QStringLiteral("57600,e,8,1");

// Peak resident memory of this process in kB.
long PeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

bool StartSimulator(QProcess& sim, const QString& program, const QString& link,
                    const QStringList& extra) {
    return bench::StartSimulator(
        sim, program, link,
        QStringList{"--windows", "40", "--settings", settingsText, "--pace"} + extra);
}

void StopSimulator(QProcess& sim) {
    sim.terminate();
    sim.waitForFinished(5000);
}

// One read by the window's "&Read Settings From Annunciator", with its port opened before.
double WindowRead(ui::Application& app) {
    ui::TogglePort(app.Ports);
    QElapsedTimer t;
    t.start();
    app.Form->MReadSettings->trigger();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const bool ok = app.Form->Status->text() == QLatin1String(kReadingOk);
    ui::TogglePort(app.Ports);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication qapp(argc, argv);
    QString simProgram = bench::SimulatorBesideUs();
    int runs = 7;
    int idleMs = 3000;
    if (!bench::ReadOptions(qapp.arguments(),
                            {{"--sim", &simProgram},
                             {"--runs", nullptr, &runs},
                             {"--idle-ms", nullptr, &idleMs, 100},
                             {"--settings", &settingsText}},
                            "pelmora-window-bench [--sim PATH] [--runs N] [--idle-ms MS] "
                            "[--settings TEXT]"))
        return 2;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    WriteRegistryText(RegistryRoot::LocalMachine, kPortMapKey, "COM1", link.toStdString());
    // The preferences are taken only whole.
    WriteRegistryText(RegistryRoot::LocalMachine, kPreferencesKey, "CommSettings",
                      settingsText.toStdString());
    WriteRegistryDword(RegistryRoot::LocalMachine, kPreferencesKey, "CommPortNo", 1);
    WriteRegistryDword(RegistryRoot::LocalMachine, kPreferencesKey, "SlaveNo", 0);
    WriteRegistryDword(RegistryRoot::LocalMachine, kPreferencesKey, "WindowNo", 40);

    QProcess sim;
    if (!QFileInfo(simProgram).isExecutable() || !StartSimulator(sim, simProgram, link, {})) {
        std::fprintf(stderr, "pelmora-window-bench: the simulator %s did not start\n",
                     qPrintable(simProgram));
        return 2;
    }
    bool ok = true;
    int failedReads = 0;
    // Taken in turns, so that a change in the machine's load falls on both alike.
    std::vector<double> engineMs, windowMs, loggedMs;
    {
        test::ScriptedDialogs dialogs;
        ui::Application app;
        ok = StartApplication(app);
        ui::TogglePort(app.Ports); // the start opened it
        bench::CliEngine cli(settingsText.toStdString().c_str(), AnswerEnd::SilenceOnSerialLine);
        for (int r = 0; r < runs && ok; ++r) {
            engineMs.push_back(cli.Read(40));
            windowMs.push_back(WindowRead(app));
            // The log is opened before the read and has drawn what it holds.
            ui::ShowCommunicationLog(app);
            QEventLoop shown;
            QTimer::singleShot(200, &shown, &QEventLoop::quit);
            shown.exec();
            loggedMs.push_back(WindowRead(app));
            app.Log->hide();
            // A read that failed (a loaded machine may hold up the paced simulator) is counted
            // and left out of the medians.
            for (auto* v : {&engineMs, &windowMs, &loggedMs})
                if (v->back() < 0) {
                    v->pop_back();
                    ++failedReads;
                }
        }
        app.Form->close();
    }
    StopSimulator(sim);
    const double engine = Median(engineMs), window = Median(windowMs);
    const double logged = Median(loggedMs);
    const double off = 100.0 * (window - engine) / engine;
    const double loggedOff = 100.0 * (logged - engine) / engine;
    const bool within = off < 3.0 && loggedOff < 3.0;
    std::printf("40 windows at %s, %d reads each, %s\n", qPrintable(settingsText), runs,
                failedReads == 0 ? "every read complete"
                                 : qPrintable(QStringLiteral("%1 READS FAILED").arg(failedReads)));
    std::printf("  command line's engine median %8.2f ms\n", engine);
    std::printf("  main window           median %8.2f ms, %+.1f%% (target: within 3%%) %s\n",
                window, off, off < 3.0 ? "MET" : "MISSED");
    std::printf("  with the log open     median %8.2f ms, %+.1f%% (target: within 3%%) %s\n",
                logged, loggedOff, loggedOff < 3.0 ? "MET" : "MISSED");

    // An endless stream: a read fails within its tries' deadlines, and the window stays idle.
    if (!StartSimulator(sim, simProgram, link, {QStringLiteral("--fault-stream")})) {
        std::fprintf(stderr, "pelmora-window-bench: the simulator did not start\n");
        return 2;
    }
    bool calm = true;
    {
        test::ScriptedDialogs dialogs;
        ui::Application app;
        (void)StartApplication(app); // its read starts the stream, and fails
        const long peakBefore = PeakKb();
        double cpu = CpuMs();
        QElapsedTimer t;
        t.start();
        app.Form->MReadSettings->trigger();
        const double readMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const double readCpu = 100.0 * (CpuMs() - cpu) / readMs;
        const bool failed = app.Form->Status->text() == QLatin1String(kReadingError);

        cpu = CpuMs();
        t.start();
        QEventLoop idle;
        QTimer::singleShot(idleMs, &idle, &QEventLoop::quit);
        idle.exec();
        const double idleCpu = 100.0 * (CpuMs() - cpu) / static_cast<double>(t.elapsed());
        const long peakAfter = PeakKb();
        app.Form->close();

        calm = failed && readCpu < 10.0 && idleCpu < 10.0;
        std::printf("endless stream at %s:\n", qPrintable(settingsText));
        std::printf("  read: %s after %.0f ms, CPU %.1f%% of a core\n",
                    failed ? kReadingError : "NOT FAILED", readMs, readCpu);
        std::printf("  idle for %d ms: CPU %.1f%% of a core (target: below 10%%) %s\n", idleMs,
                    idleCpu, readCpu < 10.0 && idleCpu < 10.0 ? "MET" : "MISSED");
        std::printf("  peak memory %ld kB before the read, %ld kB after the idle time\n",
                    peakBefore, peakAfter);
    }
    StopSimulator(sim);
    return ok && failedReads == 0 && within && calm ? 0 : 1;
}
