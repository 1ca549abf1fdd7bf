// The window's hidden link diagnostics: the transmit trace (every request as it went out), the
// receive trace (every byte that came, "* " after each end of an answer) and the link-state
// word. Written from the engine's events; the engine itself keeps only its trace of exchanges.
#pragma once

#include "link/transaction_engine.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

namespace pelmora {

// Link-state words (`LinkState`), shown in the window's hidden link-state label.
inline constexpr const char* kLinkReceiving = "Receiving....";
inline constexpr const char* kLinkCrcCorrect = "CRC CORRECT";
inline constexpr const char* kLinkCrcWrong = "CRC WRONG";

// Which piece of the diagnostics has just changed.
enum class DiagnosticsChange { TransmitTrace, ReceiveTrace, LinkState };

// Hexadecimal form of a byte in the traces: upper case, no leading zero (0, A, 44, FF).
QString TraceHex(std::uint8_t byte);

class LinkDiagnostics {
public:
    // Takes the engine's events (Sent, Heard, Receiving, Ended) for itself; the diagnostics
    // must outlive the engine's exchanges.
    void Follow(TransactionEngine& engine);

    // Sets the link-state word; also used by the write procedure ("Write ok", "write fail").
    void SetLinkState(const QString& word);
    // Empties the transmit and receive traces; a read or write starts with clean ones.
    void Clear();
    // Appends one byte to the receive trace, trimming the trace when it has grown long.
    void TraceReceivedByte(std::uint8_t byte);
    // The same for each of the bytes in turn, at once.
    void TraceReceivedBytes(std::span<const std::uint8_t> bytes);

    QString TransmitTrace;
    QString ReceiveTrace;
    int ReceiveTraceLength = 0; // last measure of the receive trace, two per character
    QString LinkState;          // link-state word

    // Told after every change of a trace or the link-state word, so a window can mirror them.
    std::function<void(DiagnosticsChange)> Changed;

private:
    void Sent(const Bytes& frame);
    void Heard(std::span<const std::uint8_t> bytes);
    void Ended(const Bytes& response);
    void Notify(DiagnosticsChange what);

    // Bytes received that the receive trace does not show yet: it is written when an answer
    // ends, or once this many have come (a line that never falls silent).
    Bytes untraced_;
};

} // namespace pelmora
