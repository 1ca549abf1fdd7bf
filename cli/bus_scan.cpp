/*
 * Turns an address list such as "1-247" into addresses, formats what a scan found as text or JSON,
 * and runs the fast bus scan. FastScan is driven from outside: the caller takes each step from
 * Next (an address and how long to wait, or address -1 to only listen) and feeds every byte that
 * arrives to Received. It also asks WaitOver how long until buffered bytes have been silent long
 * enough to be judged. Bytes are assembled into device information answers or exception answers.
 * An answer to the address just asked finds that panel; a late answer or unframed noise queues
 * rechecks with longer waits, and Answers gives the found panels in the order of the address list.
 */
#include "cli/bus_scan.h"

#include "cli/whole_number.h"
#include "link/answer_silence.h"
#include "link/modbus_crc.h"
#include "link/register_map.h"
#include "link/transaction_engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelmora {

namespace {

std::optional<int> Address(const std::string& text) {
    const std::optional<int> value = WholeNumber(text);
    // Addresses outside 0-255 are rejected, so the 256-entry seen table in ParseSlaveRange is
    // always indexed in range.
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    return value;
}

// The text after "Label: " on a line of the device information text.
std::string AfterLabel(const std::string& line) {
    const std::size_t colon = line.find(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

QJsonObject PanelJson(const FoundPanel& p) {
    return QJsonObject{{"slave", p.slave},
                       {"description", QString::fromStdString(p.description)},
                       {"firmware", QString::fromStdString(p.firmware)},
                       {"windows", p.windows}};
}

std::string Document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

// Pieces are split at commas; a piece is one address or low-high. For example "1-3,7" gives 1 2 3
// 7. A reversed range, a bad number, or an address repeated in any piece ("1-3,2") rejects the
// whole text.
std::optional<std::vector<int>> ParseSlaveRange(const std::string& text) {
    std::vector<int> addresses;
    std::vector<bool> seen(256, false);
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // On the last piece comma is npos, so the length is huge and substr takes the rest of the
        // text.
        const std::string piece = text.substr(from, comma - from);
        const std::size_t dash = piece.find('-');
        const std::optional<int> low = Address(piece.substr(0, dash));
        const std::optional<int> high =
            dash == std::string::npos ? low : Address(piece.substr(dash + 1));
        if (!low || !high || *high < *low)
            return std::nullopt;
        for (int a = *low; a <= *high; ++a) {
            if (seen[static_cast<std::size_t>(a)])
                return std::nullopt;
            seen[static_cast<std::size_t>(a)] = true;
            addresses.push_back(a);
        }
        if (comma == std::string::npos)
            return addresses;
        from = comma + 1;
    }
}

ScanEstimate EstimateScan(std::size_t count, int firstWaitMs, int tryDeadlineMs) {
    const auto n = static_cast<long long>(count);
    return {n * firstWaitMs, n * tryDeadlineMs};
}

// Example: 9500 gives "9.5 s", 65400 rounds to "65 s", and 130700 gives "2 min 11 s".
std::string DurationText(long long ms) {
    char text[32];
    if (ms < 10000)
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
    else if (ms < 120000)
        std::snprintf(text, sizeof text, "%lld s", (ms + 500) / 1000);
    else
        std::snprintf(text, sizeof text, "%lld min %lld s", ms / 60000, (ms % 60000 + 500) / 1000);
    return text;
}

std::vector<std::string> SweepSettings() {
    const char* const bauds[] = {"19200", "9600", "38400", "57600", "4800",
                                 "2400",  "1200", "600",   "300"};
    // 9 rates times 4 framings give 36 settings, rate by rate, with 19200,e,8,1 tried first.
    const char* const framings[] = {",e,8,1", ",n,8,1", ",n,8,2", ",o,8,1"};
    std::vector<std::string> all;
    for (const char* baud : bauds)
        for (const char* framing : framings)
            all.push_back(std::string(baud) + framing);
    return all;
}

FoundPanel PanelOfAnswer(int slave, const Bytes& response) {
    SettingsModel m;
    DecodeDeviceInfo(m, response);
    return PanelOfModel(slave, m);
}

FoundPanel PanelOfModel(int slave, const SettingsModel& m) {
    FoundPanel p;
    p.slave = slave;
    p.windows = m.WindowCount;
    const std::string& text = m.DeviceInfoText;
    const std::size_t first = text.find('\r');
    const std::size_t second = first == std::string::npos ? first : text.find('\r', first + 1);
    // With no carriage return the whole text is the description and the firmware stays as
    // FoundPanel leaves it.
    p.description = AfterLabel(text.substr(0, first));
    if (first != std::string::npos)
        p.firmware = AfterLabel(text.substr(first + 1, second - first - 1));
    return p;
}

std::string TerminalText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatScanText(const std::vector<FoundPanel>& panels) {
    std::string out = "Address  Description    Firmware  Windows\n";
    char line[160];
    for (const FoundPanel& p : panels) {
        std::snprintf(line, sizeof line, "%-8d %-14s %-9s %d\n", p.slave,
                      TerminalText(p.description).c_str(), TerminalText(p.firmware).c_str(),
                      p.windows);
        out += line;
    }
    return out;
}

std::string FormatScanJson(const std::vector<FoundPanel>& panels, const std::string& port,
                           const std::string& settings) {
    QJsonArray list;
    for (const FoundPanel& p : panels)
        list.append(PanelJson(p));
    return Document(QJsonObject{{"port", QString::fromStdString(port)},
                                {"settings", QString::fromStdString(settings)},
                                {"panels", list}});
}

std::string FormatSweepText(const std::string& settings) {
    return settings + "\n";
}

std::string FormatSweepJson(const std::optional<FoundPanel>& panel, const std::string& port,
                            int slave, const std::string& settings) {
    // With no panel, both settings and panel are JSON null, while the port and slave asked are
    // still given.
    return Document(QJsonObject{
        {"port", QString::fromStdString(port)},
        {"slave", slave},
        {"settings", panel ? QJsonValue(QString::fromStdString(settings)) : QJsonValue()},
        {"panel", panel ? QJsonValue(PanelJson(*panel)) : QJsonValue()}});
}

namespace {

constexpr std::size_t kRequestLength = 8; // a device information request with its CRC
constexpr int kRechecksPerAddress = 2;
constexpr std::uint8_t kExceptionAnswer = 0x83;

double CharMs(long baud) {
    // Eleven bits per character (start, eight data, parity or second stop, stop): at 19200 baud
    // one character takes about 0.573 ms.
    return baud > 0 ? 11000.0 / static_cast<double>(baud) : 1.0;
}

} // namespace

ScanWaits FastScanWaits(long baud, bool network, int allowance, std::optional<int> fixedMs) {
    const int charTime = AnswerSilenceFor(baud);
    ScanWaits w;
    if (fixedMs) {
        w.fixed = true;
        w.shortWait = std::max(1, *fixedMs);
        w.horizon = w.shortWait;
        w.silence = std::max(charTime, 1) + (network ? 100 : 0);
        return w;
    }
    // The request on the wire, the panel's own silence before it answers and a few characters
    // more, and the few milliseconds a system takes to pass bytes on.
    const double chars = CharMs(baud);
    // The request's 8 characters plus 8 more, rounded up, plus 5 ms: at 19200 baud, ceil(16 ×
    // 0.573) = 10, giving 15 ms (20 over a network).
    w.shortWait =
        static_cast<int>(std::ceil(static_cast<double>(kRequestLength) * chars + 8 * chars)) + 5 +
        (network ? 5 : 0);
    // The longest wait is never under 400 ms; a network adds the port's allowance on top.
    w.horizon =
        std::max(400, TryDeadlineFor(charTime, baud, kRequestLength)) + (network ? allowance : 0);
    w.silence = std::max(charTime, 1) + (network ? 100 : 0);
    return w;
}

ScanEstimate EstimateFastScan(std::size_t count, const ScanWaits& waits) {
    const auto n = static_cast<long long>(count);
    if (waits.fixed)
        return {n * waits.shortWait, n * waits.shortWait};
    // At worst every address is asked a second time and checked twice with the longest wait,
    // with a quiet period after each round.
    const long long typical = n * waits.shortWait + waits.horizon;
    // Example: 247 addresses, a 15 ms short wait and a 400 ms horizon give 4105 ms typical and 247
    // × (30 + 1600) + 1200 = 403810 ms at most.
    const long long bound =
        n * (2LL * waits.shortWait + kRechecksPerAddress * 2LL * waits.horizon) +
        3LL * waits.horizon;
    return {typical, bound};
}

FastScan::FastScan(std::vector<int> addresses, ScanWaits waits)
    : addresses_(std::move(addresses)), waits_(waits), state_(addresses_.size()) {}

FastScan::Address* FastScan::Find(int slave) {
    const auto it = std::find(addresses_.begin(), addresses_.end(), slave);
    return it == addresses_.end() ? nullptr
                                  : &state_[static_cast<std::size_t>(it - addresses_.begin())];
}

std::optional<ScanStep> FastScan::Next(long long now) {
    // The previous request went unanswered, so a quiet period is owed before rechecks in case its
    // answer is still on the way.
    if (current_ >= 0 && !answered_)
        needQuiet_ = true; // its answer may still come
    answered_ = false;
    listening_ = false;
    current_ = -1;
    const auto ask = [&](int slave, int waitMs, bool first) {
        current_ = slave;
        Find(slave)->askedAt = now;
        history_.emplace_back(now, slave);
        lastSent_ = now;
        ++requests_;
        return ScanStep{slave, std::max(1, waitMs), first};
    };
    // Order of steps: every address once with the short wait, then suspected addresses not yet
    // found, then one listening step until the horizon after the last request, then queued
    // rechecks.
    if (next_ < addresses_.size()) {
        const int slave = addresses_[next_++];
        return ask(slave, waits_.shortWait, true);
    }
    // With a fixed wait the scan ends after the first pass, so a late answer stored for an address
    // is never counted as found.
    if (waits_.fixed)
        return std::nullopt;
    while (!secondPass_.empty()) {
        const int slave = secondPass_.front();
        secondPass_.erase(secondPass_.begin());
        if (!Find(slave)->found)
            return ask(slave, waits_.shortWait, false);
    }
    if (needQuiet_) {
        needQuiet_ = false;
        const long long left = lastSent_ + waits_.horizon - now;
        if (left > 0) {
            listening_ = true;
            // Address -1 means no request: the caller only listens for the time left, and answers
            // then count as late.
            return ScanStep{-1, static_cast<int>(left), false};
        }
    }
    while (!rechecks_.empty()) {
        const auto [slave, wait] = rechecks_.front();
        rechecks_.erase(rechecks_.begin());
        Address* a = Find(slave);
        a->queued = false;
        if (a->found)
            continue;
        ++a->rechecks;
        return ask(slave, wait, false);
    }
    // An answer that came late and was never confirmed still names its panel.
    for (Address& a : state_)
        if (!a.found && !a.answer.empty())
            a.found = true;
    return std::nullopt;
}

void FastScan::Received(long long now, std::uint8_t byte) {
    // A gap of at least the silence ends whatever was buffered; an incomplete frame before it is
    // noise.
    if (!rx_.empty() && now - rxLast_ >= waits_.silence) {
        // What came before the gap never became a frame.
        Garbage(rxFirst_);
        rx_.clear();
    }
    if (rx_.empty())
        rxFirst_ = now;
    rx_.push_back(byte);
    rxLast_ = now;
    Scan(now);
}

int FastScan::WaitOver(long long now) {
    if (rx_.empty())
        return 0;
    // Example: with a silence of 2 ms and the last byte at 100, a call at 101 returns 1; from 102
    // the buffer is dropped as noise and 0 is returned.
    if (now - rxLast_ < waits_.silence)
        return static_cast<int>(waits_.silence - (now - rxLast_));
    Garbage(rxFirst_);
    rx_.clear();
    return 0;
}

void FastScan::Scan(long long now) {
    // Bytes that cannot start an answer to a request of this scan are dropped one at a time,
    // so a frame that follows noise is still found.
    while (!rx_.empty()) {
        const Address* a = Find(rx_[0]);
        std::size_t length = 0;
        if (rx_.size() >= 2)
            length = rx_[1] == kReadHoldingRegisters ? kDeviceInfoResponseLength
                     : rx_[1] == kExceptionAnswer    ? 5
                                                     : 0;
        // The first byte must be an address this scan has already asked, and an answer to function
        // 3 must carry the byte count of the device information block.
        const bool wrong = !a || a->askedAt < 0 || (rx_.size() >= 2 && length == 0) ||
                           (rx_.size() >= 3 && rx_[1] == kReadHoldingRegisters &&
                            rx_[2] != 2 * kDeviceInfoRegisters);
        if (!wrong && (length == 0 || rx_.size() < length))
            return; // more to come
        if (!wrong) {
            const Bytes frame(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
            if (FrameCheck(frame)) {
                rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
                Frame(rxFirst_, frame);
                // Bytes left after a frame are taken to have begun now.
                rxFirst_ = now;
                continue;
            }
        }
        Garbage(rxFirst_);
        rx_.erase(rx_.begin());
        rxFirst_ = now;
    }
}

void FastScan::Frame(long long at, const Bytes& frame) {
    Address* a = Find(frame[0]);
    if (a->found)
        return;
    // An exception answer with a good CRC also lands here, so it finds the panel as well.
    if (frame[0] == current_ && !listening_) {
        a->found = true;
        a->answer = frame;
        answered_ = true;
        return;
    }
    // An answer to an earlier request: ask again, waiting as long as it took and a margin.
    const long long lateness = std::max(0LL, at - a->askedAt);
    late_.push_back({frame[0], lateness});
    a->answer = frame;
    if (waits_.fixed)
        return;
    // Example: an answer 120 ms late gives a recheck wait of 180 ms, and one 30 ms late gives 50
    // ms; the wait is capped at twice the horizon.
    const long long wait = lateness + std::max(20LL, lateness / 2);
    Recheck(frame[0], static_cast<int>(std::min<long long>(wait, 2LL * waits_.horizon)));
}

void FastScan::Recheck(int slave, int waitMs) {
    Address* a = Find(slave);
    // Every panel answers address 0 under its own: asking it again tells nothing new.
    if (slave == 0 || a->found || a->rechecks >= kRechecksPerAddress)
        return;
    // An address already queued keeps one entry, whose wait grows to the larger of the two.
    if (a->queued) {
        for (auto& r : rechecks_)
            if (r.first == slave)
                r.second = std::max(r.second, waitMs);
        return;
    }
    a->queued = true;
    rechecks_.emplace_back(slave, waitMs);
}

void FastScan::Garbage(long long at) {
    // Noise within a silence of the previous noise belongs to the same collision and triggers
    // nothing again.
    if (waits_.fixed || (lastGarbage_ >= 0 && at - lastGarbage_ < waits_.silence)) {
        lastGarbage_ = std::max(lastGarbage_, at);
        return;
    }
    lastGarbage_ = at;
    ++collisions_;
    // The request asked while the bytes came, and the one before it, get a whole wait each;
    // any other address asked within the horizon before may have been the late talker.
    auto it = std::upper_bound(history_.begin(), history_.end(), at,
                               [](long long t, const auto& h) { return t < h.first; });
    int neighbours = 0;
    while (it != history_.begin()) {
        --it;
        if (at - it->first > waits_.horizon)
            break;
        Address* a = Find(it->second);
        // The two requests nearest before the noise get a recheck with the whole horizon; older
        // ones within the horizon join the second pass once, guarded by suspected.
        if (neighbours++ < 2)
            Recheck(it->second, waits_.horizon);
        else if (!a->found && !a->suspected) {
            a->suspected = true;
            secondPass_.push_back(it->second);
        }
    }
}

std::vector<std::pair<int, Bytes>> FastScan::Answers() const {
    std::vector<std::pair<int, Bytes>> out;
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        if (state_[i].found)
            out.emplace_back(addresses_[i], state_[i].answer);
    return out;
}

} // namespace pelmora
