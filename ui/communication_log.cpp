/*
 * Shows the link's exchange trace as a table of frames in a non-modal dialog, and exports it as
 * text or CSV. FrameRows turns each ExchangeRecord into a sent row and a received row.
 * CommunicationLogModel keeps those rows tagged with their exchange number and follows the trace:
 * it drops rows of exchanges the trace has let go of and appends rows for newer ones, applying the
 * failures-only filter and the clear mark. CommunicationLog subscribes to the trace only while
 * shown, and spaces its refreshes with an interval clock and an idle timer. Copy and save build
 * their text from the model's rows.
 */
#include "ui/communication_log.h"

#include "link/request_parts.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmora::ui {

namespace {

// Column indices in the order Fields lists a row's texts; data, FitColumns and the width settings
// depend on this match.
enum Column { kTime, kDirection, kBytes, kRequest, kTry, kVerdict };

QString HexBytes(const Bytes& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(3 * bytes.size()));
    for (const std::uint8_t b : bytes) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        // Each byte becomes two upper-case hex digits, separated by spaces: bytes 0x01, 0x0a give
        // "01 0A".
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString CsvField(const QString& text) {
    // Quotes only fields that hold a comma or a double quote, doubling each inner quote: a"b,c
    // becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList Fields(const LogFrameRow& row) {
    return {row.Time, row.Direction, row.Bytes, row.Request, row.Try, row.Verdict};
}

} // namespace

namespace {

// The link's verdicts in the reader's language; one with a number in it ("exception 02") or
// the port's own words stays as the link words it.
[[maybe_unused]] const char* const kVerdictWords[] = {
    QT_TRANSLATE_NOOP("CommunicationLog", "accepted"),
    QT_TRANSLATE_NOOP("CommunicationLog", "no answer"),
    QT_TRANSLATE_NOOP("CommunicationLog", "wrong CRC"),
    QT_TRANSLATE_NOOP("CommunicationLog", "late answer"),
};

// The texts of the link's description of a request, in the reader's language.
[[maybe_unused]] const char* const kRequestWords[] = {
    QT_TRANSLATE_NOOP("CommunicationLog", "%1 0x%2 (%3 registers)"),
    QT_TRANSLATE_NOOP("CommunicationLog", "read"),
    QT_TRANSLATE_NOOP("CommunicationLog", "write"),
    QT_TRANSLATE_NOOP("CommunicationLog", "function %1"),
};

// Translator handed to RequestWords, so the request description uses the texts listed in
// kRequestWords.
std::string LogRequestText(const char* english) {
    return QCoreApplication::translate("CommunicationLog", english).toStdString();
}

QString ShownVerdict(const ExchangeRecord& exchange) {
    // The four fixed verdicts go through translation; any other kind shows the exchange's own
    // Verdict text unchanged.
    switch (exchange.Result.Kind) {
    case VerdictKind::Accepted:
    case VerdictKind::NoAnswer:
    case VerdictKind::WrongCrc:
    case VerdictKind::Late:
        return QCoreApplication::translate("CommunicationLog",
                                           VerdictWords(exchange.Result).c_str());
    default:
        return QString::fromStdString(exchange.Verdict);
    }
}

} // namespace

QString RequestText(const ExchangeRecord& exchange) {
    const QString what =
        QString::fromStdString(RequestWords(DescribeRequest(exchange.Frame), &LogRequestText));
    // The request number alone when there is no description, otherwise "number: description".
    return what.isEmpty() ? QString::number(exchange.Request)
                          : QString::number(exchange.Request) + QStringLiteral(": ") + what;
}

std::vector<LogFrameRow> FrameRows(const ExchangeRecord& exchange) {
    std::vector<LogFrameRow> rows;
    // An exchange with no sent frame gives only a received row, with blank request and try;
    // otherwise a sent row comes first. Both rows are marked failed when the exchange was not
    // accepted.
    const bool late = exchange.Frame.empty();
    const QString request = late ? QString() : RequestText(exchange);
    const QString tryNo = late ? QString() : QString::number(exchange.Try);
    if (!late)
        rows.push_back({QString::number(exchange.SentAt),
                        QCoreApplication::translate("CommunicationLog", "sent"),
                        HexBytes(exchange.Frame), request, tryNo, QString(), !exchange.Accepted});
    // The received row's time is that of the first answer byte, or the end of the exchange when
    // FirstByteAt is negative.
    const std::int64_t at = exchange.FirstByteAt >= 0 ? exchange.FirstByteAt : exchange.EndedAt;
    rows.push_back(
        {QString::number(at), QCoreApplication::translate("CommunicationLog", "received"),
         HexBytes(exchange.Answer), request, tryNo, ShownVerdict(exchange), !exchange.Accepted});
    return rows;
}

