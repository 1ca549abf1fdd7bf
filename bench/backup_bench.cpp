// pelmora-cli backup of a site of four buses, ten panels each (four paced simulators at
// 19200,e,8,1, 16 windows): the whole site at once against each bus alone. Buses are read in
// parallel, so the site should take no longer than its slowest bus; the figure is the ratio.
//
//   pelmora-backup-bench [--sim PATH] [--cli PATH] [--runs N]
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pelmora;

namespace {

constexpr int kBuses = 4;
constexpr int kPanels = 10;

// Runs one quiet pelmora-cli backup and returns its wall time in milliseconds. Returns -1, after
// passing on the tool's error output, when it does not finish within 600 s or exits non-zero.
double Backup(const QString& cli, const QString& site, const QString& out) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(cli, {"backup", site, "-o", out, "-q"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Writes a site list with one row per panel, panels 1 to kPanels on each link. The slave address
// equals the panel number, and the settings are quoted because they contain commas. For example:
// bus1-panel3,LINK,"19200,e,8,1",3. Returns an empty string when the file cannot be opened.
QString Site(const QString& path, const std::vector<QString>& links) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write("name,port,settings,slave\n");
    for (std::size_t b = 0; b < links.size(); ++b)
        for (int s = 1; s <= kPanels; ++s)
            f.write(QStringLiteral("bus%1-panel%2,%3,\"19200,e,8,1\",%2\n")
                        .arg(b + 1)
                        .arg(s)
                        .arg(links[b])
                        .toUtf8());
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString sim = bench::SimulatorBesideUs();
    QString cli = bench::CliBesideUs();
    int runs = 3;
    if (!bench::ReadOptions(app.arguments(),
                            {{"--sim", &sim}, {"--cli", &cli}, {"--runs", nullptr, &runs, 1}},
                            "pelmora-backup-bench [--sim PATH] [--cli PATH] [--runs N]"))
        return 2;
    QTemporaryDir dir;
    QStringList addresses;
    for (int s = 1; s <= kPanels; ++s)
        addresses << QString::number(s);
    std::vector<std::unique_ptr<QProcess>> sims;
    std::vector<QString> links;
    // Each bus gets its own paced simulator on its own link, answering slaves "1,2,...,10". A
    // simulator that fails to start ends the benchmark with status 1.
    for (int b = 0; b < kBuses; ++b) {
        links.push_back(dir.filePath(QStringLiteral("bus%1").arg(b + 1)));
        sims.push_back(std::make_unique<QProcess>());
        if (!bench::StartSimulator(
                *sims.back(), sim, links.back(),
                {"--pace", "--settings", "19200,e,8,1", "--slave", addresses.join(',')})) {
            std::fprintf(stderr, "the simulator did not start\n");
            return 1;
        }
    }
    std::vector<double> alone(kBuses), whole;
    std::vector<std::vector<double>> perBus(kBuses);
    // Each run times every bus alone and then the whole site, so load changes fall on both alike.
    // The site files and output folders are rewritten on every run.
    for (int r = 0; r < runs; ++r) {
        for (int b = 0; b < kBuses; ++b) {
            const QString site = Site(dir.filePath(QStringLiteral("bus%1.csv").arg(b + 1)),
                                      {links[static_cast<std::size_t>(b)]});
            perBus[static_cast<std::size_t>(b)].push_back(
                Backup(cli, site, dir.filePath(QStringLiteral("out%1").arg(b + 1))));
        }
        whole.push_back(Backup(cli, Site(dir.filePath("site.csv"), links), dir.filePath("all")));
    }
    std::printf("backup of %d buses x %d panels (16 windows, 19200,e,8,1, paced), median of %d\n",
                kBuses, kPanels, runs);
    double slowest = 0;
    for (int b = 0; b < kBuses; ++b) {
        alone[static_cast<std::size_t>(b)] = bench::Median(perBus[static_cast<std::size_t>(b)]);
        slowest = std::max(slowest, alone[static_cast<std::size_t>(b)]);
        std::printf("bus %d alone:        %7.0f ms\n", b + 1, alone[static_cast<std::size_t>(b)]);
    }
    const double site = bench::Median(whole);
    std::printf("whole site at once: %7.0f ms\n", site);
    // The ratio compares the whole site with the slowest single bus. For example, 1100 ms against
    // 1000 ms gives 1.100, which is within the goal.
    std::printf("ratio to the slowest bus alone: %.3f (goal 1.15 at most)\n", site / slowest);
    // The simulators are stopped before the result is decided, so none outlives the benchmark.
    for (auto& s : sims) {
        s->terminate();
        s->waitForFinished(5000);
    }
    // Status 0 needs both medians above zero and the ratio at most 1.15. Failed backups record -1,
    // which can pull a median to zero or below.
    return site > 0 && slowest > 0 && site / slowest <= 1.15 ? 0 : 1;
}
