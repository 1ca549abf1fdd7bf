// pelmora-cli scan of a whole bus against the wire's own time: addresses 1-247 at 19200,e,8,1
// on the paced simulator (every byte at the line's pace both ways) with panels at 3 and 17.
// The limit is the time the 247 requests take on the wire; the table gives the scan's time
// and what it found when both panels answer late, on the line and behind a Modbus TCP gateway,
// and the fixed wait of a read's first try (--timeout 74) for comparison.
//
//   pelmora-scan-bench [--sim PATH] [--cli PATH] [--runs N]
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace pelmora;

namespace {

constexpr int kAddresses = 247;
constexpr int kRequestBytes = 8;
constexpr double kBaud = 19200;

struct Case {
    const char* name;
    int lateMs;
    bool gateway;
    const char* timeout; // nullptr: the fast scan
};

struct Outcome {
    double ms = -1;
    QString found; // the addresses listed
};

Outcome RunScan(const QString& cli, const QString& port, const char* timeout) {
    QProcess p;
    QStringList args{"scan",     "--port", port,       "--settings", "19200,e,8,1",
                     "--slaves", "1-247",  "--format", "json",       "-q"};
    if (timeout)
        args << "--timeout" << timeout;
    QElapsedTimer t;
    t.start();
    p.start(cli, args);
    if (!p.waitForFinished(600000))
        return {};
    Outcome o;
    o.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const QJsonArray panels =
        QJsonDocument::fromJson(p.readAllStandardOutput())["panels"].toArray();
    QStringList found;
    for (const QJsonValue& panel : panels)
        found << QString::number(panel["slave"].toInt());
    o.found = found.join(' ');
    return o;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString sim = bench::SimulatorBesideUs();
    QString cli = bench::CliBesideUs();
    int runs = 1;
    if (!bench::ReadOptions(app.arguments(),
                            {{"--sim", &sim}, {"--cli", &cli}, {"--runs", nullptr, &runs, 1}},
                            "pelmora-scan-bench [--sim PATH] [--cli PATH] [--runs N]"))
        return 2;
    const double wireMs = kAddresses * kRequestBytes * 11 * 1000 / kBaud;
    std::printf("scan of 1-247 at 19200,e,8,1, panels at 3 and 17 (median of %d)\n", runs);
    std::printf("wire time of the 247 requests: %.0f ms\n\n", wireMs);
    std::printf("%-34s %9s %8s  %s\n", "case", "ms", "x wire", "found");
    const Case cases[] = {
        {"line, prompt", 0, false, nullptr},
        {"line, 40 ms late", 40, false, nullptr},
        {"line, 120 ms late", 120, false, nullptr},
        {"line, 250 ms late", 250, false, nullptr},
        {"gateway, prompt", 0, true, nullptr},
        {"gateway, 250 ms late", 250, true, nullptr},
        {"line, prompt, --timeout 74", 0, false, "74"},
    };
    bool allFound = true;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QProcess peer;
        QStringList options{"--slave", "3,17", "--settings", "19200,e,8,1"};
        if (c.lateMs > 0)
            options << "--fault-late" << QString::number(c.lateMs);
        QString port;
        if (c.gateway) {
            peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            peer.start(sim, QStringList{"--listen", "0", "--framing", "mbap"} + options);
            while (!peer.canReadLine() && peer.waitForReadyRead(10000)) {
            }
            port = "modbus-tcp://" + QString::fromLatin1(peer.readLine()).trimmed().mid(6);
        } else {
            port = dir.filePath("bus");
            if (!bench::StartSimulator(peer, sim, port, options << "--pace")) {
                std::fprintf(stderr, "the simulator did not start\n");
                return 1;
            }
        }
        std::vector<double> times;
        QString found;
        for (int i = 0; i < runs; ++i) {
            const Outcome o = RunScan(cli, port, c.timeout);
            times.push_back(o.ms);
            found = o.found;
            allFound = allFound && o.found == "3 17";
        }
        peer.terminate();
        peer.waitForFinished(5000);
        const double ms = bench::Median(times);
        std::printf("%-34s %9.0f %8.2f  %s\n", c.name, ms, ms / wireMs, qPrintable(found));
    }
    std::printf("\n%s\n", allFound ? "every case found exactly 3 and 17"
                                   : "SOME CASE DID NOT FIND EXACTLY 3 AND 17");
    return allFound ? 0 : 1;
}
