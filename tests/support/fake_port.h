// A port over a machine whose ports exist or not and may be held by another program; it checks
// and normalises settings texts the way the real port reads them back. It carries no bytes.
#pragma once

#include "link/line_settings.h"
#include "link/link_port.h"

#include <set>
#include <vector>

namespace pelmora::test {

class FakePort : public LinkPort {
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

    CommResult SetPortOpen(bool wanted) override {
        if (wanted == open)
            return wanted ? Fail(kErrPortAlreadyOpen, "Port already open") : std::nullopt;
        if (wanted) {
            if (!existing.count(port))
                return Fail(kErrInvalidPortNumber, "Invalid Port Number");
            if (heldElsewhere.count(port))
                return Fail(kErrPortAlreadyOpen, "Port already open");
            ++opens;
        }
        open = wanted;
        return std::nullopt;
    }
    CommResult SetCommPort(int n) override {
        if (open)
            return Fail(kErrPortAlreadyOpen, "Port already open");
        if (n < 1 || n > 16)
            return Fail(kErrInvalidPortNumber, "Invalid Port Number");
        port = n;
        return std::nullopt;
    }
    // This machine's ports take parity n, e or o and 8 data bits only.
    CommResult SetSettings(const QString& text) override {
        settingsGiven.push_back(text);
        const std::optional<LineSettings> s = ParseLineSettings(text.toStdString());
        if (!s || (s->Parity != 'n' && s->Parity != 'e' && s->Parity != 'o') || s->DataBits != 8 ||
            s->StopBits == 1.5)
            return Fail(kErrInvalidPropertyValue, "Invalid property value");
        settings = QString::fromStdString(LineSettingsText(*s));
        return std::nullopt;
    }
    CommResult SetHandshaking(int h) override {
        handshaking = h;
        return std::nullopt;
    }
    void SetRTSEnable(bool on) override { rts = on; }

    bool Output(const Bytes&) override { return false; }
    void SetBytesReceived(Receiver) override {}

private:
    static CommResult Fail(int number, const char* text) {
        return CommError{number, QString::fromLatin1(text)};
    }
};

} // namespace pelmora::test
