// What the benchmarks share: the paced simulator's start, this process's CPU time and medians.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QProcess;

namespace pelmora::bench {

// The simulator of the same build, beside this program's folder; --sim names another.
QString SimulatorBesideUs();
// pelmora-cli of the same build.
QString CliBesideUs();

// Starts the simulator with its link at link and the given options, and waits on the event loop
// (at most 10 s) for its "ready" line. False when it ended or never said it was ready.
bool StartSimulator(QProcess& sim, const QString& program, const QString& link,
                    const QStringList& options);

// An option "--NAME VALUE" of a benchmark: a text (the simulator's path) or a number, which is
// raised to `least` when given smaller.
struct BenchOption {
    const char* name; // "--runs"
    QString* text = nullptr;
    int* number = nullptr;
    int least = 1;
};

// Reads the options after the program name. False, with "usage: USAGE" on standard error, for
// anything else.
bool ReadOptions(const QStringList& args, const std::vector<BenchOption>& options,
                 const char* usage);

// User and system CPU time this process has spent, in milliseconds.
double CpuMs();

// The median of the values; 0 for none.
double Median(std::vector<double> v);

} // namespace pelmora::bench
