/*
 * Runs the commands that act on many panels at once: backing up a whole site, checking a site for
 * drift, and writing one settings file to several panels. The two site commands first call
 * LoadSiteDevices, which turns the site file into one device setup per panel. They then read every
 * panel through ReadWithProgress, which uses ReadSite with o.jobs. WriteMany instead works through
 * its targets one at a time, writing each and optionally reading it back. Results go to standard
 * output or to files, remarks go through Status and Fail, and the exit code is kExitOk only when
 * every panel succeeded.
 */
#include "cli/site_commands.h"

#include "cli/command_support.h"
#include "cli/device_session.h"
#include "cli/progress_line.h"
#include "cli/run_guard.h"
#include "cli/scan_report.h"
#include "cli/site_run.h"
#include "cli/slave_range.h"
#include "link/network_address.h"
#include "report/report_json.h"
#include "storage/preferences.h"
#include "storage/settings_file.h"
#include "storage/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace pelmora {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// One decimal place, so 21340 ms gives "21.3 s" and 500 ms gives "0.5 s".
std::string Seconds(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
    return text;
}

// Progress lines are drawn only when not quiet and standard error is a terminal, so redirected
// output gets no progress lines.
bool OnTerminal(const CliOptions& o) {
    return !o.quiet && ::isatty(STDERR_FILENO) != 0;
}

// The site's panels with their devices; empty, with the message given, when the site file
// cannot be used.
struct Site {
    // kExitOk, or the code Fail returned when the site could not be loaded; devices is then empty.
    int status = kExitOk;
    std::vector<SiteDevice> devices;
};
// Loads the preferences and the port map before SiteDevices builds the setups, passing the
// preferences' CommSettings and the --timeout, or kDefaultNetworkAllowance when none was given.
Site LoadSiteDevices(const CliOptions& o) {
    const SiteLoad site = LoadSite(o.site);
    if (!site.error.empty())
        return {Fail(kExitBadFile, site.error), {}};
    SettingsModel preferences;
    LoadPreferences(preferences);
    UsePortMap();
    Site out{kExitOk, SiteDevices(site.panels, preferences.CommSettings,
                                  o.timeout.value_or(kDefaultNetworkAllowance))};
    // Every device gets --verbose and its panel's name as trace name, so traces from many panels
    // can be told apart.
    for (SiteDevice& d : out.devices) {
        d.setup.verbose = o.verbose;
        d.setup.traceName = d.panel.name;
    }
    return out;
}

// What is said of a panel an interrupt left unread.
constexpr const char* kNotRead = "not read (stopped)";

// Reads the whole site, with a progress line on a terminal; `done` as for ReadSite.
SiteReads ReadWithProgress(const CliOptions& o, const std::string& what,
                           const std::vector<SiteDevice>& devices,
                           const std::function<void(SiteRead&)>& done) {
    // With --verbose no progress line is drawn, so it does not interleave with the trace output.
    const bool shown = OnTerminal(o) && !o.verbose;
    std::size_t finished = 0, failed = 0;
    Status(o, what + " " + std::to_string(devices.size()) + " panels on " +
                  std::to_string(BusCount(devices)) + " buses");
    // The callback counts every finished panel and every failed one, runs `done` first, then
    // redraws the line, e.g. "3 of 10 panels read, 1 failed".
    SiteReads reads = ReadSite(devices, o.jobs, [&](SiteRead& r) {
        ++finished;
        failed += r.outcome.ok ? 0 : 1;
        if (done)
            done(r);
        ShowProgressLine(shown,
                         std::to_string(finished) + " of " + std::to_string(devices.size()) +
                             " panels read" +
                             (failed ? ", " + std::to_string(failed) + " failed" : std::string()));
    });
    // An empty line clears the progress line once the run is over.
    ShowProgressLine(shown, "");
    return reads;
}

std::string Name(const SiteRead& r) {
    return r.device->panel.name;
}

