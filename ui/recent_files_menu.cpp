/*
 * Builds the File menu's recent-file captions and shows the list in the window's MRecentFile
 * actions, one action per place, with the separator following whether the list has entries.
 */
#include "ui/recent_files_menu.h"

#include "ui/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace pelmora::ui {

namespace {

// A longer path keeps its first 20 and its last 37 characters around "...", so the shortened
// caption text is exactly 60 characters.
constexpr qsizetype kLongestShownPath = 60;
constexpr qsizetype kShownStart = 20;

} // namespace

QString RecentFileCaption(int place, const QString& path) {
    QString shown = QDir::toNativeSeparators(path);
    if (shown.size() > kLongestShownPath)
        shown = shown.left(kShownStart) + QStringLiteral("...") +
                shown.right(kLongestShownPath - kShownStart - 3);
    // Done after shortening so a doubled ampersand is never split by the cut; the menu then shows
    // a literal '&' instead of a mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // place counts from 0, so place 0 gets the mnemonic &1.
    return QStringLiteral("&%1 %2").arg(place + 1).arg(shown);
}

void ShowRecentFiles(MainWindow& form, const std::vector<std::string>& files) {
    // Entries beyond the number of actions are not shown; unused actions are cleared as well as
    // hidden.
    for (std::size_t i = 0; i < form.MRecentFile.size(); ++i) {
        QAction* item = form.MRecentFile[i];
        const bool used = i < files.size();
        const QString path =
            used ? QFile::decodeName(QByteArray::fromStdString(files[i])) : QString();
        item->setText(used ? RecentFileCaption(static_cast<int>(i), path) : QString());
        item->setToolTip(path);
        item->setStatusTip(path);
        item->setVisible(used);
    }
    form.separatorRecent->setVisible(!files.empty());
}

} // namespace pelmora::ui
