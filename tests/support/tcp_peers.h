// Panels behind TCP on loopback, each serving from a thread of its own so that a test may block
// on the program it runs: libmodbus's Modbus TCP server as an independent peer, and a scripted
// gateway that misbehaves on purpose.
#pragma once

#include "link/mbap.h"
#include "tests/support/register_peer.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace pelmora::test {

inline int ListeningPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// A socket bound to a free loopback port.
inline int LoopbackSocket() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

// A loopback port nothing listens on: bound, then let go.
inline int RefusingPort() {
    const int fd = LoopbackSocket();
    const int port = ListeningPort(fd);
    close(fd);
    return port;
}

// A socket listening on a free loopback port.
inline int LoopbackListener() {
    const int fd = LoopbackSocket();
    listen(fd, 8);
    return fd;
}

// Takes one connection after another on a listening socket and serves each in a thread of its
// own, until stopped. `accept` gives the next connection (below 0 when the socket is shut) and
// `serve` talks to it until it is over.
class ServingThread {
public:
    ServingThread() = default;
    ~ServingThread() { Stop(); }
    ServingThread(const ServingThread&) = delete;
    ServingThread& operator=(const ServingThread&) = delete;

    void Start(int listenFd, std::function<int()> accept, std::function<void(int)> serve) {
        listen_ = listenFd;
        port_ = listen_ < 0 ? 0 : ListeningPort(listen_);
        if (listen_ < 0)
            return;
        thread_ = std::thread([this, accept, serve] {
            while (!stopping_) {
                const int c = accept();
                if (c < 0)
                    return;
                client_ = c;
                const int one = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                serve(c);
                client_ = -1;
                close(c);
            }
        });
    }
    void Stop() {
        stopping_ = true;
        if (listen_ < 0)
            return;
        shutdown(listen_, SHUT_RDWR);
        if (const int c = client_.load(); c >= 0)
            shutdown(c, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listen_);
        listen_ = -1;
    }

    int Listening() const { return listen_; }
    int Port() const { return port_; }

private:
    int listen_ = -1;
    int port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// libmodbus's Modbus TCP server on a free loopback port, holding a panel's registers (device
// information, general block, points); it serves one connection after another until destroyed.
class LibmodbusTcpPanel {
public:
    explicit LibmodbusTcpPanel(const std::string& deviceInfo = "PANEL1AX-40 1440") {
        ctx_ = modbus_new_tcp("127.0.0.1", 0);
        map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0x1200, 0, 0);
        for (std::size_t i = 0; i + 1 < deviceInfo.size(); i += 2)
            map_->tab_registers[i / 2] =
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(deviceInfo[i]) << 8 |
                                           static_cast<std::uint8_t>(deviceInfo[i + 1]));
        server_.Start(
            modbus_tcp_listen(ctx_, 1),
            [this] {
                int s = server_.Listening();
                return modbus_tcp_accept(ctx_, &s);
            },
            [this](int) { Serve(); });
    }
    ~LibmodbusTcpPanel() {
        server_.Stop();
        modbus_mapping_free(map_);
        modbus_free(ctx_);
    }
    LibmodbusTcpPanel(const LibmodbusTcpPanel&) = delete;
    LibmodbusTcpPanel& operator=(const LibmodbusTcpPanel&) = delete;

    int Port() const { return server_.Port(); }
    std::uint16_t* Registers() { return map_->tab_registers; }

private:
    // One connection's requests, until it is over.
    void Serve() {
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            const int rc = modbus_receive(ctx_, query);
            if (rc < 0)
                return;
            if (rc > 0)
                modbus_reply(ctx_, query, rc, map_);
        }
    }

    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    ServingThread server_; // stopped first
};

// How the scripted gateway misbehaves, on every request from a given one on.
enum class GatewayFault { None, DropMidAnswer, GatewayException, WrongTransaction, Delay };

// A Modbus TCP gateway in front of a RegisterPeer, on a free loopback port.
class ScriptedGateway {
public:
    // `from`: the running number of the first request that meets the fault, 0 for all.
    ScriptedGateway(GatewayFault fault, int delayMs = 0, int from = 0)
        : fault_(fault), delayMs_(delayMs), from_(from) {
        const int fd = LoopbackListener();
        server_.Start(
            fd, [fd] { return accept(fd, nullptr, nullptr); },
            [this](int c) {
                while (ServeOne(c)) {
                }
            });
    }
    ~ScriptedGateway() { server_.Stop(); }
    ScriptedGateway(const ScriptedGateway&) = delete;
    ScriptedGateway& operator=(const ScriptedGateway&) = delete;

    int Port() const { return server_.Port(); }
    int Requests() const { return requests_; }

private:
    static bool ReadAll(int fd, std::uint8_t* to, std::size_t n) {
        while (n > 0) {
            const ssize_t got = read(fd, to, n);
            if (got <= 0)
                return false;
            to += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // One request and its answer; false when the connection is over.
    bool ServeOne(int c) {
        std::uint8_t head[7];
        if (!ReadAll(c, head, sizeof head))
            return false;
        const std::size_t length = static_cast<std::size_t>(head[4] << 8 | head[5]);
        Bytes rtu{head[6]};
        rtu.resize(length);
        if (length < 2 || !ReadAll(c, rtu.data() + 1, length - 1))
            return false;
        const GatewayFault fault = requests_++ >= from_ ? fault_ : GatewayFault::None;
        Bytes answer = panel_.Answer(WithCrc(rtu));
        answer.resize(answer.size() - 2); // the CRC
        if (fault == GatewayFault::GatewayException)
            answer = {rtu[0], static_cast<std::uint8_t>(rtu[1] | 0x80), 0x0B};
        std::uint16_t id = static_cast<std::uint16_t>(head[0] << 8 | head[1]);
        if (fault == GatewayFault::WrongTransaction)
            ++id;
        const Bytes out = MbapFrame(id, answer);
        if (fault == GatewayFault::Delay)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        if (fault == GatewayFault::DropMidAnswer) {
            const ssize_t half = send(c, out.data(), out.size() / 2, MSG_NOSIGNAL);
            return half < 0 && false; // then the connection closes
        }
        return send(c, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
    }

    GatewayFault fault_;
    int delayMs_;
    int from_;
    RegisterPeer panel_;
    std::atomic<int> requests_{0};
    ServingThread server_; // stopped first
};

// A peer that sends bytes without pause on every connection it takes, as a broken device
// server may: up to `perConnection` bytes each, noting the connections the other end cut short.
class FloodingServer {
public:
    explicit FloodingServer(std::size_t perConnection) : perConnection_(perConnection) {
        const int fd = LoopbackListener();
        server_.Start(
            fd, [fd] { return accept(fd, nullptr, nullptr); }, [this](int c) { Serve(c); });
    }
    ~FloodingServer() { server_.Stop(); }
    FloodingServer(const FloodingServer&) = delete;
    FloodingServer& operator=(const FloodingServer&) = delete;

    int Port() const { return server_.Port(); }
    int Connections() const { return connections_; }
    int CutShort() const { return cutShort_; }

private:
    void Serve(int c) {
        ++connections_;
        const int small = 32 * 1024;
        setsockopt(c, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        const std::string chunk(64 * 1024, '\x55');
        std::size_t sent = 0;
        while (sent < perConnection_) {
            const ssize_t n =
                send(c, chunk.data(), std::min(chunk.size(), perConnection_ - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                ++cutShort_;
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    std::size_t perConnection_;
    std::atomic<int> connections_{0};
    std::atomic<int> cutShort_{0};
    ServingThread server_; // stopped first
};

} // namespace pelmora::test
