#include "ui/settings_file_commands.h"

#include "storage/settings_file.h"
#include "ui/toolkit.h"

#include <QFile>
#include <QSaveFile>

namespace pelmora::ui {

namespace {

constexpr const char* kStatusSaveError = "Save Settings Error";
constexpr const char* kStatusLoadError = "Load Settings Error";
constexpr const char* kStatusLoadOk = "Load Settings OK";

// A settings file is a few hundred bytes; a file picked by mistake under "All Files" is read
// no further than this. The values of any real settings file lie well within it.
constexpr qint64 kMaxReadBytes = 1 << 20;

FileDialogRequest Request(const char* title, const QString& fileName) {
    FileDialogRequest r;
    r.title = QString::fromLatin1(title);
    r.filter = QString::fromLatin1(kSettingsFileFilter);
    r.defaultExt = QString::fromLatin1(kSettingsFileExt);
    r.fileName = fileName;
    return r;
}

// Writes a temporary file beside the target, flushes it to disk and renames it over the
// target, so a full disk or a pulled stick leaves the previous file as it was.
bool WriteWholeFile(const QString& name, const std::string& text, QString& error) {
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    // A short write is no error to the file layer; the next one tells why (disk full).
    for (qint64 done = 0; done < static_cast<qint64>(text.size());) {
        const qint64 n = file.write(text.data() + done, static_cast<qint64>(text.size()) - done);
        if (n <= 0) {
            error = file.error() != QFileDevice::NoError
                        ? file.errorString()
                        : QStringLiteral("The file could not be written in full.");
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool ReadFilePrefix(const QString& name, std::string& text, QString& error) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.read(kMaxReadBytes);
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

void Fail(SettingsFileContext& context, const QString& text, const char* boxTitle,
          const char* status) {
    Warn(text, QString::fromLatin1(boxTitle));
    context.setStatus(QString::fromLatin1(status), true);
}

} // namespace

void SaveSettingsFile(SettingsModel& model, SettingsFileContext& context) {
    // The typed values go in first, so that in set-all mode every live point carries what the
    // boxes show, not only the selected one.
    context.commitTextBoxes();
    const bool setAll = context.setAllMode();
    if (setAll)
        CopyCurrentToAllPoints(model);

    FileDialogRequest request = Request(kSaveSettingsTitle, context.fileName);
    request.overwritePrompt = true;
    const std::optional<QString> chosen = CurrentDialogs().SaveFileName(request);
    if (!chosen)
        return;
    context.fileName = *chosen;
    if (chosen->isEmpty())
        return;

    QString error;
    if (!WriteWholeFile(*chosen, FormatSettingsFile(TakeSettingsFileValues(model, setAll)), error))
        Fail(context, error, kSaveSettingsBoxTitle, kStatusSaveError);
}

void LoadSettingsFile(SettingsModel& model, SettingsFileContext& context) {
    FileDialogRequest request = Request(kLoadSettingsTitle, context.fileName);
    request.mustExist = true;
    const std::optional<QString> chosen = CurrentDialogs().OpenFileName(request);
    if (!chosen)
        return;
    context.fileName = *chosen;
    if (chosen->isEmpty())
        return;

    std::string text;
    QString error;
    if (!ReadFilePrefix(*chosen, text, error)) {
        Fail(context, error, kLoadSettingsBoxTitle, kStatusLoadError);
        return;
    }
    // The file is read and checked apart from the model: a file that fails changes nothing,
    // so the panels keep showing what the model holds.
    const SettingsFileLoad load = LoadSettingsText(text);
    if (load.outcome != SettingsFileOutcome::Loaded) {
        Fail(context, QString::fromStdString(load.message), kLoadSettingsBoxTitle,
             kStatusLoadError);
        return;
    }
    PutSettingsFileValues(load.values, model);
    context.setStatus(QString::fromLatin1(kStatusLoadOk), false);
    context.setSetAllMode(load.values.SetAll == 1);
    context.showModel();
}

} // namespace pelmora::ui