QStringList LogColumnTitles() {
    return {QCoreApplication::translate("CommunicationLog", "Time (ms)"),
            QCoreApplication::translate("CommunicationLog", "Direction"),
            QCoreApplication::translate("CommunicationLog", "Bytes"),
            QCoreApplication::translate("CommunicationLog", "Request"),
            QCoreApplication::translate("CommunicationLog", "Try"),
            QCoreApplication::translate("CommunicationLog", "Verdict")};
}

QString LogTextLine(const LogFrameRow& row) {
    return Fields(row).join(QLatin1Char('\t'));
}

QString LogCsvLine(const LogFrameRow& row) {
    QStringList fields;
    for (const QString& f : Fields(row))
        fields << CsvField(f);
    return fields.join(QLatin1Char(','));
}

CommunicationLogModel::CommunicationLogModel(const TraceSink& trace, QObject* parent)
    : QAbstractTableModel(parent), trace_(trace) {}

int CommunicationLogModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CommunicationLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kLogColumns;
}

LogFrameRow CommunicationLogModel::Row(int row) const {
    // An out-of-range index gives an empty row rather than failing.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return {};
    return rows_[static_cast<std::size_t>(row)].row;
}

QVariant CommunicationLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size())
        return {};
    const LogFrameRow& row = rows_[static_cast<std::size_t>(index.row())].row;
    switch (role) {
    case Qt::DisplayRole:
        return Fields(row).value(index.column());
    case Qt::ToolTipRole:
        // Tooltips appear only on the Bytes and Verdict columns.
        return index.column() == kVerdict || index.column() == kBytes
                   ? Fields(row).value(index.column())
                   : QVariant();
    case Qt::BackgroundRole:
        return row.Failed ? QVariant(QColor(255, 224, 224)) : QVariant();
    case Qt::ForegroundRole:
        return row.Failed ? QVariant(QColor(160, 0, 0)) : QVariant();
    case Qt::DecorationRole:
        // Not by colour alone: a failed try carries the warning sign.
        if (row.Failed && index.column() == kDirection)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::AccessibleDescriptionRole:
        return row.Failed ? QCoreApplication::translate("CommunicationLog", "failed try")
                          : QVariant();
    default:
        return {};
    }
}

QVariant CommunicationLogModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    // Only horizontal display titles are supplied here; every other request falls back to the base
    // class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return LogColumnTitles().value(section);
}

void CommunicationLogModel::Append(const ExchangeRecord& exchange, std::vector<Shown>& out) const {
    // Skips exchanges at or before the clear mark and, in failures-only mode, accepted ones.
    if (exchange.Number <= clearedUpTo_ || (failuresOnly_ && exchange.Accepted))
        return;
    for (LogFrameRow& row : FrameRows(exchange))
        out.push_back({exchange.Number, std::move(row)});
}

void CommunicationLogModel::Refresh() {
    // Rows of exchanges the trace has let go of.
    const std::uint64_t first = trace_.Size() > 0 ? trace_.At(0).Number : shownUpTo_ + 1;
    const auto kept = std::find_if(rows_.begin(), rows_.end(),
                                   [first](const Shown& r) { return r.exchange >= first; });
    if (kept != rows_.begin()) {
        beginRemoveRows({}, 0, static_cast<int>(kept - rows_.begin()) - 1);
        rows_.erase(rows_.begin(), kept);
        endRemoveRows();
    }
    // The trace numbers its exchanges one after another: the new ones are its last.
    std::vector<Shown> added;
    // Relies on consecutive numbering: with the trace holding 10 to 14 and shownUpTo_ at 12, from
    // is 3 and exchanges 13 and 14 are read. When every shown exchange is gone, from is 0 and the
    // whole trace is new.
    const std::size_t from =
        shownUpTo_ >= first ? static_cast<std::size_t>(shownUpTo_ - first + 1) : 0;
    for (std::size_t i = from; i < trace_.Size(); ++i)
        Append(trace_.At(i), added);
    // shownUpTo_ also moves past filtered exchanges, so they are not looked at again until a
    // Rebuild.
    if (trace_.Size() > 0)
        shownUpTo_ = trace_.At(trace_.Size() - 1).Number;
    if (added.empty())
        return;
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    endInsertRows();
}