SettingsFileValues Values(const SettingsModel& m) {
    return TakeSettingsFileValues(m, false);
}

} // namespace

std::vector<SettingDifference> WrittenDifferences(const SettingsFileValues& written,
                                                  const SettingsModel& panel) {
    // Copying WindowCount and SetAll from the file makes those two fields equal on both sides.
    // Passing the file's point count limits the comparison to the points the file holds.
    SettingsFileValues found = Values(panel);
    // Only what was written is compared: the general settings and the file's points.
    found.WindowCount = written.WindowCount;
    found.SetAll = written.SetAll;
    return DiffSettings(written, found, ReportPointCount(written));
}

namespace {

// When a file of an earlier backup was last written, for "kept from".
std::string KeptFrom(const QString& path) {
    const QFileInfo info(path);
    // Empty when no earlier file exists, which is how Backup tells that nothing is kept.
    if (!info.isFile())
        return {};
    return info.lastModified().toUTC().toString(Qt::ISODate).toStdString();
}

std::string SummaryText(const QJsonObject& summary) {
    return QJsonDocument(summary).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

// Writes an "incomplete" summary first, saves each panel's NAME.dat as its read finishes, then
// builds one JSON entry per panel and replaces the summary with the final one. A panel that was
// read but could not be saved makes the exit code kExitBadFile. This takes precedence over failed
// or unread panels, which give kExitDevice.
int Backup(const CliOptions& o) {
    const Site site = LoadSiteDevices(o);
    if (site.status != kExitOk)
        return site.status;
    const QString dir = Q(o.output);
    if (!QDir().mkpath(dir))
        return Fail(kExitBadFile, "cannot make the folder " + o.output);
    QElapsedTimer clock;
    clock.start();
    const QString started = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // Until the run ends the summary says so: a reader of a folder whose backup was killed can
    // tell that its files may come from two runs.
    const std::string summaryPath =
        QDir(dir).filePath(QStringLiteral("summary.json")).toStdString();
    // If this first summary cannot be written, no panel is read at all.
    if (const std::string error = SaveFolderFile(summaryPath,
                                                 SummaryText(QJsonObject{{"site", Q(o.site)},
                                                                         {"started", started},
                                                                         {"state", "incomplete"},
                                                                         {"panels", QJsonArray()}}),
                                                 o.site);
        !error.empty())
        return Fail(kExitBadFile, "cannot write " + summaryPath + ": " + error);
    // One slot per device. A slot is found by the device's position in site.devices, and read back
    // below by the index into reads.panels, so both lists must be in the same order.
    std::vector<std::string> saveErrors(site.devices.size());
    // Each file is saved as soon as its panel is read, so a run stopped later still leaves the
    // files of the panels already done.
    const SiteReads reads = ReadWithProgress(o, "Backing up", site.devices, [&](SiteRead& r) {
        if (!r.outcome.ok)
            return;
        const std::string path = QDir(dir).filePath(Q(Name(r) + ".dat")).toStdString();
        const std::string error = SaveFolderFile(path, FormatSettingsFile(Values(r.model)), o.site);
        if (!error.empty())
            saveErrors[static_cast<std::size_t>(r.device - site.devices.data())] =
                "cannot write " + path + ": " + error;
    });

    QJsonArray panels;
    std::vector<std::string> failed, unread;
    bool unwritable = false;
    for (std::size_t i = 0; i < reads.panels.size(); ++i) {
        const SiteRead& r = reads.panels[i];
        const SitePanel& p = r.device->panel;
        const bool saved = r.read && r.outcome.ok && saveErrors[i].empty();
        // The first cause wins: not read, then the read's own error, then the save error.
        const std::string error = !r.read         ? kNotRead
                                  : !r.outcome.ok ? r.outcome.error
                                                  : saveErrors[i];
        // A panel not saved this time keeps the file of an earlier backup, if there is one.
        const QString file = Q(p.name + ".dat");
        // Only an unsaved panel looks for an older file. If one exists, the entry still names the
        // file and adds "kept from" with the file's UTC modification time.
        const std::string kept = saved ? std::string() : KeptFrom(QDir(dir).filePath(file));
        QJsonObject entry{{"name", Q(p.name)},
                          {"port", Q(p.port)},
                          {"bus", r.device->setup.path},
                          {"settings", r.device->setup.settings},
                          {"slave", p.slave},
                          {"ok", saved},
                          {"ms", r.ms},
                          {"file", saved || !kept.empty() ? QJsonValue(file) : QJsonValue()},
                          {"error", saved ? QJsonValue() : QJsonValue(Q(error))}};
        if (!kept.empty())
            entry["kept"] = Q("kept from " + kept);
        // Identity is given whenever the read succeeded, even if saving failed; the status line
        // then says NOT SAVED.
        if (r.read && r.outcome.ok) {
            const FoundPanel id = PanelOfModel(p.slave, r.model);
            entry["identity"] = QJsonObject{{"description", Q(id.description)},
                                            {"firmware", Q(id.firmware)},
                                            {"windows", id.windows}};
            Status(o, p.name + "  " + (saved ? "saved" : "NOT SAVED") + "  " + Seconds(r.ms) +
                          "  " + id.description + " " + id.firmware + ", " +
                          std::to_string(id.windows) + " windows");
        } else {
            entry["identity"] = QJsonValue();
        }
        // Unread panels are only listed. Read but unsaved panels go through Fail, and unwritable
        // is set when the read itself succeeded, which means saving failed.
        if (!r.read) {
            unread.push_back(p.name);
        } else if (!saved) {
            failed.push_back(p.name);
            unwritable = unwritable || r.outcome.ok;
            Fail(kExitDevice,
                 p.name + ": " + error +
                     (kept.empty() ? "" : " (" + file.toStdString() + " kept from " + kept + ")"));
        }
        panels.append(entry);
    }
    const long long total = clock.elapsed();
    // For example, 10 panels with 2 failed and 1 unread gives 7 saved.
    const std::size_t savedCount = reads.panels.size() - failed.size() - unread.size();
    const QJsonObject summary{{"site", Q(o.site)},
                              {"started", started},
                              {"state", reads.stopped ? "stopped" : "complete"},
                              {"ms", total},
                              {"saved", static_cast<int>(savedCount)},
                              {"failed", static_cast<int>(failed.size())},
                              {"unread", static_cast<int>(unread.size())},
                              {"panels", panels}};
    // Overwrites the "incomplete" summary; its state becomes "stopped" or "complete".
    if (const std::string error = SaveFolderFile(summaryPath, SummaryText(summary), o.site);
        !error.empty())
        return Fail(kExitBadFile, "cannot write " + summaryPath + ": " + error);
    std::string line = std::string(reads.stopped ? "Backup stopped: " : "Backup: ") +
                       std::to_string(savedCount) + " of " + std::to_string(reads.panels.size()) +
                       " panels saved in " + o.output + " (" + Seconds(total) + ")";
    if (!failed.empty()) {
        line += "; failed:";
        for (const std::string& name : failed)
            line += " " + name;
    }
    if (!unread.empty()) {
        line += std::string("; ") + kNotRead + ":";
        for (const std::string& name : unread)
            line += " " + name;
    }
    Status(o, line);
    // A save error outranks read failures in the exit code.
    if (unwritable)
        return kExitBadFile;
    return failed.empty() && unread.empty() ? kExitOk : kExitDevice;
}

// Reads every panel, loads DIR/NAME.dat from --against and compares the file with the live
// settings. Differences are printed one line each, prefixed with the panel name, or as JSON. Any
// drift or any panel not checked gives kExitDevice.
int Drift(const CliOptions& o) {
    const Site site = LoadSiteDevices(o);
    if (site.status != kExitOk)
        return site.status;
    const SiteReads run = ReadWithProgress(o, "Checking", site.devices, {});
    const std::vector<SiteRead>& reads = run.panels;
    QJsonArray panels;
    std::size_t drifted = 0, unreadable = 0;
    std::string text;
    for (const SiteRead& r : reads) {
        const std::string name = Name(r);
        const std::string saved = QDir(Q(o.against)).filePath(Q(name + ".dat")).toStdString();
        std::string error;
        std::vector<SettingDifference> differences;
        if (!r.read) {
            error = kNotRead;
        } else if (!r.outcome.ok) {
            error = r.outcome.error;
        } else {
            // The saved file is read only for panels read successfully, and at most
            // kMaxSettingsFileBytes of it.
            const FileRead read = ReadWholeFile(saved, kMaxSettingsFileBytes);
            const SettingsFileLoad load =
                read.ok ? LoadSettingsText(read.text) : SettingsFileLoad{};
            if (!read.ok)
                error = "cannot read " + saved + ": " + read.error;
            else if (load.outcome != SettingsFileOutcome::Loaded)
                error = saved + ": " + load.message;
            else {
                const SettingsFileValues live = Values(r.model);
                // The larger point count is compared, so points present on only one side still
                // show; for example, 12 saved points and 16 live points compares 16.
                const int points = std::max(ReportPointCount(load.values), ReportPointCount(live));
                differences = DiffSettings(load.values, live, points);
            }
        }
        QJsonObject entry{{"name", Q(name)}, {"read", error.empty()}};
        if (!error.empty()) {
            ++unreadable;
            Fail(kExitDevice, name + ": " + error);
            entry["error"] = Q(error);
            entry["differences"] = QJsonValue();
        } else {
            drifted += differences.empty() ? 0 : 1;
            entry["error"] = QJsonValue();
            // The layout of a difference is diff's own.
            entry["differences"] = DifferencesJson(differences);
            std::string lines = FormatDifferences(differences);
            // Prefixes every line of the formatted differences with the name, e.g. "a\nb\n" for P1
            // gives "P1: a" and "P1: b". A last piece without a newline still gets one, and an
            // empty string adds nothing.
            for (std::size_t at = 0; at < lines.size();) {
                const std::size_t end = lines.find('\n', at);
                text += name + ": " + lines.substr(at, end - at) + "\n";
                at = end == std::string::npos ? lines.size() : end + 1;
            }
        }
        panels.append(entry);
    }
    if (o.format == ReportFormat::Json)
        std::cout << QJsonDocument(QJsonObject{{"site", Q(o.site)},
                                               {"against", Q(o.against)},
                                               {"drift", drifted > 0},
                                               {"unreadable", static_cast<int>(unreadable)},
                                               {"panels", panels}})
                         .toJson(QJsonDocument::Indented)
                         .toStdString();
    else
        std::cout << text;
    // The stopped notice comes before the summary line, whose counts then include panels never
    // read as not checked.
    if (run.stopped)
        Status(o, "Drift check stopped");
    Status(o, drifted == 0 && unreadable == 0
                  ? "No drift in " + std::to_string(reads.size()) + " panels"
                  : "Drift in " + std::to_string(drifted) + " of " + std::to_string(reads.size()) +
                        " panels" +
                        (unreadable ? ", " + std::to_string(unreadable) + " not checked"
                                    : std::string()));
    return drifted == 0 && unreadable == 0 ? kExitOk : kExitDevice;
}

// The targets are either the site's panels or one target per address of --slaves, all sharing the
// setup resolved for the port. The targets are written strictly in turn, so an interrupt is
// noticed between panels. The exit code is kExitOk only if every target was written and, with
// --verify, read back with no difference.
int WriteMany(const CliOptions& o, const SettingsFileValues& file) {
    // The targets: a site's panels, or the addresses of --slaves on one port.
    std::vector<SiteDevice> targets;
    if (!o.site.empty()) {
        const Site site = LoadSiteDevices(o);
        if (site.status != kExitOk)
            return site.status;
        targets = site.devices;
    } else {
        DeviceSetup setup;
        if (!ResolveDevice(o, setup))
            return kExitUsage;
        // The device's own progress display is off; the loop below draws one line per panel.
        setup.progress = false;
        // A --slaves that does not parse gives no targets, so the run ends with "Wrote 0 of 0
        // panels" and kExitOk.
        const std::vector<int> slaves = ParseSlaveRange(o.slaves).value_or(std::vector<int>{});
        for (const int slave : slaves) {
            SiteDevice d{{"slave " + std::to_string(slave), o.port, {}, slave, 0}, setup, {}};
            d.setup.slave = slave;
            targets.push_back(d);
        }
    }
    const bool shown = OnTerminal(o);
    std::vector<std::string> failed, unwritten;
    bool stopped = false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SiteDevice& t = targets[i];
        t.setup.verbose = o.verbose;
        // With a site the slave is added to the name; without one the name already is "slave N".
        const std::string who =
            o.site.empty() ? t.panel.name
                           : t.panel.name + " (slave " + std::to_string(t.panel.slave) + ")";
        // After an interrupt nothing more is sent: the panels not yet tried are named.
        if (stopped || CaughtInterrupt() != 0) {
            stopped = true;
            std::cout << who << ": not written (stopped)\n";
            unwritten.push_back(t.panel.name);
            continue;
        }
        ShowProgressLine(shown, "Writing " + who + " (" + std::to_string(i + 1) + " of " +
                                    std::to_string(targets.size()) + ")");
        // A fresh model is filled from the file for each panel.
        SettingsModel m;
        PutSettingsFileValues(file, m);
        std::string result;
        bool ok = false;
        std::vector<SettingDifference> differences;
        const DeviceOutcome write = WritePanel(m, t.setup);
        // The cases are checked in order: stopped during the write, write failed, written without
        // --verify, then the read-back.
        if (write.stopped) {
            stopped = true;
            result = "stopped during the write: the panel may hold part of the file; write again "
                     "or restore from a backup";
        } else if (!write.ok) {
            result = "failed: " + write.error;
        } else if (!o.verify) {
            result = "written";
            ok = true;
        } else {
            SettingsModel panel;
            const DeviceOutcome read = ReadPanel(panel, t.setup);
            if (read.stopped) {
                stopped = true;
                result = "written, verify stopped";
            } else if (!read.ok) {
                result = "written, verify failed: " + read.error;
            } else {
                // The read-back passes only when WrittenDifferences finds nothing.
                differences = WrittenDifferences(file, panel);
                ok = differences.empty();
                result = differences.empty()
                             ? "written, verified"
                             : "written, verify found " + std::to_string(differences.size()) +
                                   (differences.size() == 1 ? " difference" : " differences") +
                                   " (file -> panel)";
            }
        }
        ShowProgressLine(shown, "");
        std::cout << who << ": " << result << "\n";
        // Each difference is formatted on its own, indented under the panel's line.
        for (const SettingDifference& d : differences)
            std::cout << "  " << FormatDifferences({d});
        // A panel stopped mid-write, or failing its verify, counts as failed, not as unwritten.
        if (!ok)
            failed.push_back(t.panel.name);
    }
    // Written equals targets minus failed minus unwritten, e.g. 5 targets with 1 failed and 2
    // unwritten gives "Wrote 2 of 5 panels".
    std::string line = std::string(stopped ? "Stopped: wrote " : "Wrote ") +
                       std::to_string(targets.size() - failed.size() - unwritten.size()) + " of " +
                       std::to_string(targets.size()) + " panels";
    if (!failed.empty()) {
        line += "; failed:";
        for (const std::string& name : failed)
            line += " " + name;
    }
    if (!unwritten.empty()) {
        line += "; not written (stopped):";
        for (const std::string& name : unwritten)
            line += " " + name;
    }
    Status(o, line);
    return failed.empty() && unwritten.empty() ? kExitOk : kExitDevice;
}

} // namespace pelmora
