/*
 * Makes the main window usable with a screen reader and the keyboard. Buddies and Name set label
 * buddies, mnemonics, accessible names and descriptions. Three QAccessibleWidget subclasses stand
 * in for Qt's own interfaces on the point grid buttons, the status line and the setting lists:
 * UseOwnInterface tags a widget with a dynamic property and drops any interface already cached,
 * and the WindowInterfaces factory then builds the matching class. MakeAccessible runs these steps
 * and chains the Tab order. GridKeys and MarkSelectedPoint then keep one Tab stop in the point
 * grid and expose the chosen point as selected.
 */
#include "ui/accessibility.h"

#include "ui/main_window.h"
#include "ui/point_panel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace pelmora::ui {

namespace {

// The translation context of the texts below.
class Accessibility {
    // Gives the class a static tr() whose context is "Accessibility", so its texts are looked up
    // under that context in the catalogue even though the class is not a QObject.
    Q_DECLARE_TR_FUNCTIONS(Accessibility)
public:
    // Buddies must run before Name: Name copies the names that Buddy gave the delay boxes into
    // their descriptions before it replaces them.
    static void Name(MainWindow& form);
    static void Buddies(MainWindow& form);
};

// Marks a point grid button; its value says whether it is the chosen point.
constexpr const char* kPointButtonProperty = "pelmoraPointButton";

// A button of the point grid: a button that can be the selected one.
class PointButtonInterface : public QAccessibleWidget {
public:
    explicit PointButtonInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    // The selected flag is read from the widget property each time it is asked for.
    // MarkSelectedPoint keeps that property in step and tells screen readers when it changes.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = widget()->property(kPointButtonProperty).toBool();
        return s;
    }
    // Press is the only action. doAction clicks only an enabled button, and no key binding is
    // reported for it.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<QAbstractButton*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The status line: a status bar whose name is its text and whose description says why a
// command failed.
class StatusLineInterface : public QAccessibleWidget {
public:
    explicit StatusLineInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}

    // Only a QLabel may carry kStatusLineProperty, because the cast is unchecked. Every other kind
    // of text, the description among them, comes from QAccessibleWidget.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Set to true by Name on the window's status line.
constexpr const char* kStatusLineProperty = "pelmoraStatusLine";

// A drop-down list of a setting: named by its setting (the label beside it), its value the
// entry shown. Qt's own list names itself by its entry on Linux, so that four lists of the
// window would all sound like their values.
class SettingListInterface : public QAccessibleWidget {
public:
    explicit SettingListInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

    // The value is always the entry shown. The name is the accessible name that Buddy set, falling
    // back to the entry only when none is set.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return List()->currentText();
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (t == QAccessible::Name)
            return List()->currentText();
        return QAccessibleWidget::text(t);
    }
    // The entries: the list's popup view, as Qt's own list has it.
    int childCount() const override { return 1; }
    // Index 0 is the popup view's own interface, and any other index has no child. indexOfChild
    // below matches only that view.
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == List()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both actions open the popup, and only while the list is enabled.
    void doAction(const QString& name) override {
        if ((name == showMenuAction() || name == pressAction()) && List()->isEnabled())
            List()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

// The factory also checks that the tagged object really is a QComboBox before it treats it as a
// setting list.
constexpr const char* kSettingListProperty = "pelmoraSettingList";

// Qt calls this for each object that needs an interface. It goes by the tags only and ignores the
// class name; returning null lets Qt build its default interface.
QAccessibleInterface* WindowInterfaces(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kPointButtonProperty).isValid())
        return new PointButtonInterface(widget);
    if (object->property(kStatusLineProperty).isValid())
        return new StatusLineInterface(widget);
    if (object->property(kSettingListProperty).isValid() && qobject_cast<QComboBox*>(object))
        return new SettingListInterface(widget);
    return nullptr;
}

