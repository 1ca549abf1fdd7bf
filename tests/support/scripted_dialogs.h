// Test double for message boxes and file dialogs: answers from a script and records
// every box it was asked to show.
#pragma once

#include "ui/toolkit.h"

#include <deque>
#include <vector>

namespace pelmora::test {

struct ShownBox {
    QString text;
    QString title;
    ui::MsgIcon icon;
    ui::MsgButtons buttons;
};

class ScriptedDialogs : public ui::Dialogs {
public:
    ScriptedDialogs() { ui::InstallDialogs(this); }
    ~ScriptedDialogs() override { ui::InstallDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers for Yes/No and Save/Discard/Cancel boxes, in order; an empty script answers No
    // to a Yes/No box (its default button) and Discard to the other, so that a test that does
    // not look for that question goes on as it did before the program asked it.
    std::deque<ui::MsgResult> answers;
    // Answers for file dialogs, in order; an empty entry (or script) means Cancel.
    std::deque<std::optional<QString>> files;

    std::vector<ShownBox> boxes;
    std::vector<ui::FileDialogRequest> fileRequests;

    ui::MsgResult MessageBox(const QString& text, const QString& title, ui::MsgIcon icon,
                             ui::MsgButtons buttons) override {
        boxes.push_back(
            {text, title.isEmpty() ? QString::fromLatin1(ui::kAppTitle) : title, icon, buttons});
        if (buttons == ui::MsgButtons::Ok)
            return ui::MsgResult::Ok;
        if (answers.empty())
            return buttons == ui::MsgButtons::SaveDiscardCancel ? ui::MsgResult::Discard
                                                                : ui::MsgResult::No;
        const ui::MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    std::optional<QString> OpenFileName(const ui::FileDialogRequest& r) override { return Next(r); }
    std::optional<QString> SaveFileName(const ui::FileDialogRequest& r) override { return Next(r); }

private:
    std::optional<QString> Next(const ui::FileDialogRequest& r) {
        fileRequests.push_back(r);
        if (files.empty())
            return std::nullopt;
        // Taken apart rather than copied: GCC's -O2 flow analysis misreads a copied optional.
        const bool chosen = files.front().has_value();
        const QString path = chosen ? *files.front() : QString();
        files.pop_front();
        return chosen ? std::optional<QString>(path) : std::nullopt;
    }
};

} // namespace pelmora::test
