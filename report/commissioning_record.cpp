/*
 * Builds the commissioning record from a settings file's values and a description of their source,
 * writes it as HTML for a Qt text document, and supplies the page footer text and the paper
 * choice. MakeCommissioningRecord takes the panel description and firmware out of the device
 * information and moves the window-count row from the general rows into the identity block. It
 * then gives one row of meanings per live point. CommissioningRecordHtml writes the identity, the
 * general settings, the point table and the signature lines in that order, escaping every text.
 */
#include "report/commissioning_record.h"

#include "model/setting_texts.h"

#include <sstream>

namespace pelmora {

namespace {

// Captions set beside the blank signature lines, in the order they are printed.
constexpr const char* kSignLines[] = {PELMORA_TRANSLATE_NOOP("Record", "Commissioned by"),
                                      PELMORA_TRANSLATE_NOOP("Record", "Date"),
                                      PELMORA_TRANSLATE_NOOP("Record", "Signature")};
constexpr const char* kPanelDescription = PELMORA_TRANSLATE_NOOP("Record", "Panel Description");
constexpr const char* kFirmwareVersion = PELMORA_TRANSLATE_NOOP("Record", "Firmware Version");
constexpr const char* kSlaveAddress = PELMORA_TRANSLATE_NOOP("Record", "Slave Address");
constexpr const char* kPort = PELMORA_TRANSLATE_NOOP("Record", "Port");
constexpr const char* kLineSettings = PELMORA_TRANSLATE_NOOP("Record", "Line Settings");
constexpr const char* kSettingsFile = PELMORA_TRANSLATE_NOOP("Record", "Settings File");
constexpr const char* kDateAndTime = PELMORA_TRANSLATE_NOOP("Record", "Date and Time");
// %1 is the page and %2 the count; a translation may put them in either order, and
// RecordPageFooter handles both.
constexpr const char* kPageNOfM = PELMORA_TRANSLATE_NOOP("Record", "Page %1 of %2");
// The point table's column heads: the settings' captions in English, words that fit the narrow
// columns in a translation.
constexpr const char* kPointColumns[] = {PELMORA_TRANSLATE_NOOP("Record", "Alarm Point"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Input Contact Type"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Alarm Sequence"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Internal Buzzer Type"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Auxiliary output 1"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Auxiliary output 2"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Auxiliary output 3"),
                                         PELMORA_TRANSLATE_NOOP("Record", "Input Delay")};

// Looks the English text up under the record's context, giving it in the reader's language.
std::string Words(const char* english) {
    return ReaderWord(kRecordContext, english);
}
// Widths of the point table's columns in percent: number, contact type, sequence, buzzer type,
// the three auxiliary outputs, input delay. Sized so that the longest meanings keep to a line.
constexpr int kPointColumnWidths[] = {6, 13, 16, 19, 10, 10, 10, 16};

// The text after the first ": " of a line, without trailing blanks.
std::string AfterCaption(const std::string& line) {
    // A line with no ": " is kept whole; "Caption: text \n" gives "text".
    const std::size_t colon = line.find(": ");
    std::string text = colon == std::string::npos ? line : line.substr(colon + 2);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// An empty text stands for unknown and is replaced by the given words, such as "not read from a
// panel".
std::string KnownOr(const std::string& text, const char* otherwise) {
    return text.empty() ? Words(otherwise) : text;
}

} // namespace

std::pair<std::string, std::string> PanelDescriptionAndFirmware(const std::string& deviceInfo) {
    std::vector<std::string> lines;
    std::istringstream in(deviceInfo);
    // The device information is split on CR only.
    for (std::string line; std::getline(in, line, '\r');)
        lines.push_back(line);
    // With fewer than two lines, both texts come back empty, and the record then shows them as not
    // read from a panel.
    if (lines.size() < 2)
        return {};
    return {AfterCaption(lines[0]), AfterCaption(lines[1])};
}

CommissioningRecord MakeCommissioningRecord(const SettingsFileValues& v, const RecordSource& s) {
    CommissioningRecord r;
    r.title = Words(kRecordTitle);
    const auto [description, firmware] = PanelDescriptionAndFirmware(s.deviceInfo);
    std::vector<ReportRow> general = GeneralRows(v, Wording::Reader);
    // The window count belongs to the panel's identity rather than to its settings.
    const ReportRow windows = general.front();
    general.erase(general.begin());

    r.identity.emplace_back(Words(kPanelDescription), KnownOr(description, kNotReadFromPanel));
    r.identity.emplace_back(Words(kFirmwareVersion), KnownOr(firmware, kNotReadFromPanel));
    r.identity.emplace_back(windows.setting, windows.meaning);
    // Each optional identity row is left out when its source is unknown, so the block has the
    // three fixed rows and up to five more.
    if (s.slave)
        r.identity.emplace_back(Words(kSlaveAddress), std::to_string(*s.slave));
    if (!s.port.empty())
        r.identity.emplace_back(Words(kPort), s.port);
    if (!s.lineSettings.empty())
        r.identity.emplace_back(Words(kLineSettings), s.lineSettings);
    if (!s.fileName.empty())
        r.identity.emplace_back(Words(kSettingsFile), s.fileName);
    if (!s.dateTime.empty())
        r.identity.emplace_back(Words(kDateAndTime), s.dateTime);
    r.general = std::move(general);

    for (const char* column : kPointColumns)
        r.pointColumns.push_back(Words(column));
    // After the point number, the cells follow the order of PointRows; the heads in kPointColumns
    // are laid out for number, contact type, sequence, buzzer type, three outputs and delay.
    for (int point = 1; point <= ReportPointCount(v); ++point) {
        std::vector<std::string> cells{std::to_string(point)};
        for (const ReportRow& row : PointRows(v, point, Wording::Reader))
            cells.push_back(row.meaning);
        r.points.push_back(std::move(cells));
    }
    for (const char* line : kSignLines)
        r.signLines.push_back(Words(line));
    return r;
}

std::string CommissioningRecordHtml(const CommissioningRecord& r) {
    std::ostringstream out;
    // A bordered table of the given width in percent; border-collapse makes neighbouring cells
    // share one grey line.
    const auto grid = [](int width) {
        return "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" style=\"border-collapse: "
               "collapse; border-color: #888888;\" width=\"" +
               std::to_string(width) + "%\">";
    };
    out << "<html><body>\n<h2>" << HtmlEscaped(r.title) << "</h2>\n"
        << "<table cellspacing=\"0\" cellpadding=\"1\">\n";
    // Identity rows form a borderless table: caption in bold, a 12-pixel spacer column, then the
    // value.
    for (const auto& [caption, value] : r.identity)
        out << "<tr><td><b>" << HtmlEscaped(caption) << "</b></td><td width=\"12\"></td><td>"
            << HtmlEscaped(value) << "</td></tr>\n";
    // The section headings use the Settings context, so they read as the window's own captions.
    out << "</table>\n<h3>" << HtmlEscaped(ReaderWord(kSettingsContext, kCaptionGeneralSettings))
        << "</h3>\n"
        << grid(70) << "\n";
    for (const ReportRow& row : r.general)
        out << "<tr><td width=\"45%\">" << HtmlEscaped(row.setting) << "</td><td>"
            << HtmlEscaped(row.meaning) << "</td></tr>\n";
    out << "</table>\n<h3>" << HtmlEscaped(ReaderWord(kSettingsContext, kCaptionIndividualSettings))
        << "</h3>\n"
        << grid(100) << "\n<thead><tr>";
    for (std::size_t i = 0; i < r.pointColumns.size(); ++i) {
        out << "<th bgcolor=\"#e8e8e8\" align=\"left\"";
        // Only the first eight heads get a width; any further column takes what the layout leaves.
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
    // Each signature line is a caption cell aligned to the bottom beside a cell with only a bottom
    // border. The non-breaking space keeps that cell from being empty, so its line is drawn.
    out << "</table>\n<p></p>\n<table cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">\n";
    for (const std::string& line : r.signLines)
        out << "<tr><td width=\"25%\" valign=\"bottom\">" << HtmlEscaped(line)
            << "</td><td style=\"border-bottom: 1px solid black;\" "
               "width=\"75%\">&nbsp;</td></tr>\n";
    out << "</table>\n</body></html>\n";
    return out.str();
}

std::string RecordPageFooter(int page, int pages) {
    // "Page %1 of %2" for page 1 of 2 has %1 at 5 and %2 at 11. %2 is replaced first and %1
    // second, giving "Page 1 of 2".
    std::string text = Words(kPageNOfM);
    std::pair<std::size_t, std::string> markers[] = {{text.find("%1"), std::to_string(page)},
                                                     {text.find("%2"), std::to_string(pages)}};
    // The later marker first, so that the earlier one's replacement does not move it.
    if (markers[0].first < markers[1].first)
        std::swap(markers[0], markers[1]);
    // A marker missing from a translation is at npos, which sorts before the other after the swap
    // and is skipped here.
    for (const auto& [at, number] : markers)
        if (at != std::string::npos)
            text.replace(at, 2, number);
    return text;
}

// The code is compared exactly, so any other text, empty included, gives A4.
PaperSize PaperForTerritory(const std::string& territory) {
    return territory == "US" ? PaperSize::Letter : PaperSize::A4;
}

} // namespace pelmora
