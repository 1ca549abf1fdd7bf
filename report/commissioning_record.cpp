#include "report/commissioning_record.h"

#include "model/setting_texts.h"

#include <sstream>

namespace pelmora {

namespace {

constexpr const char* kSignLines[] = {"Commissioned by", "Date", "Signature"};
// Widths of the point table's columns in percent: number, contact type, sequence, buzzer type,
// the three auxiliary outputs, input delay. Sized so that the longest meanings keep to a line.
constexpr int kPointColumnWidths[] = {6, 13, 16, 19, 10, 10, 10, 16};

// The text after the first ": " of a line, without trailing blanks.
std::string AfterCaption(const std::string& line) {
    const std::size_t colon = line.find(": ");
    std::string text = colon == std::string::npos ? line : line.substr(colon + 2);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

std::string KnownOr(const std::string& text, const char* otherwise) {
    return text.empty() ? otherwise : text;
}

} // namespace

std::pair<std::string, std::string> PanelDescriptionAndFirmware(const std::string& deviceInfo) {
    std::vector<std::string> lines;
    std::istringstream in(deviceInfo);
    for (std::string line; std::getline(in, line, '\r');)
        lines.push_back(line);
    if (lines.size() < 2)
        return {};
    return {AfterCaption(lines[0]), AfterCaption(lines[1])};
}

CommissioningRecord MakeCommissioningRecord(const SettingsFileValues& v, const RecordSource& s) {
    CommissioningRecord r;
    r.title = kRecordTitle;
    const auto [description, firmware] = PanelDescriptionAndFirmware(s.deviceInfo);
    std::vector<ReportRow> general = GeneralRows(v);
    // The window count belongs to the panel's identity rather than to its settings.
    const ReportRow windows = general.front();
    general.erase(general.begin());

    r.identity.emplace_back("Panel Description", KnownOr(description, kNotReadFromPanel));
    r.identity.emplace_back("Firmware Version", KnownOr(firmware, kNotReadFromPanel));
    r.identity.emplace_back(windows.setting, windows.meaning);
    if (s.slave)
        r.identity.emplace_back("Slave Address", std::to_string(*s.slave));
    if (!s.port.empty())
        r.identity.emplace_back("Port", s.port);
    if (!s.lineSettings.empty())
        r.identity.emplace_back("Line Settings", s.lineSettings);
    if (!s.fileName.empty())
        r.identity.emplace_back("Settings File", s.fileName);
    if (!s.dateTime.empty())
        r.identity.emplace_back("Date and Time", s.dateTime);
    r.general = std::move(general);

    r.pointColumns.push_back(kCaptionAlarmPoint);
    for (const ReportRow& row : PointRows(v, 1))
        r.pointColumns.push_back(row.setting);
    for (int point = 1; point <= ReportPointCount(v); ++point) {
        std::vector<std::string> cells{std::to_string(point)};
        for (const ReportRow& row : PointRows(v, point))
            cells.push_back(row.meaning);
        r.points.push_back(std::move(cells));
    }
    r.signLines.assign(std::begin(kSignLines), std::end(kSignLines));
    return r;
}

std::string CommissioningRecordHtml(const CommissioningRecord& r) {
    std::ostringstream out;
    const auto grid = [](int width) {
        return "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" style=\"border-collapse: "
               "collapse; border-color: #888888;\" width=\"" +
               std::to_string(width) + "%\">";
    };
    out << "<html><body>\n<h2>" << HtmlEscaped(r.title) << "</h2>\n"
        << "<table cellspacing=\"0\" cellpadding=\"1\">\n";
    for (const auto& [caption, value] : r.identity)
        out << "<tr><td><b>" << HtmlEscaped(caption) << "</b></td><td width=\"12\"></td><td>"
            << HtmlEscaped(value) << "</td></tr>\n";
    out << "</table>\n<h3>" << kCaptionGeneralSettings << "</h3>\n" << grid(70) << "\n";
    for (const ReportRow& row : r.general)
        out << "<tr><td width=\"45%\">" << HtmlEscaped(row.setting) << "</td><td>"
            << HtmlEscaped(row.meaning) << "</td></tr>\n";
    out << "</table>\n<h3>" << kCaptionIndividualSettings << "</h3>\n"
        << grid(100) << "\n<thead><tr>";
    for (std::size_t i = 0; i < r.pointColumns.size(); ++i) {
        out << "<th bgcolor=\"#e8e8e8\" align=\"left\"";
        if (i < std::size(kPointColumnWidths))
            out << " width=\"" << kPointColumnWidths[i] << "%\"";
        out << ">" << HtmlEscaped(r.pointColumns[i]) << "</th>";
    }
    out << "</tr></thead>\n";
    for (const std::vector<std::string>& cells : r.points) {
        out << "<tr>";
        for (std::size_t i = 0; i < cells.size(); ++i)
            out << (i == 0 ? "<td align=\"right\">" : "<td>") << HtmlEscaped(cells[i]) << "</td>";
        out << "</tr>\n";
    }
    out << "</table>\n<p></p>\n<table cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">\n";
    for (const std::string& line : r.signLines)
        out << "<tr><td width=\"25%\" valign=\"bottom\">" << HtmlEscaped(line)
            << "</td><td style=\"border-bottom: 1px solid black;\" "
               "width=\"75%\">&nbsp;</td></tr>\n";
    out << "</table>\n</body></html>\n";
    return out.str();
}

std::string RecordPageFooter(int page, int pages) {
    return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

PaperSize PaperForTerritory(const std::string& territory) {
    return territory == "US" ? PaperSize::Letter : PaperSize::A4;
}

} // namespace pelmora
