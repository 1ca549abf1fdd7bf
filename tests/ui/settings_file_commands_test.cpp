/*
 * Tests SaveSettingsFile and LoadSettingsFile, which write a settings model to a text file and
 * read one back. A gtest fixture plays the main window through ProcedureHooks, with each hook
 * logging what was asked: commit, set-all on or off, show, and status lines. ScriptedDialogs
 * answers file dialogs from a queue and records each request and message box. Tests run in a
 * temporary folder and check the written bytes, the order of the hook log and the dialog requests.
 * They also check that refused or failed saves and loads leave both the model and any existing
 * file unchanged, using POSIX calls to set up pipes, device links and a file size limit.
 */
#include "ui/settings_file_commands.h"

#include "storage/settings_file.h"
#include "tests/support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace pelmora;
using namespace pelmora::ui;

namespace {

// The main window as the commands see it: a set-all check box, the boxes a user may have
// typed into, and a log of what the commands asked for.
class SettingsFileCommands : public ::testing::Test {
protected:
    // The Current values 32, 1 and 2 are what a set-all save spreads over the 12 live points; see
    // kFallbackFile.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        model.WindowCount = 12;
        ApplyFallbackSettings(model);
        model.CurrentPointConfig = 32;
        model.CurrentAuxOutputs = 1;
        model.CurrentInputDelay = 2;
        hooks.SetAllMode = [this] { return checkSetAll; };
        hooks.SetSetAllMode = [this](bool on) {
            checkSetAll = on;
            log.push_back(on ? "set-all on" : "set-all off");
        };
        // Logs commit each time; a zero typedDelay leaves the model alone.
        hooks.CommitTextBoxes = [this] {
            log.push_back("commit");
            // The input delay box of the selected point holds a value not yet committed.
            if (typedDelay) {
                model.PointInputDelay[selected] = typedDelay;
                model.CurrentInputDelay = typedDelay;
            }
        };
        hooks.ShowModel = [this] { log.push_back("show"); };
        // Status lines are logged with a red: or status: prefix so the tests can check both the
        // text and its colour.
        hooks.Status = [this](const std::string& text, StatusColour colour) {
            log.push_back((colour == StatusColour::Red ? "red: " : "status: ") + text);
        };
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Returns <missing> for a file that cannot be opened, so a failed comparison shows a readable
    // value instead of stopping with an error.
    static std::string ReadAll(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }

    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on but
    // is already marked failed.
    static void WriteAll(const QString& path, const std::string& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }

    // Checks that exactly one message box came up, with the given text and title, an exclamation
    // icon and only an OK button.
    void ExpectOneWarning(const std::string& text, const char* title) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text.toStdString(), text);
        EXPECT_EQ(dialogs.boxes[0].title.toStdString(), title);
        EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.boxes[0].buttons, MsgButtons::Ok);
    }

    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    SettingsModel model;
    ProcedureHooks hooks;
    QString fileName; // the name chosen last in either dialog
    bool checkSetAll = false;
    int selected = 0;
    std::int16_t typedDelay = 0;
    std::vector<std::string> log;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A header line of nine values, then 64 points of three values each: 12 live points written as
// 32,1,2 and 52 empty ones. That is 201 values and 23 + 84 + 312 = 419 bytes in all.
const std::string kFallbackFile =
    "12,0,3,0,0,30,30,30,1\r\n" + Repeat("32,1,2,", 12) + Repeat("0,0,0,", 52);

} // namespace

TEST_F(SettingsFileCommands, SaveWritesTheFileAndSaysNothing) {
    checkSetAll = true;
    dialogs.files = {Path("panel.dat")};
    SaveSettingsFile(model, hooks, fileName);
    EXPECT_EQ(ReadAll(Path("panel.dat")), kFallbackFile);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const FileDialogRequest& r = dialogs.fileRequests[0];
    EXPECT_EQ(r.title, "Save Settings");
    EXPECT_EQ(r.filter, "Annunciator Settings (*.dat);;All Files (*.*)");
    EXPECT_EQ(r.defaultExt, "dat");
    // No name has been chosen yet, so the dialog opens with an empty file name; it asks before
    // overwriting and does not require the file to exist.
    EXPECT_EQ(r.fileName, "");
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_FALSE(r.mustExist);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(log, std::vector<std::string>{"commit"});
    // Only the chosen file is in the folder afterwards.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"panel.dat"});
}

