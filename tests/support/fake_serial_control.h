// A serial port control over a machine whose ports exist or not and may be held by another
// program; it checks and normalises settings texts the way the real control reads them back.
#pragma once

#include "ui/port_control.h"

#include <QStringList>

#include <set>
#include <vector>

namespace pelmora::test {

// Each setter returns 0 on success or an error number, whose text ErrorText then gives; tests set
// the public fields to shape the machine and read them back to see what was asked.
class FakeSerialControl : public ui::SerialControl {
public:
    std::set<int> existing{1, 2, 3, 4, 5, 6, 7, 8};
    std::set<int> heldElsewhere;
    int port = 1;
    bool open = false;
    QString settings = QStringLiteral("19200,e,8,1");
    int handshaking = -1;
    bool rts = false;
    std::vector<QString> settingsGiven; // every text offered to SetSettings
    int opens = 0;

    bool PortOpen() const override { return open; }
    int CommPort() const override { return port; }
    QString Settings() const override { return settings; }

    // Asking for the state already held: closing again succeeds, but opening again fails as in
    // use. A missing port is reported as invalid even when it is also in heldElsewhere, and only
    // opens that succeed are counted.
    int SetPortOpen(bool wanted) override {
        if (wanted == open)
            return wanted ? Fail(ui::kErrPortInUse, "Port already open") : 0;
        if (wanted) {
            if (!existing.count(port))
                return Fail(ui::kErrInvalidPort, "Invalid Port Number");
            if (heldElsewhere.count(port))
                return Fail(ui::kErrPortInUse, "Port already open");
            ++opens;
        }
        open = wanted;
        return 0;
    }
    // The range check ignores existing, so port 12 is accepted here and fails only when opened.
    int SetCommPort(int n) override {
        if (open)
            return Fail(ui::kErrPortInUse, "Port already open");
        if (n < 1 || n > 16)
            return Fail(ui::kErrInvalidPort, "Invalid Port Number");
        port = n;
        return 0;
    }
    // Every text is recorded, even a refused one. For example, "9600,E,,2" has four fields, the
    // empty data field becomes 8 and the parity is lowered, so it is stored as "9600,e,8,2".
    // "9600,n,8,1.5" or a text with three fields gives 380.
    int SetSettings(const QString& text) override {
        settingsGiven.push_back(text);
        const QStringList f = text.split(QLatin1Char(','));
        bool baudOk = false;
        const int baud = f.value(0).toInt(&baudOk);
        const QString parity = f.value(1).toLower();
        const QString data = f.value(2).isEmpty() ? QStringLiteral("8") : f.value(2);
        if (f.size() != 4 || !baudOk || baud <= 0 || !QStringList{"n", "e", "o"}.contains(parity) ||
            data != QLatin1String("8") ||
            (f[3] != QLatin1String("1") && f[3] != QLatin1String("2")))
            return Fail(380, "Invalid property value");
        settings = QStringLiteral("%1,%2,%3,%4").arg(baud).arg(parity, data, f[3]);
        return 0;
    }
    int SetHandshaking(int h) override {
        handshaking = h;
        return 0;
    }
    int SetRTSEnable(bool on) override {
        rts = on;
        return 0;
    }
    QString ErrorText() const override { return error_; }

private:
    // The text stays until the next failure; a success does not clear it.
    int Fail(int number, const char* text) {
        error_ = QString::fromLatin1(text);
        return number;
    }
    QString error_;
};

} // namespace pelmora::test
