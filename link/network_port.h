// A port over TCP: RTU frames as they are (serial device servers) or converted to and from
// Modbus TCP (TCP-to-RTU gateways). The engine sees RTU frames either way. The connection is
// made on the event loop when a frame goes out; one that fails or drops makes that try go
// unanswered, and the next frame connects again.
#pragma once

#include "link/link_port.h"
#include "link/network_address.h"

#include <QString>

#include <memory>

class QTcpSocket;

namespace pelmora {

// The Modbus TCP side of the conversion, plain and separately testable.
// The request with its MBAP header for an RTU frame with its CRC; empty for a frame too short.
Bytes MbapRequest(const Bytes& rtuFrame, std::uint16_t transactionId);
// The same appended to `out`; false, and nothing appended, for a frame too short.
bool AppendMbapRequest(Bytes& out, const Bytes& rtuFrame, std::uint16_t transactionId);
// What an MBAP answer means to the RTU side: the frame with its CRC, or empty with the reason
// in `problem` (another transaction, another unit, a gateway exception).
Bytes RtuFromMbap(const Bytes& mbapFrame, std::uint16_t transactionId, std::uint8_t unit,
                  QString& problem);

class NetworkPort : public LinkPort {
public:
    explicit NetworkPort(NetworkAddress address);
    ~NetworkPort() override;
    NetworkPort(const NetworkPort&) = delete;
    NetworkPort& operator=(const NetworkPort&) = delete;

    const NetworkAddress& Address() const { return address_; }

    int CommPort() const override { return commPort_; }
    CommResult SetCommPort(int port) override;
    // Kept for the character time; no wire carries it.
    QString Settings() const override { return settings_; }
    CommResult SetSettings(const QString& text) override;
    bool PortOpen() const override { return open_; }
    CommResult SetPortOpen(bool open) override;
    CommResult SetHandshaking(int) override { return std::nullopt; }
    void SetRTSEnable(bool) override {}

    bool Output(const Bytes& frame) override;
    void SetBytesReceived(Receiver handler) override;
    void DeliverPending() override;
    void AwaitInput(int ms) override;
    void Discard() override;
    QString LinkProblem() const override { return problem_; }
    bool OverNetwork() const override { return true; }
    int AnswerAllowance() const override { return allowance_; }
    void SetAnswerAllowance(int ms) { allowance_ = ms; }

    // Modbus TCP: pass on answers to earlier requests too, rather than dropping them; for a
    // listener that tells answers apart by their slave address, as a bus scan does. An answer
    // whose transaction id went out with no request since the port opened is dropped still.
    void KeepEarlierAnswers(bool keep) { keepEarlier_ = keep; }

private:
    void Connect();
    void Send();
    void OnReadyRead();
    void Take(const char* data, std::size_t size);
    void OnError();
    void TakeMbapFrames();
    void RaiseReceiveEvents();
    // Ends the connection of a peer that sends without end; returns why, for LinkProblem.
    QString Flooded();

    NetworkAddress address_;
    std::unique_ptr<QTcpSocket> socket_;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    bool open_ = false;
    int allowance_ = kDefaultNetworkAllowance;
    Bytes unsent_;  // waits for the connection
    Bytes inbound_; // Modbus TCP bytes not yet a whole frame
    std::uint16_t transactionId_ = 0;
    std::uint32_t sentSinceOpen_ = 0; // Modbus TCP requests: the ids up to transactionId_
    std::uint8_t unit_ = 0;           // of the request last sent
    Bytes input_;                     // RTU bytes for the receiver, in order
    Bytes spare_;                     // room for the next bytes once a burst has been given out
    Bytes oneFrame_;                  // an answer that came with more behind it
    Receiver bytesReceived_;
    QString problem_;
    bool keepEarlier_ = false;
    std::size_t receivedThisTry_ = 0; // bytes read since the last frame went out
    QString floodedBeforeSend_;       // a flood found while discarding, for the next frame
};

} // namespace pelmora
