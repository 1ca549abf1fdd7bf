#include "cli/device_session.h"

#include "cli/port_doctor.h"
#include "link/annunciator_io.h"
#include "link/answer_check.h"
#include "link/engine_link.h"
#include "link/mapped_port.h"
#include "link/register_map.h"
#include "link/transaction_engine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <cstdio>

namespace pelmora {

namespace {

std::string HexFrame(const Bytes& frame) {
    std::string out;
    char byte[4];
    for (std::uint8_t b : frame) {
        std::snprintf(byte, sizeof byte, " %02X", b);
        out += byte;
    }
    return out;
}

void Line(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

std::string Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
}

// One session on the port: the engine, the procedures' hooks and what the terminal shows.
class Session {
public:
    explicit Session(const DeviceSetup& setup) : setup_(setup), engine_(port_, timer_) {
        port_.Serial().RThreshold = 1;
        port_.Serial().InputLen = 0;
        port_.SetCommPort(setup.commPort);
        port_.SetSettings(setup.settings);
        engine_.Baud = BaudOfSettings(setup.settings.toStdString());
        engine_.CharTime = CharTimeFor(engine_.Baud);
        // A whole checked answer needs no silence after it: reads run at the wire's own speed.
        engine_.EndAtExpectedLength = true;

        const DeviceLink engineLink = EngineLink(engine_);
        link_ = engineLink;
        link_.SendFrame = [this, send = engineLink.SendFrame](const Bytes& request) {
            lastRequest_ = request;
            ++exchanges_;
            if (setup_.verbose) {
                Line(Now() + " tx" + HexFrame(WithCrc(request)) + "\n");
            } else if (setup_.progress) {
                Line("\r" + status_ + " (request " + std::to_string(exchanges_) + ")\x1b[K");
            }
            send(request);
            if (setup_.verbose) {
                // A failed try says why; an accepted one shows its bytes alone.
                const std::string problem = AnswerProblem(request, engine_.RxBuffer);
                const QString link = port_.LinkProblem();
                Line(Now() + " rx" +
                     (engine_.RxBuffer.empty()
                          ? (link.isEmpty() ? " (no answer)"
                                            : " (no answer: " + link.toStdString() + ")")
                          : HexFrame(engine_.RxBuffer) +
                                (problem.empty() ? "" : " (" + problem + ")")) +
                     "\n");
            }
        };

        hooks_.PortOpen = [this] { return port_.PortOpen(); };
        hooks_.TogglePort = [this] {
            if (CommResult failed = port_.SetPortOpen(!port_.PortOpen()))
                openProblem_ = OpenProblem(failed->Number, failed->Description, setup_.path);
            engine_.FirstWaitAllowance = port_.OverNetwork() ? setup_.networkAllowance : 0;
        };
        hooks_.Status = [this](const std::string& text, StatusColour) { status_ = text; };
        hooks_.SetAllMode = [] { return false; };
    }

