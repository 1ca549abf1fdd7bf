// Runs pelmora-cli as a user does, each run with a preferences store of its own, and
// pelmora-sim as the panel on a pseudo-terminal.
#pragma once

#include "tests/support/config_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <functional>
#include <memory>

namespace pelmora::test {

inline const QString kCli = QStringLiteral(PELMORA_CLI);
inline const QString kSim = QStringLiteral(PELMORA_SIM);
inline const QString kFixtures = QStringLiteral(CLI_FIXTURES);

// Every run gets a preferences store of its own, so the host's settings and port map stay out.
inline std::unique_ptr<ConfigHome> configHome;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// setup may redirect the program's channels or limit it before it starts.
inline Run RunCli(const QStringList& args, const std::function<void(QProcess&)>& setup = {}) {
    QProcess p;
    if (setup)
        setup(p);
    p.start(kCli, args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Standard output goes to /dev/full: every write to it fails with "No space left on device".
inline void OutputToFullDevice(QProcess& p) {
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
}

// The program may write files of at most this many bytes, and gets no signal when it tries
// more: a write that fails part way, as on a full disk.
inline std::function<void(QProcess&)> FileSizeLimit(rlim_t bytes) {
    return [bytes](QProcess& p) {
        p.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    };
}

inline QString Fixture(const char* name) {
    return kFixtures + QLatin1Char('/') + QLatin1String(name);
}

inline QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// A simulated panel on a pseudo-terminal, reached through a link in a private folder.
class Sim {
public:
    explicit Sim(const QStringList& args) : link_(dir_.filePath(QStringLiteral("panel"))) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(kSim, QStringList{"--link", link_} + args);
        // Waits on the pipe for the "ready" line, within a generous bound.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        ready_ = process_.readLine().startsWith("ready ");
    }
    ~Sim() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    bool Ready() const { return ready_; }
    QString Link() const { return link_; }

private:
    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
    bool ready_ = false;
};

inline void WriteStore(const QString& text) {
    QDir(configHome->path()).mkpath(QStringLiteral("pelmora"));
    QFile f(configHome->filePath(QStringLiteral("pelmora/registry.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

} // namespace pelmora::test
