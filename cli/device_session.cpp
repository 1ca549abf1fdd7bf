/*
 * Talks to a panel over a mapped port for the command-line tool. Session bundles the port, timer,
 * transaction engine and the DeviceLink that ReadAll and WriteAll work through, all configured
 * from a DeviceSetup. Under -v it prints each exchange from the engine's trace; otherwise, when
 * progress is on, it wraps SendFrame to count requests on a progress line. ReadPanel, WritePanel
 * and ExchangeOnce each build a Session, open it, run, and turn the LinkOutcome into a
 * DeviceOutcome; the Session's destructor clears the line, unsubscribes and closes the port.
 * Converse instead drives its own port and event loop, stepping through requests whose timing the
 * caller decides.
 */
#include "cli/device_session.h"

#include "cli/port_doctor.h"
#include "cli/progress_line.h"
#include "link/answer_check.h"
#include "link/engine_link.h"
#include "link/mapped_port.h"
#include "link/outcome_words.h"
#include "link/register_map.h"
#include "link/request_parts.h"
#include "link/transaction_engine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <cstdio>

namespace pelmora {

namespace {

// Each byte becomes " %02X", a space and two hex digits, which with the terminating NUL fills the
// 4-byte buffer; {0x01, 0x03} gives " 01 03".
std::string HexFrame(const Bytes& frame) {
    std::string out;
    char byte[4];
    for (std::uint8_t b : frame) {
        std::snprintf(byte, sizeof byte, " %02X", b);
        out += byte;
    }
    return out;
}

// Flushed at once, so each trace line reaches the terminal as it is written.
void Line(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// The wall-clock time now, as the trace prints it (the scan's own exchanges).
std::string Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
}

// The wall-clock time of a moment on the trace's clock.
std::string ClockTime(const TraceSink& trace, std::int64_t at) {
    // QDateTime::fromMSecsSinceEpoch takes milliseconds, so the trace's start plus the offset `at`
    // yields a local time of day.
    return QDateTime::fromMSecsSinceEpoch(trace.StartedAt() + at)
        .time()
        .toString(QStringLiteral("HH:mm:ss.zzz"))
        .toStdString();
}

// -v: a request's frame, then what it asks in the communication log's words.
std::string SentFrame(const Bytes& frame) {
    // When the request has no words, only the hex bytes are shown.
    const std::string what = RequestWords(DescribeRequest(frame));
    return " tx" + HexFrame(frame) + (what.empty() ? "" : "  " + what);
}

// -v: one exchange as its two frames; a failed try says why, an accepted one shows its bytes.
void PrintExchange(const TraceSink& trace, const ExchangeRecord& r, const std::string& name) {
    // With a traceName in the setup, every line of the exchange is prefixed with it.
    const std::string lead = name.empty() ? "" : name + ": ";
    std::string text;
    // A record without a sent frame prints only its answer line.
    if (!r.Frame.empty())
        text += lead + ClockTime(trace, r.SentAt) + SentFrame(r.Frame) + "\n";
    const std::string why = r.Accepted ? "" : " (" + r.Verdict + ")";
    // With no answer bytes, the line says there was no answer, plus the port's reason when it gave
    // one; otherwise the answer is stamped with its first byte's time and shows the verdict only
    // when the answer was refused.
    if (r.Answer.empty()) {
        text += lead + ClockTime(trace, r.EndedAt) + " rx (" +
                VerdictWords(VerdictOf(VerdictKind::NoAnswer)) +
                (r.PortReason.empty() ? "" : ": " + r.PortReason) + ")\n";
    } else {
        text += lead + ClockTime(trace, r.FirstByteAt) + " rx" + HexFrame(r.Answer) + why + "\n";
    }
    Line(text);
}

// One session on the port: the engine, the port's opening, and what the terminal shows.
class Session {
public:
    Session(const DeviceSetup& setup, const char* progressText)
        : setup_(setup), progressText_(progressText),
          engine_(port_, timer_, nullptr, AnswerEnd::WholeFrame) {
        port_.SetNetworkAllowance(setup.networkAllowance);
        port_.SetLineAllowance(setup.lineAllowance);
        port_.SetCommPort(setup.commPort);
        port_.SetDevice(setup.path);
        port_.SetSettings(setup.settings);
        port_.SetRs485(setup.rs485, QStringLiteral("--rs485"));

        link_ = EngineLink(engine_);
        // The modes exclude each other: -v prints full trace lines and never draws a progress
        // line.
        if (setup_.verbose) {
            listener_ = engine_.Trace.Subscribe([this](const ExchangeRecord& r) {
                PrintExchange(engine_.Trace, r, setup_.traceName);
            });
        } else if (setup_.progress) {
            // The original SendFrame is captured by value and still does the sending; the third
            // request shows progressText_ followed by " (request 3)".
            link_.SendFrame = [this, send = link_.SendFrame](const Bytes& request) {
                ++exchanges_;
                ShowProgressLine(progressText_ + " (request " + std::to_string(exchanges_) + ")");
                send(request);
            };
        }
    }

