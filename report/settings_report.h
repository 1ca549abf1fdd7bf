// Settings as a person reads them: every general and per-point setting with its meaning in the
// tool's own words, as plain text, CSV or a printable HTML page, and the settings that differ
// between two sets. Plain C++.
#pragma once

#include "report/report_words.h"
#include "storage/settings_file.h"

#include <string>
#include <vector>

namespace pelmora {

// One setting. `point` is 0 for a general setting, else the 1-based alarm point.
struct ReportRow {
    int point = 0;
    std::string setting;
    int value = 0; // the code the file and the panel hold; 1 is On in every On/Off row
    std::string meaning;
};

// The general settings, in the order of the main window; their captions and meanings in English
// or in the reader's language.
std::vector<ReportRow> GeneralRows(const SettingsFileValues& v, Wording wording = Wording::English);
// The settings of one point (1 to 64).
std::vector<ReportRow> PointRows(const SettingsFileValues& v, int point,
                                 Wording wording = Wording::English);
// The points shown and compared: the live ones, 0 to 64.
int ReportPointCount(const SettingsFileValues& v);

// Text and HTML are read by a person: in the reader's language. CSV is read by scripts: English.
std::string FormatReportText(const SettingsFileValues& v, const std::string& title);
std::string FormatReportCsv(const SettingsFileValues& v);
std::string FormatReportHtml(const SettingsFileValues& v, const std::string& title);
// Text with &, <, > and " written as HTML entities.
std::string HtmlEscaped(const std::string& text);

struct SettingDifference {
    int point = 0;
    std::string setting;
    std::string before; // the meanings
    std::string after;
    int beforeValue = 0; // the codes
    int afterValue = 0;
};

// Every setting of `a` and `b` that differs: the general ones, then points 1 to `points`.
std::vector<SettingDifference> DiffSettings(const SettingsFileValues& a,
                                            const SettingsFileValues& b, int points);
// One line for each: "Internal Buzzer: On -> Off", "Point 3 Alarm Sequence: ...".
std::string FormatDifferences(const std::vector<SettingDifference>& differences);

} // namespace pelmora
