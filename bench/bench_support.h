// What the benchmarks share: the paced simulator's start, this process's CPU time and medians.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QProcess;

namespace pelmora::bench {

// The simulator of the same build, beside this program's folder; --sim names another.
QString SimulatorBesideUs();

// Starts the simulator with its link at link and the given options, and waits on the event loop
// (at most 10 s) for its "ready" line. False when it ended or never said it was ready.
bool StartSimulator(QProcess& sim, const QString& program, const QString& link,
                    const QStringList& options);

// User and system CPU time this process has spent, in milliseconds.
double CpuMs();

// The median of the values; 0 for none.
double Median(std::vector<double> v);

} // namespace pelmora::bench
