// The commissioning record a site keeps of a panel: who the panel is, when the record was made,
// every setting in the tool's own words and lines to sign. What it holds is decided here, as
// plain C++; record_document lays it out on pages (Qt Gui) for the window's print and PDF
// commands and for pelmora-cli.
#pragma once

#include "report/settings_report.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora {

// Where the settings are from and the line the panel sits on. Empty texts are not known (a
// settings file shown by pelmora-cli knows no panel, port or address).
struct RecordSource {
    std::string deviceInfo;   // the panel's device information: lines separated by CR
    std::string port;         // "COM1 (/dev/ttyUSB0)"
    std::string lineSettings; // "19200,e,8,1"
    std::optional<int> slave;
    std::string fileName; // the settings file the settings came from
    std::string dateTime; // when the record is made, as the reader's clock and locale say
};

struct CommissioningRecord {
    std::string title;
    std::vector<std::pair<std::string, std::string>> identity; // caption, value
    std::vector<ReportRow> general;
    std::vector<std::string> pointColumns;
    std::vector<std::vector<std::string>> points; // one row a live point: number, meanings
    std::vector<std::string> signLines;
};

// The record's words are translated under this context and written in the reader's language
// (report/report_words.h).
inline constexpr const char* kRecordContext = "Record";
inline constexpr const char* kRecordTitle =
    PELMORA_TRANSLATE_NOOP("Record", "Commissioning Record");
inline constexpr const char* kNotReadFromPanel =
    PELMORA_TRANSLATE_NOOP("Record", "not read from a panel");

// The description and firmware version out of the device information: each line's text after
// its caption. Empty texts when the information is missing.
std::pair<std::string, std::string> PanelDescriptionAndFirmware(const std::string& deviceInfo);

CommissioningRecord MakeCommissioningRecord(const SettingsFileValues& v, const RecordSource& s);

// The record as HTML in the subset a Qt text document lays out; the page footer (page n of m)
// is drawn by whoever paints the pages.
std::string CommissioningRecordHtml(const CommissioningRecord& r);

// "Page 1 of 2", in the reader's language.
std::string RecordPageFooter(int page, int pages);

enum class PaperSize { A4, Letter };
// Letter in the United States, A4 elsewhere; `territory` is the two-letter ISO code.
PaperSize PaperForTerritory(const std::string& territory);

} // namespace pelmora
