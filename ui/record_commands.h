// The File menu's commissioning record of the settings the window holds: "&Print Settings..."
// (a print preview, then the system's print dialog) and "&Export PDF...".
#pragma once

#include "report/commissioning_record.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace pelmora::ui {

struct Application;

inline constexpr const char* kPrintSettingsTitle = QT_TRANSLATE_NOOP("Messages", "Print Settings");
inline constexpr const char* kExportPdfTitle = QT_TRANSLATE_NOOP("Messages", "Export PDF");
inline constexpr const char* kPdfFilter =
    QT_TRANSLATE_NOOP("Messages", "PDF Documents (*.pdf);;All Files (*.*)");
inline constexpr const char* kPdfExt = "pdf";

// The record of the window's settings now: the panel as last read, the port, line settings
// and address of the preferences, the settings file they came from, the present date and time.
// Typed values are committed first, as a save does.
CommissioningRecord WindowRecord(Application& app);

void PrintSettings(Application& app);
// The file name "&Export PDF..." proposes: the settings file's name with ".pdf", or without one
// the panel's description and the date ("AN-12-2026-12-14.pdf").
QString ProposedPdfName(const QString& settingsFile, const QString& description, const QDate& date);
// True when the PDF was written; the status line then says where.
bool ExportPdf(Application& app);

} // namespace pelmora::ui
