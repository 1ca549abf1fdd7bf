// The show and diff reports as JSON for scripts; the layout is the one the manual page
// describes, so a change here is a change of that documented layout.
#pragma once

#include "report/settings_report.h"

#include <QJsonArray>

#include <string>
#include <vector>

namespace pelmora {

// {"file": NAME, "general": [ROW...], "points": [{"point": N, "settings": [ROW...]}...]}, a
// ROW being {"setting": TEXT, "value": CODE, "meaning": TEXT}; the live points only.
std::string FormatReportJson(const SettingsFileValues& v, const std::string& file);

// [{"point": N or null, "setting": TEXT, "before": {"value": CODE, "meaning": TEXT},
// "after": {...}}...]: the differences as diff and drift give them.
QJsonArray DifferencesJson(const std::vector<SettingDifference>& differences);

// {"files": [A, B], "same": BOOL, "differences": DifferencesJson(...)}
std::string FormatDifferencesJson(const std::vector<SettingDifference>& differences,
                                  const std::string& a, const std::string& b);

} // namespace pelmora
