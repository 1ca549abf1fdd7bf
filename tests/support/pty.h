// A pseudo-terminal for tests that need a real serial device: the test holds the master side
// as the peer, the code under test opens the slave side by its path.
#pragma once

#include "model/settings_model.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace pelmora::test {

// Runs the event loop until Done() is called or `boundMs` has passed; true when done.
class Waiter {
public:
    bool Wait(int boundMs) {
        if (done_)
            return true;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop_, [this] { loop_.exit(1); });
        bound.start(boundMs);
        return loop_.exec() == 0;
    }
    void Done() {
        done_ = true;
        loop_.quit();
    }

private:
    QEventLoop loop_;
    bool done_ = false;
};

class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Holding the slave side open keeps the line up between the opens and closes of the
        // code under test; raw, so nothing is echoed while that code has it closed.
        keeper_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(keeper_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(keeper_, TCSANOW, &raw);
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
    }
    ~Pty() {
        notifier_.reset();
        if (keeper_ >= 0)
            ::close(keeper_);
        if (master_ >= 0)
            ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return !path_.isEmpty(); }
    QString Path() const { return path_; }
    int MasterFd() const { return master_; }

    // Bytes the slave side has written, as they come; set to answer requests.
    std::function<void(const Bytes&)> onData;
    Bytes received;

    bool Write(const Bytes& bytes) {
        return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Waits on the event loop until `n` bytes have come from the slave side.
    bool WaitForBytes(std::size_t n, int boundMs = 5000) {
        if (received.size() >= n)
            return true;
        Waiter waiter;
        wanted_ = n;
        waiter_ = &waiter;
        const bool ok = waiter.Wait(boundMs);
        waiter_ = nullptr;
        return ok;
    }

    // Stops watching the master side, for peers that read it themselves.
    void Detach() { notifier_.reset(); }

private:
    void OnReadable() {
        std::uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN)
                notifier_->setEnabled(false); // the line is gone for good
            return;
        }
        const Bytes data(buf, buf + n);
        received.insert(received.end(), data.begin(), data.end());
        if (onData)
            onData(data);
        if (waiter_ && received.size() >= wanted_)
            waiter_->Done();
    }

    int master_ = -1;
    int keeper_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::size_t wanted_ = 0;
    Waiter* waiter_ = nullptr;
};

} // namespace pelmora::test
