// The simulator's line on a TCP port, as a serial device server or a Modbus TCP gateway offers
// it: one client at a time, a new one sends the old one away.
#pragma once

#include "sim/line_transport.h"

#include <memory>
#include <string>

namespace pelmora::sim {

class TcpLine final : public LineTransport {
public:
    // Listens at `host`:`port` (0: a free port); nullptr, with `error` said, when it cannot.
    static std::unique_ptr<TcpLine> Listen(const std::string& host, int port, std::string& error);
    ~TcpLine() override;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    // HOST:PORT with the port really bound.
    const std::string& Name() const { return name_; }

    int LineFd() const override { return client_; }
    int ListenFd() const override { return listener_; }
    bool Accept() override;
    void Put(const Bytes& bytes) override;
    State Read(Bytes& into) override;
    State Trouble(short events) override;
    bool HangUp() override;

private:
    TcpLine() = default;
    int listener_ = -1;
    int client_ = -1;
    std::string name_;
};

} // namespace pelmora::sim
