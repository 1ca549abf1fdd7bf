// Tools > "Communication Log": a window beside the main window that lists the frames on the
// link as the engine reports its exchanges, one row per frame, the failed tries marked. It reads
// the engine's trace (which keeps the last exchanges whether the window is open or not) and
// costs nothing while it is closed.
#pragma once

#include "link/trace_sink.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace pelmora::ui {

// One row of the log: a frame sent or received, in the words the log shows.
struct LogFrameRow {
    QString Time;      // ms on the trace's clock
    QString Direction; // "sent" or "received"
    QString Bytes;     // hexadecimal, two digits a byte, separated by blanks
    QString Request;   // "12: read 0x1100 (5 registers)"
    QString Try;       // "1" to "6"; empty for bytes no request waited for
    QString Verdict;   // on the received frame: "accepted", "no answer", "wrong CRC", ...
    bool Failed = false;
};

// The rows of one exchange: the frame sent (when there was one) and what came back (also when
// nothing came).
std::vector<LogFrameRow> FrameRows(const ExchangeRecord& exchange);
// The request in words: its number, function, first register and quantity.
QString RequestText(const ExchangeRecord& exchange);

inline constexpr int kLogColumns = 6;
// The header line of the text and CSV forms, and the table's column titles.
QStringList LogColumnTitles();
// A row as a line of text (columns separated by tabs) or of CSV (quoted where needed).
QString LogTextLine(const LogFrameRow& row);
QString LogCsvLine(const LogFrameRow& row);

// The frames of the trace's exchanges, each formatted once, when it comes in.
class CommunicationLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CommunicationLogModel(const TraceSink& trace, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Brings the rows into line with the trace: drops those of exchanges it no longer keeps,
    // adds those of new ones.
    void Refresh();
    // Shows only failed tries (and bytes no request waited for).
    void SetFailuresOnly(bool on);
    bool FailuresOnly() const { return failuresOnly_; }
    // Hides every exchange reported so far.
    void Clear();
    // The row as shown.
    LogFrameRow Row(int row) const;
    // The exchanges the rows come from (between their first and last exchange).
    std::size_t Exchanges() const;

private:
    struct Shown {
        std::uint64_t exchange;
        LogFrameRow row;
    };
    void Append(const ExchangeRecord& exchange, std::vector<Shown>& out) const;
    void Rebuild();

    const TraceSink& trace_;
    std::deque<Shown> rows_;
    std::uint64_t shownUpTo_ = 0; // the last exchange looked at
    std::uint64_t clearedUpTo_ = 0;
    bool failuresOnly_ = false;
};

class CommunicationLog : public QDialog {
    Q_OBJECT
public:
    // header: the port, its device, the line settings and the slave address, asked for anew
    // whenever the log is brought up to date.
    CommunicationLog(TraceSink& trace, std::function<QString()> header, QWidget* parent = nullptr);
    ~CommunicationLog() override;

    // Brings the rows and the header up to date now, rather than on the next turn of the timer.
    void Refresh();
    // The rows shown, as text lines or CSV lines under their header.
    QString Text(bool csv, bool selectedOnly) const;
    // Writes the rows to a file: CSV when its name ends in ".csv", text otherwise. False, with
    // a warning, when it cannot be written.
    bool SaveTo(const QString& path);

    CommunicationLogModel* Model = nullptr;
    QLabel* LabelHeader = nullptr;
    QTableView* Table = nullptr;
    QCheckBox* CheckFailuresOnly = nullptr;
    QPushButton* CommandClear = nullptr;
    QPushButton* CommandCopy = nullptr;
    QPushButton* CommandSave = nullptr;
    QPushButton* CommandClose = nullptr;

    // While exchanges go on the rows follow the trace once a second, each time just after a
    // request went out, while the line carries it and its answer; drawing the table takes some
    // milliseconds, which a fast line's answer may not leave. Without further exchanges they
    // follow after kIdleMs. The trace itself takes every exchange at once.
    static constexpr int kRefreshMs = 1000;
    static constexpr int kIdleMs = 250;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Copy();
    void Save();
    void ExchangeReported();
    void FollowTrace();
    // Every column at least as wide as its title and the verdict column as wide as the longest
    // verdict, in the font in use; the window wide enough to show them all.
    void FitColumns();
    // What a saved file starts with: the header the window shows and the date.
    QString FileHeader(bool csv) const;

    TraceSink& trace_;
    std::function<QString()> header_;
    QTimer* idle_ = nullptr;
    QElapsedTimer sinceRefresh_;
    bool queued_ = false;
    int listener_ = 0;
};

} // namespace pelmora::ui
