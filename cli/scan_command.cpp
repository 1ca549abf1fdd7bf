/*
 * Runs the scan command in one of two ways on a resolved device. ScanBus drives a FastScan through
 * Converse: one callback asks FastScan for the next address and wait, another feeds received bytes
 * back, and a third asks whether the wait is over. Afterwards each find is checked as a device
 * information answer, and a late one is given the --timeout that lets read reach it. Sweep instead
 * sends one device information request at a fixed address under each candidate line setting in
 * turn, stopping at the first valid answer. Both take the progress line from the session and clear
 * it before printing results.
 */
#include "cli/scan_command.h"

#include "cli/command_support.h"
#include "cli/device_session.h"
#include "cli/fast_scan.h"
#include "cli/progress_line.h"
#include "cli/scan_report.h"
#include "cli/slave_range.h"
#include "link/answer_check.h"
#include "link/answer_timing.h"
#include "link/line_settings.h"
#include "link/network_address.h"
#include "link/register_map.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace pelmora {

namespace {

// One line of progress, rewritten in place; only on a terminal, so logs stay clean.
// Whether a command shows its own progress line; the session's own line is turned off.
bool TakeProgress(DeviceSetup& setup) {
    // With verbose output on, the command draws no progress line either.
    const bool shown = setup.progress && !setup.verbose;
    setup.progress = false;
    return shown;
}

Bytes DeviceInfoRequest(int slave) {
    SettingsModel m;
    // A fresh model is given only the slave number before the read of the device information
    // registers is built from it.
    m.SlaveNo = static_cast<std::int16_t>(slave);
    return BuildReadRequest(m, kDeviceInfoFirst, kDeviceInfoRegisters);
}

bool OverNetwork(const DeviceSetup& setup) {
    return IsNetworkPortText(setup.path.toStdString());
}

// The first wait and the deadline of one try of the device information request.
ScanEstimate OneTry(const DeviceSetup& setup, const std::string& settings) {
    const long baud = BaudOfSettings(settings);
    const int charTime = AnswerSilenceFor(baud);
    const std::size_t length = DeviceInfoRequest(0).size() + 2; // with its CRC
    // Over a network, the configured allowance is added to both the first wait and the deadline; a
    // serial line adds nothing.
    const int allowance = OverNetwork(setup) ? setup.networkAllowance : 0;
    return {FirstWaitFor(charTime, length) + allowance,
            TryDeadlineFor(charTime, baud, length) + allowance};
}

// Every address once with a short wait, late answers chased (see FastScan); with --timeout
// one fixed wait an address.
int ScanBus(const CliOptions& o, DeviceSetup setup) {
    // The range holds no broadcast or reserved address: the options were checked.
    const std::vector<int> slaves =
        ParseSlaveRange(o.slaves.empty() ? DefaultSlaveRange() : o.slaves).value();
    const bool shown = TakeProgress(setup);
    const ScanWaits waits = FastScanWaits(BaudOfSettings(setup.settings.toStdString()),
                                          OverNetwork(setup), setup.networkAllowance, o.timeout);
    const ScanEstimate estimate = EstimateFastScan(slaves.size(), waits);
    Status(o, "Scanning " + std::to_string(slaves.size()) + " addresses on " +
                  setup.path.toStdString() + " at " + setup.settings.toStdString() + ": about " +
                  DurationText(estimate.typicalMs) + ", at most " + DurationText(estimate.boundMs));

    FastScan scan(slaves, waits);
    int swept = -1; // the address whose first turn just ended
    const DeviceOutcome outcome = Converse(
        setup,
        [&](long long now) -> std::optional<PacedStep> {
            // The line is drawn at the start of the following step, once an address's first turn
            // has ended, so the counts include it. A swept value of -1 means the last step was a
            // repeat or a pure wait, and nothing is drawn.
            if (swept >= 0)
                ShowProgressLine(shown, "Address " + std::to_string(swept) + " (" +
                                            std::to_string(scan.Swept()) + " of " +
                                            std::to_string(slaves.size()) + "), " +
                                            std::to_string(scan.Answers().size()) + " found");
            const std::optional<ScanStep> step = scan.Next(now);
            if (!step)
                return std::nullopt;
            swept = step->firstAsk ? step->slave : -1;
            // A negative slave is a step with nothing to send; Converse then only waits
            // step->waitMs.
            if (step->slave < 0)
                return PacedStep{std::nullopt, step->waitMs};
            return PacedStep{DeviceInfoRequest(step->slave), step->waitMs};
        },
        [&](long long now, std::uint8_t byte) {
            scan.Received(now, byte);
            return scan.Answered();
        },
        [&](long long now) { return scan.WaitOver(now); });
    ShowProgressLine(shown, "");
    if (outcome.stopped)
        return kExitDevice; // the interrupt's own line and status follow
    if (!outcome.ok)
        return Fail(kExitDevice, outcome.error);
    // Answers under an address not asked, not confirmed, or after its wait are left out of the
    // list and only reported here.
    for (const StrayAnswer& stray : scan.Strays())
        std::cerr << kProgram << ": " << StrayAnswerText(stray) << "\n";
    // What read waits for the first byte of an answer without --timeout: a late panel is
    // listed with the --timeout that lets read reach it.
    const long baud = BaudOfSettings(setup.settings.toStdString());
    // The wait is computed as read computes it, with the default network allowance rather than
    // this run's, so the advised --timeout fits a plain read.
    const int firstWait = FirstWaitFor(AnswerSilenceFor(baud), DeviceInfoRequest(1).size() + 2);
    const int usualAllowance = OverNetwork(setup) ? kDefaultNetworkAllowance : 0;
    std::vector<FoundPanel> found;
    for (const ScanFind& f : scan.Finds()) {
        // Each find is checked again against a request for its own address; one that fails is
        // reported and left out of the found list.
        const std::string problem = AnswerProblem(DeviceInfoRequest(f.slave), f.answer);
        if (!problem.empty()) {
            std::cerr << kProgram << ": address " << f.slave << " answered, not as a panel ("
                      << problem << ")\n";
            continue;
        }
        FoundPanel p = PanelOfAnswer(f.slave, f.answer);
        if (f.late) {
            p.lateMs = f.answerMs;
            p.timeout = TimeoutToReach(f.answerMs, firstWait, usualAllowance);
            Status(o, LatePanelText(p, firstWait + usualAllowance, setup.settings.toStdString()));
        }
        found.push_back(p);
    }
    if (o.format == ReportFormat::Json)
        std::cout << FormatScanJson(found, setup.path.toStdString(), setup.settings.toStdString());
    else if (!found.empty())
        std::cout << FormatScanText(found);
    Status(o, found.empty() ? "No panel answered"
                            : std::to_string(found.size()) +
                                  (found.size() == 1 ? " panel answered" : " panels answered"));
    // An empty result gives kExitNoneFound even in JSON mode, where a document with an empty panel
    // list has still been printed.
    return found.empty() ? kExitNoneFound : kExitOk;
}

// The dialog's settings in turn at one address, until the panel answers.
int Sweep(const CliOptions& o, DeviceSetup setup) {
    // On a network port the line settings belong to its gateway, so a sweep there is refused as a
    // usage error.
    if (OverNetwork(setup))
        return Fail(kExitUsage, "--sweep tries the settings of a serial line; the line behind " +
                                    setup.path.toStdString() + " is set at its gateway");
    const std::vector<std::string> candidates = SweepSettings();
    const Bytes request = DeviceInfoRequest(setup.slave);
    // The estimates add one try per candidate: with the 36 settings of SweepSettings (9 bauds by 4
    // framings), each total is the sum of 36 single-try values.
    long long typical = 0, bound = 0;
    for (const std::string& settings : candidates) {
        typical += OneTry(setup, settings).typicalMs;
        bound += OneTry(setup, settings).boundMs;
    }
    Status(o, "Trying " + std::to_string(candidates.size()) + " settings at address " +
                  std::to_string(setup.slave) + " on " + setup.path.toStdString() +
                  ": at most about " + DurationText(typical) + " (bound " + DurationText(bound) +
                  ")");
    const bool shown = TakeProgress(setup);
    std::optional<FoundPanel> panel;
    std::string answered;
    for (std::size_t i = 0; i < candidates.size() && !panel; ++i) {
        setup.settings = QString::fromStdString(candidates[i]);
        ShowProgressLine(shown, candidates[i] + " (" + std::to_string(i + 1) + " of " +
                                    std::to_string(candidates.size()) + ")");
        const DeviceOutcome outcome =
            ExchangeOnce(setup, {request}, [&](std::size_t, const Bytes& answer) {
                if (AnswerProblem(request, answer).empty()) {
                    panel = PanelOfAnswer(setup.slave, answer);
                    answered = candidates[i];
                }
                return true;
            });
        // Any failed exchange ends the sweep, a stopped one with no message of its own. The
        // progress line is cleared first, so an error starts on a clean line.
        if (!outcome.ok) {
            ShowProgressLine(shown, "");
            return outcome.stopped ? kExitDevice : Fail(kExitDevice, outcome.error);
        }
    }
    ShowProgressLine(shown, "");
    if (o.format == ReportFormat::Json)
        std::cout << FormatSweepJson(panel, setup.path.toStdString(), setup.slave, answered);
    else if (panel)
        std::cout << FormatSweepText(answered);
    if (!panel)
        Status(o, "No answer at address " + std::to_string(setup.slave) + " at any settings");
    return panel ? kExitOk : kExitNoneFound;
}

} // namespace

int Scan(const CliOptions& o) {
    DeviceSetup setup;
    if (!ResolveDevice(o, setup))
        return kExitUsage;
    // Each mode gets its own copy of the resolved setup, free to change its progress flag or line
    // settings.
    return o.sweep ? Sweep(o, setup) : ScanBus(o, setup);
}

} // namespace pelmora
