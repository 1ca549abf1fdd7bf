/*
 * Holds what the benchmarks share: paths to sibling programs, simulator start-up, option reading,
 * CPU time and medians. The sibling paths come from the application object's folder, and
 * StartSimulator spins a local event loop, so a QCoreApplication must exist before either is used.
 */
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace pelmora::bench {

QString SimulatorBesideUs() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../sim/pelmora-sim"));
}

QString CliBesideUs() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../cli/pelmora-cli"));
}

bool StartSimulator(QProcess& sim, const QString& program, const QString& link,
                    const QStringList& options) {
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, QStringList{QStringLiteral("--link"), link} + options);
    QEventLoop loop;
    QByteArray out;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, &loop, [&] {
        out += sim.readAllStandardOutput();
        if (out.contains('\n'))
            loop.quit();
    });
    QObject::connect(&sim, &QProcess::finished, &loop, [&] { loop.exit(1); });
    QObject::connect(&sim, &QProcess::errorOccurred, &loop, [&] { loop.exit(1); });
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    // Only the quit after a newline yields 0. The simulator ending, a process error or the 10 s
    // timer all give 1. Even on 0, the output must begin with "ready ".
    return loop.exec() == 0 && out.startsWith("ready ");
}

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // For example, {3,1,2,4} sorts to {1,2,3,4}, and the median is (2+3)/2 = 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool ReadOptions(const QStringList& args, const std::vector<BenchOption>& options,
                 const char* usage) {
    for (int i = 1; i < args.size(); ++i) {
        const auto known = std::find_if(options.begin(), options.end(), [&](const BenchOption& o) {
            return args[i] == QLatin1String(o.name);
        });
        // An unknown name, or a known name as the last argument with no value after it, prints the
        // usage line and fails.
        if (known == options.end() || i + 1 == args.size()) {
            std::fprintf(stderr, "usage: %s\n", usage);
            return false;
        }
        const QString value = args[++i];
        if (known->text != nullptr)
            *known->text = value;
        if (known->number != nullptr)
            *known->number = std::max(known->least, value.toInt());
    }
    return true;
}

} // namespace pelmora::bench