TEST_F(SettingsFileCommands, SetAllSaveCarriesTheTypedDelayToEveryLivePoint) {
    checkSetAll = true;
    selected = 4;
    typedDelay = 20;
    model.PointInputDelay[20] = 7; // beyond the live points: stays
    dialogs.files = {Path("typed.dat")};
    // The commit hook first puts 20 into point 4 and into the current delay, and set-all then
    // gives all 12 live points 32,1,20. Point 20 lies past them, so the file holds 8 empty points,
    // point 20 as 0,0,7, and 43 more: 12 + 8 + 1 + 43 = 64.
    SaveSettingsFile(model, hooks, fileName);
    const std::string expected = "12,0,3,0,0,30,30,30,1\r\n" + Repeat("32,1,20,", 12) +
                                 Repeat("0,0,0,", 8) + "0,0,7," + Repeat("0,0,0,", 43);
    EXPECT_EQ(ReadAll(Path("typed.dat")), expected);
    // The spread delay is written back into the model as well as into the file.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(model.PointInputDelay[i], 20) << i;
}

TEST_F(SettingsFileCommands, CancelIsSilentAndTheNameIsShared) {
    const SettingsModel before = model;
    // No file names are queued, so both dialogs are cancelled: nothing is shown, the model is
    // unchanged, and only the save commits the boxes before it asks.
    SaveSettingsFile(model, hooks, fileName);
    LoadSettingsFile(model, hooks, fileName);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(model, before);
    EXPECT_EQ(log, std::vector<std::string>{"commit"});

    // a.dat answers the first save, and the load and the second save are cancelled. Their
    // requests, the 4th and 5th of 5, are both offered that name, so one name is shared by both
    // dialogs.
    dialogs.files = {Path("a.dat"), std::nullopt, std::nullopt};
    SaveSettingsFile(model, hooks, fileName);
    LoadSettingsFile(model, hooks, fileName);
    SaveSettingsFile(model, hooks, fileName);
    ASSERT_EQ(dialogs.fileRequests.size(), 5u);
    EXPECT_EQ(dialogs.fileRequests[3].fileName, Path("a.dat"));
    EXPECT_EQ(dialogs.fileRequests[4].fileName, Path("a.dat"));
    const FileDialogRequest& load = dialogs.fileRequests[3];
    EXPECT_EQ(load.title, "Load Settings");
    EXPECT_EQ(load.filter, "Annunciator Settings (*.dat);;All Files (*.*)");
    EXPECT_EQ(load.defaultExt, "dat");
    EXPECT_TRUE(load.mustExist);
    EXPECT_FALSE(load.overwritePrompt);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SettingsFileCommands, FailedSaveReportsAndKeepsThePreviousFile) {
    // Each case is a place that cannot hold a regular file: a path under a plain file, a folder, a
    // FIFO, and a link to a device.
    WriteAll(Path("file"), "a regular file");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.dat")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", Path("device.dat")));
    // Never replaced: a reader waiting on the pipe, or the device, stays as it was.
    const std::pair<QString, std::string> cases[] = {
        {Path("file") + "/under-a-file.dat", "Not a directory"},
        {Path("folder"), "Is a directory"},
        {Path("pipe.dat"), "Is a named pipe, not a regular file; it was left alone"},
        {Path("device.dat"), "Is a device, not a regular file; it was left alone"},
    };
    for (const auto& [target, message] : cases) {
        dialogs.boxes.clear();
        log.clear();
        dialogs.files = {target};
        SaveSettingsFile(model, hooks, fileName);
        EXPECT_NE(dialogs.boxes.size(), 0u) << target.toStdString();
        // A missing box already counts as a failure; skipping here avoids reading boxes[0] from an
        // empty list.
        if (dialogs.boxes.empty())
            continue;
        EXPECT_EQ(dialogs.boxes[0].text.toStdString(), message)
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(dialogs.boxes[0].title, "Save Settings To File");
        // The boxes are committed before the failure, and then the status line turns red.
        EXPECT_EQ(log, (std::vector<std::string>{"commit", "red: Save Settings Error"}));
    }

    // A disk that fills up while the file is written: the previous file stays whole.
    const std::string previous = "12,0,3,0,0,30,30,30,0\r\n";
    WriteAll(Path("kept.dat"), previous);
    dialogs.boxes.clear();
    log.clear();
    dialogs.files = {Path("kept.dat")};
    // The soft file size limit drops to 100 bytes, below the 419 the save writes, so the write
    // fails partway. SIGXFSZ is ignored so the process is not killed and the write reports File
    // too large instead; the limit and the handler are restored right after.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const rlimit small{100, old.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    SaveSettingsFile(model, hooks, fileName);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ExpectOneWarning("File too large", "Save Settings To File");
    EXPECT_EQ(log, (std::vector<std::string>{"commit", "red: Save Settings Error"}));
    // The earlier 23-byte file is left whole.
    EXPECT_EQ(ReadAll(Path("kept.dat")), previous);

    // and the next save works as usual
    dialogs.boxes.clear();
    dialogs.files = {Path("kept.dat")};
    checkSetAll = true;
    SaveSettingsFile(model, hooks, fileName);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ReadAll(Path("kept.dat")), kFallbackFile);
    // Hidden files are listed too, so no leftover of a failed save can hide. The folder and the
    // FIFO are not regular files to QDir::Files, so they are checked apart: the pipe must still be
    // a FIFO and the link still a link.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"device.dat", "file", "kept.dat"}));
    EXPECT_TRUE(QFileInfo(Path("device.dat")).isSymLink());
    struct stat st {};
    EXPECT_EQ(stat(QFile::encodeName(Path("pipe.dat")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A panel of more than 64 windows makes a file that no load takes: the save is refused with
// the reason, as the command line's read refuses it, and the file already there stays.
TEST_F(SettingsFileCommands, SaveRefusesMoreWindowsThanAFileHolds) {
    const std::string previous = "12,0,3,0,0,30,30,30,0\r\n";
    WriteAll(Path("kept.dat"), previous);
    // 65 and 255 are above the limit and -1 is below it. Each is refused before any commit or file
    // dialog, so the log holds only the red status and no file request is made.
    for (const std::int16_t count : {65, 255, -1}) {
        dialogs.boxes.clear();
        dialogs.fileRequests.clear();
        log.clear();
        model.WindowCount = count;
        dialogs.files = {Path("kept.dat")};
        EXPECT_FALSE(SaveSettingsFile(model, hooks, fileName));
        ExpectOneWarning("The panel reports " + std::to_string(count) +
                             " alarm windows; a settings file holds 0 to 64, so nothing was saved.",
                         "Save Settings To File");
        EXPECT_EQ(log, std::vector<std::string>{"red: Save Settings Error"});
        EXPECT_TRUE(dialogs.fileRequests.empty());
        EXPECT_EQ(ReadAll(Path("kept.dat")), previous);
    }
    // 64 is a file's full count, and saves.
    dialogs.boxes.clear();
    // 64 is accepted and written as the header's first value.
    model.WindowCount = 64;
    dialogs.files = {Path("kept.dat")};
    EXPECT_TRUE(SaveSettingsFile(model, hooks, fileName));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ReadAll(Path("kept.dat")).substr(0, 3), "64,");
}

TEST_F(SettingsFileCommands, LoadReplacesTheModelAndShowsIt) {
    // GlobalSet and CurrentInputDelay are changed on the model before the load. expected copies
    // that model and applies the file's values with PutSettingsFileValues, so the load must leave
    // the same result.
    SettingsFileValues v = TakeSettingsFileValues(model, false);
    v.WindowCount = 8;
    v.GeneralFlags = 0x41;
    v.AcknowledgeDelay = 0; // kept: what is written back and compared is what the file holds
    v.AuxFunction[1] = 9;
    v.SetAll = 1;
    v.PointConfig[63] = 200;
    WriteAll(Path("in.dat"), FormatSettingsFile(v));
    model.GlobalSet = 1;
    model.CurrentInputDelay = 9;
    SettingsModel expected = model;
    PutSettingsFileValues(v, expected);

    dialogs.files = {Path("in.dat")};
    LoadSettingsFile(model, hooks, fileName);
    EXPECT_EQ(model, expected);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The status comes first, then SetAll 1 from the file turns set-all on, then the model is
    // shown.
    EXPECT_EQ(log, (std::vector<std::string>{"status: Load Settings OK", "set-all on", "show"}));
}

TEST_F(SettingsFileCommands, FailedLoadLeavesTheModelUntouched) {
    const std::string good = FormatSettingsFile(TakeSettingsFileValues(model, false));
    // Finds where value number field begins by stepping past commas and the newline, so the
    // header's nine values count as 0 to 8 and the count carries on into the second line. with()
    // then replaces that value's text up to the next comma or carriage return; with(0, "65") turns
    // the window count 12 into 65.
    const auto fieldStart = [&good](std::size_t field) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < field; ++i)
            start = good.find_first_of(",\n", start) + 1;
        return start;
    };
    const auto with = [&](std::size_t field, const std::string& text) {
        const std::size_t start = fieldStart(field);
        return std::string(good).replace(start, good.find_first_of(",\r", start) - start, text);
    };
    // folder.dat, pipe.dat and zero.dat exist before the loop, so their cases leave the text empty
    // and nothing is written over them.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dat"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.dat")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.dat")));
    struct Case {
        const char* name;
        std::string text; // empty: no file of that name
        std::string message;
    };
    // A case's file is written only when its text is nonempty. The binary text is 8 bytes with an
    // explicit length, so its zero bytes are kept, and its literal is split after the hex escape
    // so the next letter is not read as part of it. extra-value adds a 202nd value after the 201.
    const Case cases[] = {
        {"missing.dat", "", "No such file or directory"},
        {"alarm-silence-300.dat", with(5, "300"), "Invalid Settings File"},
        {"aux-function-5x.dat", with(2, "5x"), "Invalid Settings File"},
        {"empty-field.dat", with(3, ""), "Invalid Settings File"},
        {"extra-value.dat", good + "1,", "Invalid Settings File"},
        {"set-all-2.dat", with(8, "2"), "Invalid Settings File"},
        {"negative.dat", with(12, "-1"), "Invalid Settings File"},
        {"65-windows.dat", with(0, "65"), "Invalid number of alarm windows"},
        {"overflow.dat", with(6, "40000"), "Invalid Settings File"},
        {"cut-after-100.dat", good.substr(0, fieldStart(100)), "Input past end of file"},
        {"folder.dat", "", "Is a directory"},
        // Refused unopened: no writer will ever come to the pipe.
        {"pipe.dat", "", "Is a named pipe, not a regular file"},
        {"zero.dat", "", "Is a device, not a regular file"},
        {"binary.dat",
         std::string("\x7F"
                     "ELF\x02\x01\0\0",
                     8),
         "Not a settings file: it holds binary data, not 201 values"},
        {"empty.dat", "\r\n", "Input past end of file"},
    };
    const SettingsModel before = model;
    for (const Case& c : cases) {
        const QString path = Path(c.name);
        if (!c.text.empty())
            WriteAll(path, c.text);
        dialogs.boxes.clear();
        log.clear();
        dialogs.files = {path};
        LoadSettingsFile(model, hooks, fileName);
        ExpectOneWarning(c.message, "Load Settings From File");
        EXPECT_EQ(log, std::vector<std::string>{"red: Load Settings Error"}) << c.name;
        // A failed load logs only the red status, with no commit, set-all or show, and the model
        // stays as it was.
        EXPECT_EQ(model, before) << c.name;
    }

    // After all that, a good file loads.
    WriteAll(Path("good.dat"), good);
    dialogs.boxes.clear();
    log.clear();
    dialogs.files = {Path("good.dat")};
    LoadSettingsFile(model, hooks, fileName);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The good file was formatted with set-all off, so loading it turns the check box off.
    EXPECT_EQ(log, (std::vector<std::string>{"status: Load Settings OK", "set-all off", "show"}));
}
