/*
 * The window's read and write procedures, which reach the window only through optional hooks. Each
 * procedure opens the port when it is closed, locks the editor, reports progress through the
 * Status hook and unlocks the editor, then returns the link's outcome. The commands first commit
 * pending edits, and the read and write procedures clear the link's traces, before doing the link
 * work.
 */
#include "ui/window_procedures.h"

#include <utility>

namespace pelmora {

namespace {

// Runs a hook only when one is set; an empty hook is skipped.
template <typename Hook, typename... Args> void Call(const Hook& hook, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

LinkOutcome ReadFromAnnunciator(SettingsModel& m, const DeviceLink& link,
                                const ProcedureHooks& ui) {
    LinkOutcome out;
    // Starts as success, so that when the settings were already read nothing is read and Ok comes
    // back.
    out.Ok = true;
    if (!m.SettingsRead) {
        if (!ui.PortOpen())
            Call(ui.TogglePort);
        if (ui.PortOpen()) {
            Call(ui.LockEditor);
            Call(ui.Status, kReadingWait, StatusColour::WindowText);
            out = ReadAll(m, link);
            if (out.Ok)
                Call(ui.ApplyFirmwareGating);
        } else {
            out = PortClosedOutcome();
        }
    }
    // Reached on every path, so the editor is unlocked even when the port never opened.
    Call(ui.UnlockEditor);
    return out;
}

LinkOutcome ReadSettingsCommand(SettingsModel& m, const DeviceLink& link,
                                const ProcedureHooks& ui) {
    Call(ui.CommitEdits);
    Call(link.ClearTraces);
    // Cleared so that ReadFromAnnunciator reads again instead of treating the earlier read as
    // done.
    m.SettingsRead = false;
    const LinkOutcome out = ReadFromAnnunciator(m, link, ui);
    if (out.Ok) {
        Call(ui.Status, kReadingOk, StatusColour::WindowText);
        Call(ui.ShowModel);
        return out;
    }
    Call(ui.Status, kReadingError, StatusColour::Red);
    return out;
}

LinkOutcome WriteToAnnunciator(SettingsModel& m, const DeviceLink& link, const ProcedureHooks& ui) {
    Call(link.ClearTraces);
    if (!ui.PortOpen())
        Call(ui.TogglePort);
    LinkOutcome out = PortClosedOutcome();
    if (ui.PortOpen()) {
        Call(ui.Status, kWritingWait, StatusColour::WindowText);
        Call(ui.LockEditor);
        // The link-state word is set, and a set-all write copied to every point, before the
        // editor is unlocked.
        out = WriteAll(m, link, ui.SetAllMode && ui.SetAllMode());
        if (out.Ok) {
            Call(ui.UnlockEditor);
            Call(ui.Status, kWritingOk, StatusColour::WindowText);
            return out;
        }
    } else {
        Call(link.SetLinkState, kWriteFailWord);
    }
    Call(ui.Status, kWritingError, StatusColour::Red);
    Call(ui.UnlockEditor);
    return out;
}

LinkOutcome WriteSettingsCommand(SettingsModel& m, const DeviceLink& link,
                                 const ProcedureHooks& ui) {
    Call(ui.CommitEdits);
    return WriteToAnnunciator(m, link, ui);
}

} // namespace pelmora
