// Pieces the two editing panels share: their fonts, and the behaviour of a numeric delay box
// (typed-character filter, the text-changed cap, select-all on focus and click, commit on
// leaving the box).
#pragma once

#include "ui/toolkit.h"

#include <QComboBox>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <type_traits>

class QLineEdit;
class QWidget;

namespace pelmora::ui {

// Style of the window's frames: the caption on the top edge of the border.
QString FrameStyleSheet();

// Widens every left-aligned caption inside frame (labels, option buttons, check boxes) whose
// text needs more room than its layout width with the font in use; left and top stay. These
// controls are transparent, so the extra width shows only where there is text.
void FitCaptions(QWidget* frame);

// The leading decimal number of a text, 0 when it does not start with a digit. Saturates
// instead of overflowing, so an absurdly long pasted number still reads as "very large".
int NumberAtStart(const QString& text);

// The text-changed rule: a value above maxValue becomes maxValue with all of it selected (so
// the next digit replaces it); then the text "0" becomes empty.
void ApplyDelayTextRule(QLineEdit* box, int maxValue);

// Puts text into a delay box as a show operation does (the text-changed rule runs) and
// remembers what the box then shows. A commit changes the model only when the box's text has
// changed since, so a box the user merely visits keeps a value it cannot show, such as a delay
// of 0 or an odd input delay code.
void ShowDelayText(QLineEdit* box, const QString& text);
// Whether the box's text differs from what ShowDelayText (or the last commit) left in it.
bool DelayTextEdited(const QLineEdit* box);
// Records the box's present text as the one its value stands for (after a commit).
void KeepDelayText(QLineEdit* box);

// Gives box the delay-box behaviour. commit runs whenever the keyboard focus moves from the box
// to another control of the program (not when another program or a popup menu takes it).
void MakeDelayBox(QLineEdit* box, int maxValue, std::function<void()> commit);

// Takes the keyboard focus from a control inside frame (committing a delay box as leaving it
// does), so that deleting the frame afterwards raises no focus event in a half-deleted box.
void ReleaseFocus(QWidget* frame);

// Object name of element index of a control array, e.g. "CommandWindow(4)".
QString ArrayName(const char* name, int index);

inline constexpr double kBodyPoints = 8.25;    // ordinary controls, inner frame captions
inline constexpr double kCaptionPoints = 12.0; // captions of the window's two outer frames

// A drop-down list of a setting. QComboBox makes its drop-down list as soon as the box is given
// a font, which takes a sixth of the window's build; this box makes it when first opened and
// gives it the box's font then, as QComboBox does when the font changes. Its class name to styles
// and assistive tools is QComboBox's.
class SettingList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The font of a box that is not shown yet, given without making the list.
    void SetFirstFont(const QFont& font);
    void showPopup() override;
};

// A control with its object name and the ordinary font, placed in the window coordinate unit.
template <class W>
W* NewControl(QWidget* parent, const QString& name, int left, int top, int width, int height,
              bool bold = false) {
    auto* w = new W(parent);
    w->setObjectName(name);
    if constexpr (std::is_base_of_v<SettingList, W>)
        w->SetFirstFont(ControlFont(kBodyPoints, bold));
    else
        w->setFont(ControlFont(kBodyPoints, bold));
    PlaceTwips(w, left, top, width, height);
    return w;
}

} // namespace pelmora::ui
