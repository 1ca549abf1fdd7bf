/*
 * Builds the hidden diagnostics from the transaction engine's events, which Follow routes here. A
 * sent frame becomes hex text at once; heard bytes wait in untraced_ until the answer ends, then
 * go into the receive trace followed by "* ". Each change of a trace or the link-state word is
 * passed to Changed through Notify.
 */
#include "link/link_diagnostics.h"

#include "link/modbus_crc.h"

namespace pelmora {

namespace {

// Bound on the bytes held back on a line that never falls silent; reaching it writes them into the
// trace before the answer ends.
constexpr std::size_t kUntracedBytes = 8192;

} // namespace

QString TraceHex(std::uint8_t byte) {
    return QString::number(byte, 16).toUpper();
}

void LinkDiagnostics::Follow(TransactionEngine& engine) {
    engine.Events.Sent = [this](const Bytes& frame) { Sent(frame); };
    engine.Events.Heard = [this](std::span<const std::uint8_t> bytes) { Heard(bytes); };
    engine.Events.Receiving = [this] { SetLinkState(QString::fromLatin1(kLinkReceiving)); };
    engine.Events.Ended = [this](const Bytes& response) { Ended(response); };
}

void LinkDiagnostics::Sent(const Bytes& frame) {
    QString sent;
    // At most three characters a byte (two hex digits and a comma) plus the closing "* ".
    sent.reserve(static_cast<qsizetype>(3 * frame.size() + 2));
    for (const std::uint8_t byte : frame)
        sent += TraceHex(byte) + QLatin1Char(',');
    sent += QStringLiteral("* ");
    TransmitTrace += sent;
    Notify(DiagnosticsChange::TransmitTrace);
}

void LinkDiagnostics::Heard(std::span<const std::uint8_t> bytes) {
    // Only the bytes are kept here; the trace is written when the answer has ended.
    for (const std::uint8_t byte : bytes) {
        // Flushing before the push keeps the buffer at or below kUntracedBytes.
        if (untraced_.size() >= kUntracedBytes) {
            TraceReceivedBytes(untraced_);
            untraced_.clear();
        }
        untraced_.push_back(byte);
    }
}

void LinkDiagnostics::Ended(const Bytes& response) {
    // The CRC verdict comes from the whole response, set before the held-back bytes are traced.
    SetLinkState(QString::fromLatin1(FrameCheck(response) ? kLinkCrcCorrect : kLinkCrcWrong));
    TraceReceivedBytes(untraced_);
    untraced_.clear();
    ReceiveTrace += QStringLiteral("* ");
    Notify(DiagnosticsChange::ReceiveTrace);
}

void LinkDiagnostics::TraceReceivedByte(std::uint8_t byte) {
    TraceReceivedBytes(std::span<const std::uint8_t>(&byte, 1));
}

void LinkDiagnostics::TraceReceivedBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    // Byte by byte the trace would lose its first 4096 characters whenever it held 8192 or more
    // before a byte's entry; the same is worked out on the lengths, and the text cut once.
    QString added;
    added.reserve(static_cast<qsizetype>(3 * bytes.size()));
    qsizetype size = ReceiveTrace.size();
    qsizetype cut = 0;
    for (const std::uint8_t byte : bytes) {
        // size counts characters; with a trace of 8190 characters, one byte "FF," brings it to
        // 8193, and the next byte finds 2 × 8193 ≥ 16384, so 4096 characters are marked for
        // cutting and size drops to 4097.
        if (2 * size >= 16384) {
            cut += 4096;
            size -= 4096;
        }
        // Records the measure as it stood before this byte's entry, two per character.
        ReceiveTraceLength = static_cast<int>(2 * size);
        const qsizetype before = added.size();
        added += TraceHex(byte);
        added += QLatin1Char(',');
        size += added.size() - before;
    }
    ReceiveTrace += added;
    // The cut is made once, from the front, after the new text has been appended.
    ReceiveTrace.remove(0, cut);
}

// Only the traces are emptied; the link-state word and any bytes held in untraced_ stay.
void LinkDiagnostics::Clear() {
    TransmitTrace.clear();
    ReceiveTrace.clear();
    Notify(DiagnosticsChange::TransmitTrace);
    Notify(DiagnosticsChange::ReceiveTrace);
}

void LinkDiagnostics::SetLinkState(const QString& word) {
    LinkState = word;
    Notify(DiagnosticsChange::LinkState);
}

void LinkDiagnostics::Notify(DiagnosticsChange what) {
    // Does nothing while no window has set Changed.
    if (Changed)
        Changed(what);
}

} // namespace pelmora
