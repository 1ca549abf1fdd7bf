// The commissioning record on pages: laid out by a Qt text document, painted on any paged
// device (a printer, a PDF writer) with "Page n of m" at the foot of every page. Qt Gui; the
// window's print and PDF commands and pelmora-cli share it.
#pragma once

#include "report/commissioning_record.h"

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>

class QPagedPaintDevice;

namespace pelmora {

// The paper of the locale in use (the system's, unless the program set another): Letter in
// the United States, A4 elsewhere.
QPageSize RecordPageSize();

// The record's page: the locale's paper, upright, with the record's margins. The printer of the
// window's print command and the PDF writer both take it.
QPageLayout RecordPageLayout();

// Paints the record on the device, a page after another; the number of pages.
int PaintRecord(const CommissioningRecord& record, QPagedPaintDevice& device);

// The record as a PDF document on the locale's paper; `pages` takes the number of pages.
QByteArray RecordPdf(const CommissioningRecord& record, int* pages = nullptr);

} // namespace pelmora