void CommunicationLogModel::Rebuild() {
    // A full reset, because a change of filter or clear mark can hide or bring back rows anywhere
    // in the table.
    beginResetModel();
    rows_.clear();
    std::vector<Shown> all;
    for (std::size_t i = 0; i < trace_.Size(); ++i)
        Append(trace_.At(i), all);
    rows_.assign(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()));
    // An empty trace leaves shownUpTo_ as it was, so later exchanges continue from the last one
    // seen.
    shownUpTo_ = trace_.Size() > 0 ? trace_.At(trace_.Size() - 1).Number : shownUpTo_;
    endResetModel();
}

void CommunicationLogModel::SetFailuresOnly(bool on) {
    if (on == failuresOnly_)
        return;
    failuresOnly_ = on;
    Rebuild();
}

void CommunicationLogModel::Clear() {
    // Hides every exchange the trace holds now without touching the trace; later exchanges still
    // appear. With an empty trace the mark stays where it was.
    if (trace_.Size() > 0)
        clearedUpTo_ = trace_.At(trace_.Size() - 1).Number;
    Rebuild();
}

std::size_t CommunicationLogModel::Exchanges() const {
    if (rows_.empty())
        return 0;
    // The span of exchange numbers from the first row to the last, so exchanges filtered out
    // between them count too: rows of exchanges 5 and 9 give 5.
    return static_cast<std::size_t>(rows_.back().exchange - rows_.front().exchange + 1);
}

CommunicationLog::CommunicationLog(TraceSink& trace, std::function<QString()> header,
                                   QWidget* parent)
    : QDialog(parent), trace_(trace), header_(std::move(header)) {
    setObjectName(QStringLiteral("CommunicationLog"));
    setWindowTitle(QCoreApplication::translate("CommunicationLog", "Communication Log"));
    // Non-modal, so the main window stays usable while the log follows the link.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(760, 420);

    LabelHeader = new QLabel(this);
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));
    LabelHeader->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Model = new CommunicationLogModel(trace_, this);
    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("TableFrames"));
    Table->setAccessibleName(QCoreApplication::translate("CommunicationLog", "Frames on the link"));
    Table->setAccessibleDescription(QCoreApplication::translate(
        "CommunicationLog",
        "One row per frame sent or received, with its request, try and verdict"));
    Table->setModel(Model);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 4 pixels, and word wrap is off, so each frame
    // stays on one line.
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 4);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setColumnWidth(kTime, 80);
    Table->setColumnWidth(kDirection, 90);
    Table->setColumnWidth(kBytes, 260);
    Table->setColumnWidth(kRequest, 200);
    Table->setColumnWidth(kTry, 40);
    // Runs after the model is set, because FitColumns measures the model's header titles. The
    // widths above are minimums that it may only widen.
    FitColumns();
    LabelHeader->setBuddy(Table);

    CheckFailuresOnly =
        new QCheckBox(QCoreApplication::translate("CommunicationLog", "&Failures only"), this);
    CheckFailuresOnly->setObjectName(QStringLiteral("CheckFailuresOnly"));
    CommandClear = new QPushButton(QCoreApplication::translate("CommunicationLog", "C&lear"), this);
    CommandClear->setObjectName(QStringLiteral("CommandClear"));
    CommandClear->setAccessibleName(
        QCoreApplication::translate("CommunicationLog", "Clear the log"));
    CommandCopy = new QPushButton(QCoreApplication::translate("CommunicationLog", "&Copy"), this);
    CommandCopy->setObjectName(QStringLiteral("CommandCopy"));
    CommandCopy->setAccessibleName(
        QCoreApplication::translate("CommunicationLog", "Copy the selected rows, or all"));
    CommandSave =
        new QPushButton(QCoreApplication::translate("CommunicationLog", "&Save..."), this);
    CommandSave->setObjectName(QStringLiteral("CommandSave"));
    CommandSave->setAccessibleName(
        QCoreApplication::translate("CommunicationLog", "Save the log as text or CSV"));
    CommandClose = new QPushButton(QCoreApplication::translate("CommunicationLog", "Cl&ose"), this);
    CommandClose->setObjectName(QStringLiteral("CommandClose"));
    for (QPushButton* b : {CommandClear, CommandCopy, CommandSave, CommandClose})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckFailuresOnly);
    buttons->addStretch(1);
    for (QPushButton* b : {CommandClear, CommandCopy, CommandSave, CommandClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelHeader);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);
    setTabOrder(Table, CheckFailuresOnly);
    setTabOrder(CheckFailuresOnly, CommandClear);
    setTabOrder(CommandClear, CommandCopy);
    setTabOrder(CommandCopy, CommandSave);
    setTabOrder(CommandSave, CommandClose);

    // A single-shot timer that refreshes once exchanges pause; each exchange reported inside the
    // refresh interval restarts it.
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setTimerType(Qt::CoarseTimer);
    connect(idle_, &QTimer::timeout, this, &CommunicationLog::Refresh);
    // Time since the last refresh, read by ExchangeReported to choose between a queued refresh now
    // and waiting for the idle timer.
    sinceRefresh_.start();
    connect(CheckFailuresOnly, &QCheckBox::toggled, this,
            [this](bool on) { Model->SetFailuresOnly(on); });
    // Clear and the filter act on the model only; the trace keeps its exchanges.
    connect(CommandClear, &QPushButton::clicked, this, [this] { Model->Clear(); });
    connect(CommandCopy, &QPushButton::clicked, this, &CommunicationLog::Copy);
    connect(CommandSave, &QPushButton::clicked, this, &CommunicationLog::Save);
    connect(CommandClose, &QPushButton::clicked, this, &QWidget::close);
}

