// The File menu's list of the settings files loaded or saved last.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace pelmora::ui {

class MainWindow;

// "&1 /home/site/panel7.dat": the place as its mnemonic, an ampersand of the path doubled, and
// a path of more than 60 characters cut in the middle.
QString RecentFileCaption(int place, const QString& path);

// Shows the list's entries (stored file names) in MRecentFile, hiding the places without one
// and the separator above them when the list is empty.
void ShowRecentFiles(MainWindow& form, const std::vector<std::string>& files);

} // namespace pelmora::ui
