// A simulated panel holding values the editor itself never produces, and what the simulator's
// frame log shows travelling: for the tests that nothing reaches the panel or a file that the
// user did not put there.
#pragma once

#include "storage/settings_file.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>

namespace pelmora::test {

// Odd and out-of-list input delay codes, the flag bits 1 and 7, delays of 0, function, sequence
// and buzzer codes without a list entry, output bits above 2. With `loadable`, the panel keeps
// clear of flag bit 7, delays of 0, function codes above 4, output masks above 7 and input delay
// code 0 on a live point, which settings files once refused; every one of them loads now.
inline SettingsFileValues OddPanel(int windows, bool loadable) {
    SettingsFileValues v;
    v.WindowCount = static_cast<std::int16_t>(windows);
    v.GeneralFlags = loadable ? 0x1E : 0x9E; // bit 1, the automatic functions on, bit 7
    v.AuxFunction =
        loadable ? std::array<std::int16_t, 3>{1, 4, 0} : std::array<std::int16_t, 3>{5, 9, 255};
    v.AlarmSilenceDelay = loadable ? 255 : 0;
    v.RingbackSilenceDelay = loadable ? 1 : 0;
    v.AcknowledgeDelay = loadable ? 7 : 0;
    const std::array<std::int16_t, 8> delays = {
        3, loadable ? std::int16_t{9} : std::int16_t{0}, 255, 1, 241, 7, 2, 240};
    for (int p = 0; p < kPointCount; ++p) {
        v.PointConfig[p] = static_cast<std::int16_t>((p * 37 + 0x1E) & 0xFF);
        v.PointAuxOutputs[p] = static_cast<std::int16_t>(loadable ? p % 8 : (p * 29 + 0xF8) & 0xFF);
        v.PointInputDelay[p] = p < 8 ? delays[p] : static_cast<std::int16_t>(2 * p + 1);
    }
    return v;
}

// The panel as a read of it leaves the model: the points past the last block of 16 that the
// window count reaches were never read; the first block always is.
inline SettingsFileValues AsRead(SettingsFileValues v) {
    const int readPoints = std::max(16, (v.WindowCount + 15) / 16 * 16);
    for (int p = readPoints; p < kPointCount; ++p)
        v.PointConfig[p] = v.PointAuxOutputs[p] = v.PointInputDelay[p] = 0;
    return v;
}

inline void WritePanelFile(const QString& path, const SettingsFileValues& v) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray::fromStdString(FormatSettingsFile(v)));
}

// The register data that frames carried, general block and points apart: the answers to reads,
// or the writes themselves.
struct Carried {
    QByteArray general, points;
};

// From the simulator's frame log ("rx 00 03 ..." received, "tx ..." sent, one frame a line).
// A request sent again in a row (a retry, as a loaded machine may make one) counts once, with
// the last answer it got.
inline Carried CarriedBy(const QString& logPath, bool writes) {
    QFile f(logPath);
    QList<QByteArray> frames; // each with 1 in front when the panel received it, else 0
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.size() > 3)
                frames << QByteArray::fromHex(line.mid(3)).prepend(line.startsWith("rx"));
    QList<std::pair<QByteArray, QByteArray>> carried; // request, data
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QByteArray& f = frames[i];
        if (f.size() < 8 || f[0] != 1 || f[2] != (writes ? 0x10 : 0x03))
            continue;
        QByteArray data;
        if (writes) {
            data = f.mid(8, f.size() - 10);
        } else if (i + 1 < frames.size() && frames[i + 1][0] == 0) {
            const QByteArray& answer = frames[i + 1];
            data = answer.mid(4, answer.size() - 6);
        }
        if (!carried.isEmpty() && carried.last().first == f)
            carried.last().second = data;
        else
            carried.append({f, data});
    }
    Carried c;
    for (const auto& [request, data] : carried) {
        const int first =
            (static_cast<std::uint8_t>(request[3]) << 8) | static_cast<std::uint8_t>(request[4]);
        if (first == 0x1100)
            c.general += data;
        else if (first >= 0x1000 && first < 0x1080)
            c.points += data;
    }
    return c;
}

} // namespace pelmora::test
