// What the program asks of the window toolkit: positions in the window coordinate unit
// (1/1440 inch), message boxes and file dialogs behind one small interface,
// the screen size and the system colours.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QObject;
class QWidget;

namespace pelmora::ui {

inline constexpr const char* kAppTitle = "Pelmora 1.1";

// 1/1440 inch to device-independent pixels: 15 to a pixel at 96 dpi, scaled with the
// screen's logical dpi so that windows keep their proportions.
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
// Places a widget at left, top, width x height given in the window coordinate unit.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);

enum class MsgIcon { None, Exclamation, Question };
// Yes/No has No as the default button; Save/Discard/Cancel has Save as the default and Cancel
// for Escape.
enum class MsgButtons { Ok, YesNo, SaveDiscardCancel };
enum class MsgResult { Ok, Yes, No, Save, Discard, Cancel };

struct FileDialogRequest {
    QString title;
    QString filter;     // "Settings Files (*.dat)" and the like
    QString defaultExt; // without the dot
    QString fileName;   // proposed file name, may be empty
    bool overwritePrompt = false;
    bool mustExist = false;
};

// A file dialog filter in Qt's form: description and pattern pairs separated by '|' become
// "Description (*.ext);;All Files (*.*)"; a filter already in Qt's form is returned as it is.
QString QtFileFilter(const QString& filter);

// Modal boxes and dialogs go through here, so that tests can answer them from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Lines in text are separated by a single carriage return; an empty title means kAppTitle.
    virtual MsgResult MessageBox(const QString& text, const QString& title, MsgIcon icon,
                                 MsgButtons buttons) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> SaveFileName(const FileDialogRequest& request) = 0;
};

// The dialogs in use: Qt's own unless a test installed its double.
Dialogs& CurrentDialogs();
void InstallDialogs(Dialogs* dialogs); // nullptr restores Qt's own

// Shows a top-level window and returns once the window system has put it on the screen and it
// has been painted, so that whatever comes next (a box, a long read) appears over a whole
// window; at most `kOnScreenWaitMs` when the window system never says so (a window started
// minimised). Input and socket events wait for the next event loop meanwhile.
inline constexpr int kOnScreenWaitMs = 250;
void ShowOnScreen(QWidget& window);

// Shorthand for the common warning: exclamation icon, OK button.
void Warn(const QString& text, const QString& title = QString());

// Widens a text box to the right, where it must, so that `widest` shows whole in the font in
// use (a larger font, a larger scale factor); left, top and height stay.
void FitLineEdit(QLineEdit* box, const QString& widest);

// Screen size in the window coordinate unit.
int ScreenWidthTwips();
int ScreenHeightTwips();

QColor WindowTextColor();
// The main window's text colour: black on a light window background, as the window has always
// drawn it; the palette's own text colour on a dark one (a dark or high-contrast theme), so that
// no text is drawn black on black.
QColor FormTextColor(const QPalette& palette);
QColor ButtonShadowColor();

// The window's control font, "MS Sans Serif" at the given point size; where that family is
// missing a sans serif of similar width stands in for it (Arial, Liberation Sans, Nimbus Sans).
QFont ControlFont(double points, bool bold);

// Makes the program's pictures (window icon, logo) reachable under ":/pelmora/"; a static
// library's resources are registered only when someone asks for them.
void UsePictures();

} // namespace pelmora::ui