    // The progress line is cleared only if one was drawn, and the port is closed whatever the
    // outcome.
    ~Session() {
        if (exchanges_ > 0)
            ShowProgressLine("");
        engine_.Trace.Unsubscribe(listener_);
        port_.SetPortOpen(false);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The cases are tried in order: success, then an abort ("STATUS: stopped"), then a port that
    // never opened, whose reason Open kept, then the link's failure words with where the device
    // is.
    DeviceOutcome Outcome(const LinkOutcome& link, const char* ok, const char* failed) const {
        DeviceOutcome out{link.Ok, link.Ok ? ok : failed, {}, link};
        if (link.Ok)
            return out;
        if (link.Aborted) {
            out.stopped = true;
            out.error = out.status + ": stopped";
            return out;
        }
        if (!openProblem_.isEmpty()) {
            out.error =
                "cannot open " + setup_.path.toStdString() + ": " + openProblem_.toStdString();
            return out;
        }
        out.error = out.status + ": " + FailureWords(link) + " at " + DeviceWhere(setup_);
        return out;
    }

    // Opens the port; false, with the reason kept for Outcome, when it cannot be opened.
    bool Open() {
        // An already open port is left as it is; only a failed open records openProblem_.
        if (!port_.PortOpen()) {
            if (CommResult failed = port_.SetPortOpen(true))
                openProblem_ = OpenProblem(failed->Number, failed->Description, setup_.path);
        }
        return port_.PortOpen();
    }

    // The engine's receive buffer, the last answer heard, valid until the next request is sent.
    const Bytes& Answer() const { return engine_.RxBuffer; }
    const DeviceLink& Link() const { return link_; }

private:
    // A reference: the setup must outlive the Session.
    const DeviceSetup& setup_;
    std::string progressText_;
    // port_ and timer_ must stay declared before engine_, because members are initialized in
    // declaration order and the engine is built on them.
    MappedPort port_;
    PreciseTimer timer_;
    TransactionEngine engine_;
    DeviceLink link_;
    QString openProblem_;
    int listener_ = 0;
    int exchanges_ = 0;
};

// Slave and port numbers are narrowed to 16 bits for the model.
void TakeSetup(SettingsModel& m, const DeviceSetup& setup) {
    m.SlaveNo = static_cast<std::int16_t>(setup.slave);
    m.CommSettings = setup.settings.toStdString();
    m.CommPortNo = static_cast<std::int16_t>(setup.commPort);
}

} // namespace

// SettingsRead is reset before reading; ReadAll runs only when the port opened, otherwise the
// closed-port outcome is reported.
DeviceOutcome ReadPanel(SettingsModel& m, const DeviceSetup& setup) {
    Session session(setup, kReadingWait);
    TakeSetup(m, setup);
    m.SettingsRead = false;
    const LinkOutcome read = session.Open() ? ReadAll(m, session.Link()) : PortClosedOutcome();
    return session.Outcome(read, kReadingOk, kReadingError);
}

// Requests go out in order; `answer` sees each one's index and the answer buffer, and returning
// false ends the exchange early. Aborted is checked for null before it is called.
DeviceOutcome ExchangeOnce(const DeviceSetup& setup, const std::vector<Bytes>& requests,
                           const std::function<bool(std::size_t, const Bytes&)>& answer) {
    Session session(setup, "");
    LinkOutcome opened;
    opened.Ok = session.Open();
    if (!opened.Ok)
        return session.Outcome(opened, "", "");
    for (std::size_t i = 0; i < requests.size(); ++i) {
        session.Link().SendFrame(requests[i]);
        if (session.Link().Aborted && session.Link().Aborted()) {
            opened.Ok = false;
            opened.Aborted = true;
            break;
        }
        if (!answer(i, session.Answer()))
            break;
    }
    return session.Outcome(opened, "", "");
}

// Earlier traces are cleared before writing, and a failure's error gets what was left unwritten
// appended.
DeviceOutcome WritePanel(SettingsModel& m, const DeviceSetup& setup) {
    Session session(setup, kWritingWait);
    TakeSetup(m, setup);
    session.Link().ClearTraces();
    // Each point with its own values: no set-all mode on the command line.
    const LinkOutcome write =
        session.Open() ? WriteAll(m, session.Link(), false) : PortClosedOutcome();
    DeviceOutcome out = session.Outcome(write, kWritingOk, kWritingError);
    if (const std::string left = WriteLeftText(write, m.WindowCount); !left.empty())
        out.error += "; " + left;
    return out;
}

// next(elapsed) gives one step at a time until it returns none; each step may send a request with
// its CRC added, then waits waitMs. `received` sees every byte with its time and returns true to
// end the wait early; when the timer fires, more(elapsed) may extend the wait by that many
// milliseconds.
DeviceOutcome Converse(const DeviceSetup& setup,
                       const std::function<std::optional<PacedStep>(long long)>& next,
                       const std::function<bool(long long, std::uint8_t)>& received,
                       const std::function<int(long long)>& more) {
    MappedPort port;
    port.SetCommPort(setup.commPort);
    port.SetDevice(setup.path);
    port.SetSettings(setup.settings);
    port.SetRs485(setup.rs485, QStringLiteral("--rs485"));
    port.KeepEarlierAnswers(true);
    if (CommResult failed = port.SetPortOpen(true))
        return {false,
                {},
                "cannot open " + setup.path.toStdString() + ": " +
                    OpenProblem(failed->Number, failed->Description, setup.path).toStdString(),
                {}};

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // Bytes and timer ticks can arrive outside a wait, so `waiting` keeps them from ending one
    // that has not begun.
    bool waiting = false;
    Bytes heard; // for --verbose
    const auto endWait = [&] {
        waiting = false;
        timer.stop();
        loop.quit();
    };
    port.SetBytesReceived([&](std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) {
            heard.push_back(byte);
            if (received(clock.elapsed(), byte) && waiting)
                endWait();
        }
    });
    QObject::connect(&timer, &QTimer::timeout, [&] {
        port.DeliverPending(); // bytes that came in time are no silence
        if (!waiting)
            return;
        // A positive value extends the wait; zero or less ends it.
        if (const int ms = more(clock.elapsed()); ms > 0)
            timer.start(ms);
        else
            endWait();
    });
    while (const std::optional<PacedStep> step = next(clock.elapsed())) {
        if (step->request) {
            if (setup.verbose)
                Line(Now() + SentFrame(WithCrc(*step->request)) + "\n");
            (void)port.Output(WithCrc(*step->request)); // a refused frame is a silent address
        }
        waiting = true;
        // At least 1 ms, so a zero or negative wait still arms the timer and the loop returns.
        timer.start(std::max(1, step->waitMs));
        bool stopped = false;
        // The loop returns on endWait, or with a negative code when something outside asks it to
        // exit, which ends the whole talk.
        while (waiting && !stopped)
            stopped = loop.exec() < 0; // told to quit, as by an interrupt: the talk ends here
        // The last field marks the outcome as stopped; the callback is detached before closing.
        if (stopped) {
            timer.stop();
            port.SetBytesReceived({});
            port.SetPortOpen(false);
            return {false, {}, "stopped", {}, true};
        }
        // Every byte heard during the step is printed as one rx line, then the buffer is emptied
        // for the next step.
        if (setup.verbose && !heard.empty()) {
            Line(Now() + " rx" + HexFrame(heard) + "\n");
            heard.clear();
        }
    }
    // The callback captures locals by reference, so it is detached before closing, so that no byte
    // can reach it after return.
    port.SetBytesReceived({});
    port.SetPortOpen(false);
    return {true, {}, {}, {}};
}

} // namespace pelmora