CommunicationLog::~CommunicationLog() {
    // A dialog destroyed while shown still holds its subscription, whose callback captures this.
    trace_.Unsubscribe(listener_);
}

void CommunicationLog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Subscribes once per showing. The Refresh that follows catches up on everything the trace
    // gathered while the log was hidden, and updates the header.
    if (listener_ == 0)
        listener_ = trace_.Subscribe([this](const ExchangeRecord&) { ExchangeReported(); });
    Refresh();
}

void CommunicationLog::hideEvent(QHideEvent* event) {
    // Closed, the log takes no part in the exchanges at all.
    trace_.Unsubscribe(listener_);
    listener_ = 0;
    // Stops a pending idle refresh, which would otherwise run on the hidden window.
    idle_->stop();
    QDialog::hideEvent(event);
}

void CommunicationLog::ExchangeReported() {
    // Told as an exchange ends: a call queued now runs once the next request has gone out
    // and its wait begun (or at once when none follows).
    if (queued_)
        return;
    // While exchanges stream, a refresh runs at most once per kRefreshMs: past the interval one
    // call is queued, and queued_ blocks further calls until it runs.
    if (sinceRefresh_.elapsed() >= kRefreshMs) {
        queued_ = true;
        idle_->stop();
        QMetaObject::invokeMethod(
            this,
            [this] {
                FollowTrace();
                // Drawn now, while the request and its answer are on the line, rather than
                // whenever the window system asks, which may be as the answer ends.
                Table->viewport()->repaint();
            },
            Qt::QueuedConnection);
    } else {
        // Counted from the last exchange, so a read in progress is not drawn half-way.
        idle_->start(kIdleMs);
    }
}

void CommunicationLog::Refresh() {
    FollowTrace();
    // The header asks the port map, which lives on disk: not while exchanges go on.
    if (header_)
        LabelHeader->setText(header_());
}

void CommunicationLog::FollowTrace() {
    // Every path into a refresh resets the pacing: the queued flag, the idle timer and the
    // interval clock.
    queued_ = false;
    idle_->stop();
    sinceRefresh_.restart();
    QScrollBar* bar = Table->verticalScrollBar();
    // New rows are followed only when the view was already at the bottom, so a user who has
    // scrolled up stays in place.
    const bool atEnd = bar->value() >= bar->maximum();
    Model->Refresh();
    if (atEnd)
        Table->scrollToBottom();
}

