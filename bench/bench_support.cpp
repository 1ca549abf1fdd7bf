#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace pelmora::bench {

QString SimulatorBesideUs() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../sim/pelmora-sim"));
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
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace pelmora::bench