// Gives object the interface the factory above makes for it, also when a toolkit interface was
// made for it already (a button's caption announces itself as it is set).
void UseOwnInterface(QObject* object, const char* property, const QVariant& value) {
    // A function-local static, so the factory is installed once, the first time any control is
    // tagged.
    static const bool installed = [] {
        QAccessible::installFactory(&WindowInterfaces);
        return true;
    }();
    (void)installed;
    // The tag must be set before the query, so that when nothing is cached yet the query goes
    // through the factory and yields our class.
    object->setProperty(property, value);
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    // Qt caches one interface per object. If the cached one is Qt's own, deleting it drops it from
    // the cache, and the next query rebuilds it through the factory.
    if (made && !dynamic_cast<PointButtonInterface*>(made) &&
        !dynamic_cast<StatusLineInterface*>(made) && !dynamic_cast<SettingListInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// The grid's one Tab stop is button `stop`; the others take the focus on a click only.
void SetGridTabStop(const std::array<QWidget*, kMaxWindows>& buttons, int stop) {
    // Null entries are skipped. A stop outside 0..kMaxWindows-1, such as -1 when no point is
    // chosen, leaves every button at ClickFocus, so Tab skips the whole grid.
    for (int i = 0; i < kMaxWindows; ++i) {
        if (buttons[static_cast<std::size_t>(i)])
            buttons[static_cast<std::size_t>(i)]->setFocusPolicy(i == stop ? Qt::StrongFocus
                                                                           : Qt::ClickFocus);
    }
}

// Only the four arrow keys map to a step. Any other key gives nullopt, and the filter lets it
// pass.
std::optional<GridStep> StepOf(int key) {
    switch (key) {
    case Qt::Key_Up:
        return GridStep::Up;
    case Qt::Key_Down:
        return GridStep::Down;
    case Qt::Key_Left:
        return GridStep::Left;
    case Qt::Key_Right:
        return GridStep::Right;
    default:
        return std::nullopt;
    }
}

// One filter shared by every grid button, turning arrow keys into moves between buttons as the
// grid is drawn.
class GridKeys : public QObject {
public:
    GridKeys(PointPanel& panel, QObject* parent) : QObject(parent), panel_(panel) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<GridStep> step = StepOf(key->key());
        // Arrows with Shift, Ctrl or Alt pass through. The keypad modifier is masked out, so the
        // number pad's arrows work as well.
        if (!step || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // from is the index of the button that got the key, or -1 if it is not a grid button.
        // shown is one past the highest button that is not hidden: with buttons 0 to 7 shown and
        // the rest hidden, shown is 8.
        int from = -1;
        int shown = 0;
        for (int i = 0; i < kPanelButtons; ++i) {
            if (panel_.CommandWindow[i] == watched)
                from = i;
            if (!panel_.CommandWindow[i]->isHidden())
                shown = i + 1;
        }
        // When there is no neighbour (a negative result) or the neighbour is disabled, the focus
        // stays put. The key is still consumed, so the button's own arrow handling never runs.
        const int to = from < 0 ? -1 : GridNeighbour(shown, from, *step);
        if (to >= 0 && panel_.CommandWindow[to]->isEnabled()) {
            // The remaining entries of the kMaxWindows array stay null, and SetGridTabStop skips
            // them.
            std::array<QWidget*, kMaxWindows> buttons{};
            std::copy(panel_.CommandWindow.begin(), panel_.CommandWindow.end(), buttons.begin());
            SetGridTabStop(buttons, to);
            panel_.CommandWindow[to]->setFocus(Qt::OtherFocusReason);
        }
        return true; // at the grid's edge the focus stays where it is
    }

private:
    PointPanel& panel_;
};

// Names each direct child button as "group: caption" with the mnemonics taken out, so a screen
// reader hears which group an option belongs to.
void NameOptions(QGroupBox* frame) {
    const QString group = WithoutMnemonic(frame->title());
    for (QAbstractButton* option :
         frame->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        option->setAccessibleName(
            Accessibility::tr("%1: %2", "an option button: its group, its caption")
                .arg(group, WithoutMnemonic(option->text())));
}

// The label keeps its mnemonic, and setBuddy makes Alt+letter move the focus to the field. The
// field's accessible name is the caption without '&': "&Delay (1-255)" gives "Delay (1-255)".
void Buddy(QLabel* label, const QString& caption, QWidget* field) {
    label->setText(caption);
    label->setBuddy(field);
    // Lists are tagged before they are named, so their interface takes its name from that
    // accessible name rather than from the entry shown.
    if (qobject_cast<QComboBox*>(field))
        UseOwnInterface(field, kSettingListProperty, true);
    field->setAccessibleName(WithoutMnemonic(caption));
}

void Accessibility::Buddies(MainWindow& form) {
    GeneralPanel& g = form.General;
    PointEditor& e = form.Editor;
    // The field labels with their Alt+letter mnemonics; the three delay labels of the general
    // settings read alike, so each takes a letter of its own.
    Buddy(g.Label[4], tr("&Delay (1-255)"), g.TextAlarmSilence);
    Buddy(g.Label[7], tr("D&elay (1-255)"), g.TextAcknowledge);
    Buddy(g.Label[6], tr("De&lay (1-255)"), g.TextRingbackSilence);
    Buddy(g.Label[0], tr("Auxiliary Output &1"), g.ComboAuxFunction[0]);
    Buddy(g.Label[9], tr("Auxiliary Output &2"), g.ComboAuxFunction[1]);
    Buddy(g.Label[10], tr("Auxiliary Output &3"), g.ComboAuxFunction[2]);
    Buddy(e.Label[12], tr("&Input Delay (3-600)"), e.TextInputDelay);
    Buddy(e.Label[3], tr("Alarm &Sequence"), e.ComboSequence);
    Buddy(e.Label[11], tr("Internal &Buzzer Type"), e.ComboBuzzer);
    form.MPortMap->setText(tr("Port &Map..."));
}

void Accessibility::Name(MainWindow& form) {
    GeneralPanel& g = form.General;
    PointEditor& e = form.Editor;
    for (int i : {0, 1, 2, 3, 7, 8})
        NameOptions(g.Frame[static_cast<std::size_t>(i)]);
    NameOptions(e.Frame[5]);

    // A delay box says its setting and its unit; the label beside it gives the range.
    const std::pair<QLineEdit*, int> delays[] = {
        {g.TextAlarmSilence, 1}, {g.TextAcknowledge, 3}, {g.TextRingbackSilence, 2}};
    for (const auto& [box, frame] : delays) {
        box->setAccessibleDescription(box->accessibleName());
        box->setAccessibleName(tr("%1 delay, seconds", "a delay box: its setting")
                                   .arg(WithoutMnemonic(g.Frame[frame]->title())));
    }
    e.TextInputDelay->setAccessibleDescription(e.TextInputDelay->accessibleName());
    e.TextInputDelay->setAccessibleName(tr("Input delay, milliseconds"));

    e.LabelWinNo->setAccessibleDescription(tr("The alarm point being edited"));
    e.CommandScrollWindow[0]->setAccessibleName(tr("Previous alarm point"));
    e.CommandScrollWindow[1]->setAccessibleName(tr("Next alarm point"));

    // Each grid button is tagged false (not chosen) here; MarkSelectedPoint later changes only
    // tagged buttons. The names are 1-based: index 0 is "Alarm point 1".
    for (int i = 0; i < kPanelButtons; ++i) {
        QPushButton* button = form.Points.CommandWindow[i];
        UseOwnInterface(button, kPointButtonProperty, false);
        button->setAccessibleName(tr("Alarm point %1").arg(i + 1));
    }
    form.Points.Image1->setAccessibleName(tr("Logo"));
    form.Points.Image1->setAccessibleDescription(
        tr("The annunciator's front panel: one button per alarm point, in rows of four with the "
           "highest numbers on top, points 1 to 4 at the bottom left beside the logo"));

    UseOwnInterface(form.Status, kStatusLineProperty, true);
}

} // namespace

// Traces: "&&x" gives "&x", because the first '&' skips to the second, which is kept. A lone '&'
// at the end is kept as it is, since no character follows it.
QString WithoutMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" keeps one '&'; "&x" keeps the x
        out += text[i];
    }
    return out;
}

