#include "ui/settings_file_commands.h"

#include "storage/settings_file.h"
#include "storage/whole_file.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

#include <QCoreApplication>
#include <QFile>

namespace pelmora::ui {

namespace {

FileDialogRequest Request(const char* title, const QString& fileName) {
    FileDialogRequest r;
    r.title = QCoreApplication::translate("Messages", title);
    r.filter = QCoreApplication::translate("Messages", kSettingsFileFilter);
    r.defaultExt = QString::fromLatin1(kSettingsFileExt);
    r.fileName = fileName;
    return r;
}

void Fail(const ProcedureHooks& window, const QString& text, const char* boxTitle,
          const char* status) {
    Warn(text, QCoreApplication::translate("Messages", boxTitle));
    if (window.Status)
        window.Status(status, StatusColour::Red);
}

} // namespace

bool SaveSettingsFile(SettingsModel& model, const ProcedureHooks& window, QString& fileName) {
    // A file holds the entries of 64 points: one of a panel that reports more would not load
    // again, so none is written and no name asked for.
    if (const std::string problem = UnsavableWindowCount(model.WindowCount); !problem.empty()) {
        QString text = QString::fromStdString(problem) + QLatin1Char('.');
        text[0] = text[0].toUpper();
        Fail(window, text, kSaveSettingsBoxTitle, kStatusSaveError);
        return false;
    }
    // The typed values go in first, so that in set-all mode every live point carries what the
    // boxes show, not only the selected one.
    if (window.CommitTextBoxes)
        window.CommitTextBoxes();
    const bool setAll = window.SetAllMode && window.SetAllMode();
    if (setAll)
        CopyCurrentToAllPoints(model);

    FileDialogRequest request = Request(kSaveSettingsTitle, fileName);
    request.overwritePrompt = true;
    const std::optional<QString> chosen = CurrentDialogs().SaveFileName(request);
    if (!chosen)
        return false;
    fileName = *chosen;
    if (chosen->isEmpty())
        return false;

    // A folder, a device or a named pipe under the name is refused, never replaced.
    const std::string error =
        SaveFileAtomically(QFile::encodeName(*chosen).toStdString(),
                           FormatSettingsFile(TakeSettingsFileValues(model, setAll)));
    if (!error.empty()) {
        Fail(window, QString::fromLocal8Bit(error.c_str()), kSaveSettingsBoxTitle,
             kStatusSaveError);
        return false;
    }
    return true;
}

bool LoadSettingsFile(SettingsModel& model, const ProcedureHooks& window, QString& fileName) {
    FileDialogRequest request = Request(kLoadSettingsTitle, fileName);
    request.mustExist = true;
    const std::optional<QString> chosen = CurrentDialogs().OpenFileName(request);
    if (!chosen)
        return false;
    fileName = *chosen;
    if (chosen->isEmpty())
        return false;
    return LoadSettingsFromPath(model, window, *chosen);
}

bool LoadSettingsFromPath(SettingsModel& model, const ProcedureHooks& window, const QString& path) {
    // A named pipe or a device is refused unopened rather than waited on.
    const FileRead read =
        ReadWholeFile(QFile::encodeName(path).toStdString(), kMaxSettingsFileBytes);
    if (!read.ok) {
        Fail(window, QString::fromLocal8Bit(read.error.c_str()), kLoadSettingsBoxTitle,
             kStatusLoadError);
        return false;
    }
    // The file is read and checked apart from the model: a file that fails changes nothing,
    // so the panels keep showing what the model holds.
    const SettingsFileLoad load = LoadSettingsText(read.text);
    if (load.outcome != SettingsFileOutcome::Loaded) {
        Fail(window, QString::fromStdString(load.message), kLoadSettingsBoxTitle, kStatusLoadError);
        return false;
    }
    PutSettingsFileValues(load.values, model);
    if (window.Status)
        window.Status(kStatusLoadOk, StatusColour::WindowText);
    if (window.SetSetAllMode)
        window.SetSetAllMode(load.values.SetAll == 1);
    if (window.ShowModel)
        window.ShowModel();
    return true;
}

} // namespace pelmora::ui
