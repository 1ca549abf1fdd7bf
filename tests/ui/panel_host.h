// A window hosting both editing panels over one model, with the write button and the 40
// window buttons the main window would give them.
#pragma once

#include "model/settings_model.h"
#include "ui/general_panel.h"
#include "ui/point_editor.h"
#include "ui/toolkit.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace pelmora::test {

struct PanelHost {
    SettingsModel model; // first: outlives the panels
    QWidget window;
    ui::GeneralPanel general;
    ui::PointEditor editor;
    QPushButton* send = nullptr;

    explicit PanelHost(int windowCount = 12) {
        model.WindowCount = static_cast<std::int16_t>(windowCount);
        ApplyFallbackSettings(model);
        ui::BuildGeneralPanel(general, &window, model);
        ui::BuildPointEditor(editor, &window, model);
        send = new QPushButton(QStringLiteral("&Write Settings"), &window);
        send->setObjectName(QStringLiteral("CommandSend"));
        ui::PlaceTwips(send, 9360, 6840, 1650, 375);
        for (int i = 0; i < kMaxWindows; ++i) {
            auto* button = new QPushButton(QString::number(i + 1), &window);
            button->setObjectName(QStringLiteral("CommandWindow(%1)").arg(i));
            editor.CommandWindow[i] = button;
            QObject::connect(button, &QPushButton::clicked, &window,
                             [this, i] { ui::WindowButtonClicked(editor, model, i); });
        }
        ui::FillAuxFunctionLists(general);
        ui::FillPointLists(editor);
        ui::ShowGeneralSettings(general, model);
        ui::ApplySetAllMode(editor, model);
    }

    // Shows the window and waits (on the event loop) until it has the keyboard focus.
    bool Activate() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    template <class W> W* Find(const QString& name) const { return window.findChild<W*>(name); }

    // Moves the focus into widget and then on to the write button, as a user would.
    static void FocusThenLeave(QWidget* widget, QWidget* next) {
        widget->setFocus(Qt::MouseFocusReason);
        next->setFocus(Qt::MouseFocusReason);
    }
};

} // namespace pelmora::test