// A fixed order that holds pointers to controls which must already exist. The grid buttons follow
// in array order, and the write button comes last.
QList<QWidget*> ReadingOrder(MainWindow& form) {
    GeneralPanel& g = form.General;
    PointEditor& e = form.Editor;
    QList<QWidget*> order = {g.OptionBuzzer[1],
                             g.OptionBuzzer[0],
                             g.OptionAlarmSilence[1],
                             g.OptionAlarmSilence[0],
                             g.TextAlarmSilence,
                             g.OptionAcknowledge[1],
                             g.OptionAcknowledge[0],
                             g.TextAcknowledge,
                             g.OptionRingbackSilence[1],
                             g.OptionRingbackSilence[0],
                             g.TextRingbackSilence,
                             g.ComboAuxFunction[0],
                             g.ComboAuxFunction[1],
                             g.ComboAuxFunction[2],
                             g.OptionSleepIn[0],
                             g.OptionSleepIn[1],
                             g.OptionOpSleep[1],
                             g.OptionOpSleep[0],
                             e.CommandScrollWindow[0],
                             e.CommandScrollWindow[1],
                             e.CheckSetAll,
                             e.OptionContactType[0],
                             e.OptionContactType[1],
                             e.TextInputDelay,
                             e.ComboSequence,
                             e.ComboBuzzer,
                             e.CheckAuxOutput[0],
                             e.CheckAuxOutput[1],
                             e.CheckAuxOutput[2]};
    for (QPushButton* button : form.Points.CommandWindow)
        order.append(button);
    order.append(form.CommandSend);
    return order;
}

void MakeAccessible(MainWindow& form) {
    Accessibility::Buddies(form);
    Accessibility::Name(form);
    const QList<QWidget*> order = ReadingOrder(form);
    // Links each control to the next, which is n-1 calls for n controls. Grid buttons later set to
    // ClickFocus stay in the chain, but Tab passes over them.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Runs after the Tab chain is built, so the grid ends with the chosen point as its only Tab
    // stop.
    WatchGridKeys(form.Points);
    MarkSelectedPoint(form.Editor);
}

// SelectedPoint is 1-based, so point 1 is button 0. Untagged buttons are skipped, and a button
// whose flag already matches sends nothing. Only a real change raises a state-change event
// carrying the selected flag.
void MarkSelectedPoint(PointEditor& editor) {
    const int chosen = editor.SelectedPoint - 1;
    SetGridTabStop(editor.CommandWindow, chosen);
    for (int i = 0; i < kMaxWindows; ++i) {
        QWidget* button = editor.CommandWindow[static_cast<std::size_t>(i)];
        if (!button || !button->property(kPointButtonProperty).isValid())
            continue;
        const bool selected = i == chosen;
        if (button->property(kPointButtonProperty).toBool() == selected)
            continue;
        button->setProperty(kPointButtonProperty, selected);
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// The filter is parented to Image1 and is deleted along with that widget.
void WatchGridKeys(PointPanel& panel) {
    auto* keys = new GridKeys(panel, panel.Image1);
    for (QPushButton* button : panel.CommandWindow)
        button->installEventFilter(keys);
}

} // namespace pelmora::ui