    ~Session() {
        if (setup_.progress && !setup_.verbose && exchanges_ > 0)
            Line("\r\x1b[K");
        port_.SetPortOpen(false);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DeviceOutcome Outcome(bool ok) const {
        DeviceOutcome out{ok, status_, {}};
        if (ok)
            return out;
        const std::string where =
            setup_.path.toStdString() + " (COM" + std::to_string(setup_.commPort) + ", " +
            setup_.settings.toStdString() + ", slave " + std::to_string(setup_.slave) + ")";
        if (!openProblem_.isEmpty()) {
            out.error =
                "cannot open " + setup_.path.toStdString() + ": " + openProblem_.toStdString();
            return out;
        }
        out.error = status_ + ": " + WhatWentWrong() + " at " + where;
        return out;
    }

    // Opens the port; false, with the reason kept for Outcome, when it cannot be opened.
    bool Open() {
        hooks_.TogglePort();
        return port_.PortOpen();
    }

    const Bytes& Answer() const { return engine_.RxBuffer; }
    const DeviceLink& Link() const { return link_; }
    const ProcedureHooks& Hooks() const { return hooks_; }

private:
    // The last request that ran out of tries, and what its last answer was.
    std::string WhatWentWrong() const {
        std::string what;
        const Bytes& rx = engine_.RxBuffer;
        const std::string problem = AnswerProblem(lastRequest_, rx);
        if (rx.empty())
            what = "the panel did not answer";
        else if (problem == kWrongCrc)
            what = "the panel's answers were damaged (wrong CRC)";
        else if (problem.rfind(kExceptionPrefix, 0) == 0)
            what = "the panel refused the request (exception code " + std::to_string(rx[2]) + ")";
        else
            what = "the panel's answer was not accepted (" + problem + ")";
        if (const QString link = port_.LinkProblem(); !link.isEmpty())
            what += " (" + link.toStdString() + ")";
        if (lastRequest_.size() >= 4) {
            char reg[48];
            std::snprintf(reg, sizeof reg, " to %s register 0x%04X",
                          lastRequest_[1] == kWriteMultipleRegisters ? "write" : "read",
                          (lastRequest_[2] << 8) | lastRequest_[3]);
            what += reg;
        }
        return what;
    }

    const DeviceSetup& setup_;
    MappedPort port_;
    PreciseTimer timer_;
    TransactionEngine engine_;
    DeviceLink link_;
    ProcedureHooks hooks_;
    std::string status_;
    QString openProblem_;
    Bytes lastRequest_;
    int exchanges_ = 0;
};

} // namespace

DeviceOutcome ReadPanel(SettingsModel& m, const DeviceSetup& setup) {
    Session session(setup);
    m.SlaveNo = static_cast<std::int16_t>(setup.slave);
    m.CommSettings = setup.settings.toStdString();
    m.CommPortNo = static_cast<std::int16_t>(setup.commPort);
    const bool ok = ReadSettingsCommand(m, session.Link(), session.Hooks());
    return session.Outcome(ok);
}

DeviceOutcome ExchangeOnce(const DeviceSetup& setup, const std::vector<Bytes>& requests,
                           const std::function<bool(std::size_t, const Bytes&)>& answer) {
    Session session(setup);
    if (!session.Open())
        return session.Outcome(false);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        session.Link().SendFrame(requests[i]);
        if (!answer(i, session.Answer()))
            break;
    }
    return session.Outcome(true);
}

DeviceOutcome WritePanel(SettingsModel& m, const DeviceSetup& setup) {
    Session session(setup);
    m.SlaveNo = static_cast<std::int16_t>(setup.slave);
    m.CommSettings = setup.settings.toStdString();
    m.CommPortNo = static_cast<std::int16_t>(setup.commPort);
    const bool ok = WriteSettingsCommand(m, session.Link(), session.Hooks());
    return session.Outcome(ok);
}

DeviceOutcome Converse(const DeviceSetup& setup,
                       const std::function<std::optional<PacedStep>(long long)>& next,
                       const std::function<bool(long long, std::uint8_t)>& received,
                       const std::function<int(long long)>& more) {
    MappedPort port;
    port.Serial().RThreshold = 1;
    port.Serial().InputLen = 0;
    port.SetCommPort(setup.commPort);
    port.SetSettings(setup.settings);
    port.KeepEarlierAnswers(true);
    if (CommResult failed = port.SetPortOpen(true))
        return {false,
                {},
                "cannot open " + setup.path.toStdString() + ": " +
                    OpenProblem(failed->Number, failed->Description, setup.path).toStdString()};

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool waiting = false;
    Bytes heard; // for --verbose
    const auto endWait = [&] {
        waiting = false;
        timer.stop();
        loop.quit();
    };
    port.SetByteReceived([&](std::uint8_t byte) {
        heard.push_back(byte);
        if (received(clock.elapsed(), byte) && waiting)
            endWait();
    });
    QObject::connect(&timer, &QTimer::timeout, [&] {
        port.DeliverPending(); // bytes that came in time are no silence
        if (!waiting)
            return;
        if (const int ms = more(clock.elapsed()); ms > 0)
            timer.start(ms);
        else
            endWait();
    });
    while (const std::optional<PacedStep> step = next(clock.elapsed())) {
        if (step->request) {
            if (setup.verbose)
                Line(Now() + " tx" + HexFrame(WithCrc(*step->request)) + "\n");
            (void)port.Output(WithCrc(*step->request)); // a refused frame is a silent address
        }
        waiting = true;
        timer.start(std::max(1, step->waitMs));
        while (waiting)
            loop.exec();
        if (setup.verbose && !heard.empty()) {
            Line(Now() + " rx" + HexFrame(heard) + "\n");
            heard.clear();
        }
    }
    port.SetByteReceived({});
    port.SetPortOpen(false);
    return {true, {}, {}};
}

} // namespace pelmora