QString CommunicationLog::Text(bool csv, bool selectedOnly) const {
    QStringList lines;
    // The first line holds the column titles, joined the same way as the rows.
    lines << (csv ? LogColumnTitles().join(QLatin1Char(',')) : LogColumnTitles().join('\t'));
    std::vector<int> rows;
    if (selectedOnly && Table->selectionModel())
        for (const QModelIndex& i : Table->selectionModel()->selectedRows())
            rows.push_back(i.row());
    // The selection comes in click order, and sorting puts it in table order. No selection, or
    // selectedOnly false, takes every row.
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        for (int r = 0; r < Model->rowCount(); ++r)
            rows.push_back(r);
    for (int r : rows)
        lines << (csv ? LogCsvLine(Model->Row(r)) : LogTextLine(Model->Row(r)));
    // Every line, the last included, ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CommunicationLog::Copy() {
    QApplication::clipboard()->setText(Text(false, true));
}

bool CommunicationLog::SaveTo(const QString& path) {
    // The format follows the extension: .csv in any letter case gives CSV, anything else gives
    // tab-separated text.
    const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    QFile f(path);
    const QByteArray text = (FileHeader(csv) + Text(csv, false)).toUtf8();
    // Fails when the file cannot be opened, when fewer bytes are written than the text holds, or
    // when the flush fails; each case shows the file's error text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() ||
        !f.flush()) {
        Warn(f.errorString(), QCoreApplication::translate("CommunicationLog", "Communication Log"));
        return false;
    }
    return true;
}

QString CommunicationLog::FileHeader(bool csv) const {
    // Without a header callback there are no header lines at all.
    if (!header_)
        return {};
    const QString port = header_();
    // The header is asked for anew here, so the visible label is updated too.
    LabelHeader->setText(port);
    // Current local time in ISO form, with the T replaced by a space.
    const QString date =
        tr("Date: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate).replace('T', ' '));
    if (csv)
        return CsvField(port) + QLatin1Char('\n') + CsvField(date) + QLatin1Char('\n');
    // The text form ends with a blank line before the column titles. CSV gives the port and the
    // date each as one field on its own line.
    return port + QLatin1Char('\n') + date + QStringLiteral("\n\n");
}

void CommunicationLog::FitColumns() {
    QHeaderView* header = Table->horizontalHeader();
    const QFontMetrics titles(header->font());
    const QFontMetrics cells(Table->font());
    // Room for the header's margins and a sort indicator, and the cells' margins.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                        style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 8;
    int total = 0;
    for (int c = 0; c < Model->columnCount(); ++c) {
        int needed = titles.horizontalAdvance(
                         Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                     padding;
        // The verdict column must also fit a sample verdict text measured in the cell font.
        if (c == kVerdict)
            needed = std::max(
                needed,
                cells.horizontalAdvance(QStringLiteral("answer for another request")) + padding);
        // Columns only widen, so the minimum widths set in the constructor hold.
        if (Table->columnWidth(c) < needed)
            Table->setColumnWidth(c, needed);
        total += Table->columnWidth(c);
    }
    // All columns plus the layout margins, the table frame and a vertical scroll bar; the dialog
    // widens to this width but never narrows.
    const int margins = 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin) +
                        2 * Table->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Table) + 4;
    if (width() < total + margins)
        resize(total + margins, height());
}

void CommunicationLog::Save() {
    FileDialogRequest request;
    request.title = QCoreApplication::translate("CommunicationLog", "Save Communication Log");
    request.filter =
        QCoreApplication::translate("CommunicationLog", "Text Files (*.txt);;CSV Files (*.csv)");
    // The default name and extension are for text. SaveTo picks CSV only from a chosen name ending
    // in .csv.
    request.defaultExt = QStringLiteral("txt");
    request.fileName = QStringLiteral("communication-log.txt");
    request.overwritePrompt = true;
    // A cancelled dialog returns no path, and nothing is written.
    if (const std::optional<QString> path = CurrentDialogs().SaveFileName(request))
        SaveTo(*path);
}

} // namespace pelmora::ui
