/*
 * Drives the whole application through its main window to check when unsaved edits mark the title
 * and when the unsaved-edits question is asked, on load, read and exit. Each test gets a fresh
 * private config home and ScriptedDialogs in init, which queue the answers to message boxes and
 * file requests in order and record each box and request. Settings files are written with the
 * storage routines, and a store that maps COM1 to a missing path makes start-up warn once. Recent
 * files and the PDF export are checked from the menu side, including across restarts.
 */
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/record_commands.h"
#include "ui/unsaved_edits.h"

#include "storage/settings_file.h"
#include "tests/support/config_home.h"
#include "tests/support/pdf_text.h"
#include "tests/support/scripted_dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace pelmora;
using namespace pelmora::ui;

// Needed so MsgResult can serve as a data column in theThreeAnswers_data.
Q_DECLARE_METATYPE(pelmora::ui::MsgResult)

class UnsavedEditsTest : public QObject {
    Q_OBJECT

    // A private store whose port 1 is not there: start-up warns once and shows the fallback
    // settings.
    std::unique_ptr<test::ConfigHome> config_;
    // Holds the queued answers and file names and records every box and file request; reset before
    // the config home in cleanup.
    std::unique_ptr<test::ScriptedDialogs> dialogs_;

    // The window must be active for the focus changes and key clicks the tests use to reach the
    // editor.
    void Start(Application& app) {
        QVERIFY(StartApplication(app));
        app.Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.Form.get()));
        // Clears the start-up warning about the missing port 1, so the counts in each test see
        // only their own boxes.
        dialogs_->boxes.clear();
        dialogs_->fileRequests.clear();
    }

    // Writes a 16-window settings file from the fallback settings with every window's input delay
    // set to the given code; returns an empty path when the file cannot be opened.
    QString WriteSettingsFile(const QString& name, int inputDelayCode) {
        SettingsModel m;
        m.WindowCount = 16;
        ApplyFallbackSettings(m);
        m.PointInputDelay.fill(static_cast<std::int16_t>(inputDelayCode));
        const QString path = config_->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray::fromStdString(FormatSettingsFile(TakeSettingsFileValues(m, false))));
        return path;
    }

    // Types into the input delay box as the user does; the box keeps the focus.
    static void TypeInputDelay(MainWindow& form, const QString& text) {
        form.Editor.TextInputDelay->setFocus();
        // Ctrl+A selects the current text so the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(form.Editor.TextInputDelay, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.Editor.TextInputDelay, text);
        QCoreApplication::processEvents();
    }

    // Counts only the unsaved-edits questions among all boxes shown, so other warnings do not
    // change the count.
    int Questions() const {
        int n = 0;
        for (const test::ShownBox& b : dialogs_->boxes)
            n += b.text == QLatin1String(kUnsavedEditsQuestion);
        return n;
    }

private slots:
    void init() {
        config_ = std::make_unique<test::ConfigHome>();
        dialogs_ = std::make_unique<test::ScriptedDialogs>();
        // The store lives under pelmora/ in the private home, so that directory must exist before
        // the file is opened.
        QDir(config_->path()).mkpath(QStringLiteral("pelmora"));
        QFile store(config_->filePath(QStringLiteral("pelmora/registry.reg")));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n\"COM1\"=\"" +
            config_->filePath(QStringLiteral("gone")).toLatin1() + "\"\r\n");
    }
    void cleanup() {
        dialogs_.reset();
        config_.reset();
    }

    // A box visited and left as it was, a value shown rather than typed, and an option put
    // back as it was are no edits; typing a new value is one, before the box is even left.
    void onlyRealEditsMarkTheTitle() {
        Application app;
        Start(app);
        MainWindow& form = *app.Form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora 1.1"));

        // Focus enters and leaves the box with nothing typed.
        form.Editor.TextInputDelay->setFocus();
        form.CommandSend->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora 1.1"));

        // Picking the other contact type marks the title, and picking the first again unmarks it,
        // so the mark follows whether the values differ from what was shown, not how many changes
        // were made.
        QTest::mouseClick(form.Editor.OptionContactType[1], Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(form.windowTitle(), QStringLiteral("*Pelmora 1.1"));
        QTest::mouseClick(form.Editor.OptionContactType[0], Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora 1.1"));

        TypeInputDelay(form, QStringLiteral("45"));
        QCOMPARE(form.windowTitle(), QStringLiteral("*Pelmora 1.1"));
        form.CommandSend->setFocus(); // commits 45 ms
        QCoreApplication::processEvents();
        // Committing the typed value keeps the mark that the typing itself set.
        QCOMPARE(form.windowTitle(), QStringLiteral("*Pelmora 1.1"));
        app.Form->close();
    }

    void loadAsksOnlyAfterAnEdit() {
        Application app;
        Start(app);
        const QString file = WriteSettingsFile(QStringLiteral("a.dat"), 12);
        // Visited only: no question.
        app.Form->Editor.TextInputDelay->setFocus();
        app.Form->CommandSend->setFocus();
        // The single queued name answers the load's file request.
        dialogs_->files = {file};
        app.Form->MLoadFile->trigger();
        QCOMPARE(Questions(), 0);
        QCOMPARE(dialogs_->fileRequests.size(), std::size_t{1});
        // Code 12 from the file reached the model, so the load ran without any question.
        QCOMPARE(app.Model.PointInputDelay[0], std::int16_t{12});
        app.Form->close();
    }

    // Each answer does what it says: Save saves the edit and then loads, Discard loads, Cancel
    // leaves the edit, the box and the title as they were.
    void theThreeAnswers_data() {
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("Save") << MsgResult::Save;
        QTest::newRow("Discard") << MsgResult::Discard;
        QTest::newRow("Cancel") << MsgResult::Cancel;
    }
    void theThreeAnswers() {
        QFETCH(MsgResult, answer);
        Application app;
        Start(app);
        MainWindow& form = *app.Form;
        const QString load = WriteSettingsFile(QStringLiteral("load.dat"), 12);
        const QString saved = config_->filePath(QStringLiteral("saved.dat"));
        TypeInputDelay(form, QStringLiteral("45"));

        dialogs_->answers = {answer};
        // Save needs two names in this order: the save request comes first, then the load's own
        // request.
        dialogs_->files = answer == MsgResult::Save
                              ? std::deque<std::optional<QString>>{saved, load}
                              : std::deque<std::optional<QString>>{load};
        form.MLoadFile->trigger();
        QCOMPARE(Questions(), 1);
        QCOMPARE(dialogs_->boxes.front().title, QStringLiteral("Pelmora 1.1"));
        QVERIFY(dialogs_->boxes.front().buttons == MsgButtons::SaveDiscardCancel);

        if (answer == MsgResult::Cancel) {
            QVERIFY(dialogs_->fileRequests.empty());
            QCOMPARE(form.Editor.TextInputDelay->text(), QStringLiteral("45"));
            QCOMPARE(form.windowTitle(), QStringLiteral("*Pelmora 1.1"));
        } else {
            // After Save or Discard the file's code 12 is loaded and the title loses its mark.
            QCOMPARE(app.Model.PointInputDelay[0], std::int16_t{12}); // the loaded file
            QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora 1.1"));
        }
        if (answer == MsgResult::Save) {
            QCOMPARE(dialogs_->fileRequests.front().title, QStringLiteral("Save Settings"));
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const SettingsFileParse parse = ParseSettingsFile(file.readAll().toStdString());
            QVERIFY(parse.ok);
            QCOMPARE(parse.values.PointInputDelay[0], std::int16_t{18}); // 45 ms
        }
        // In the Cancel row the edit remains, so closing asks again; queuing Discard lets the
        // window close.
        dialogs_->answers = {MsgResult::Discard};
        form.close();
    }

    void readAndExitAskToo() {
        Application app;
        Start(app);
        MainWindow& form = *app.Form;
        TypeInputDelay(form, QStringLiteral("45"));
        // Cancel: no read starts (a read would report the missing port), the window stays.
        dialogs_->answers = {MsgResult::Cancel};
        form.MReadSettings->trigger();
        QCOMPARE(Questions(), 1);
        // Only the question was shown; with Cancel no read started, so no missing-port warning
        // followed.
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        dialogs_->answers = {MsgResult::Cancel};
        // Cancel on exit refuses the close, so close returns false and the application is not
        // unloaded.
        QVERIFY(!form.close());
        QCOMPARE(Questions(), 2);
        QVERIFY(!app.Unloaded);
        QVERIFY(form.isVisible());
        // Discard ends the program as ever.
        dialogs_->answers = {MsgResult::Discard};
        QVERIFY(form.close());
        QVERIFY(app.Unloaded);
    }

    // The last four files loaded or saved, newest first, survive a restart; one that has gone
    // is taken off the list with a message when chosen.
    void recentFilesSurviveARestart() {
        QStringList files;
        // Five files with delay codes 2, 4, 6, 8 and 10.
        for (int i = 1; i <= 5; ++i)
            files << WriteSettingsFile(QStringLiteral("f%1.dat").arg(i), 2 * i);
        {
            Application app;
            Start(app);
            // Each load answers its file request with the next file, f1 to f5; only the last four
            // stay on the list.
            for (const QString& f : files) {
                dialogs_->files = {f};
                app.Form->MLoadFile->trigger();
            }
            QVERIFY(app.Form->close());
        }
        {
            Application app;
            Start(app);
            const auto& items = app.Form->MRecentFile;
            for (int i = 0; i < 4; ++i) {
                QVERIFY(items[i]->isVisible());
                // Newest first: items 0 to 3 are f5, f4, f3 and f2, and f1 has fallen off.
                QCOMPARE(items[i]->toolTip(), files[4 - i]);
                QVERIFY(items[i]->text().startsWith(QStringLiteral("&%1 ").arg(i + 1)));
            }
            items[2]->trigger(); // f3.dat
            QCOMPARE(app.Model.PointInputDelay[0], std::int16_t{6});
            // The chosen file moves to the top, giving f3, f5, f4, f2.
            QCOMPARE(items[0]->toolTip(), files[2]);

            QVERIFY(QFile::remove(files[3]));
            const int place = 2; // f4.dat is now third
            QCOMPARE(items[place]->toolTip(), files[3]);
            items[place]->trigger();
            // The missing file gives one message naming it, nothing is loaded and the list shrinks
            // to f3, f5, f2, hiding the fourth item.
            QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
            QVERIFY(dialogs_->boxes.front().text.contains(files[3]));
            QCOMPARE(dialogs_->boxes.front().title, QStringLiteral("Load Settings From File"));
            QCOMPARE(app.Model.PointInputDelay[0], std::int16_t{6}); // nothing loaded
            QVERIFY(!items[3]->isVisible());
            QVERIFY(app.Form->close());
        }
        Application app;
        Start(app);
        // After a restart f2 is still third and the fourth item stays hidden, so the removal was
        // stored.
        QCOMPARE(app.Form->MRecentFile[2]->toolTip(), files[1]);
        QVERIFY(!app.Form->MRecentFile[3]->isVisible());
        app.Form->close();
    }

    // The window's record: the settings it holds and the line the panel sits on.
    void exportPdfHoldsTheWindowsSettings() {
        Application app;
        Start(app);
        const QString load = WriteSettingsFile(QStringLiteral("site.dat"), 18);
        dialogs_->files = {load};
        app.Form->MLoadFile->trigger();
        const QString pdf = config_->filePath(QStringLiteral("record.pdf"));
        dialogs_->files = {pdf};
        app.Form->MExportPdf->trigger();
        QCOMPARE(dialogs_->fileRequests.back().title, QStringLiteral("Export PDF"));
        // The suggested PDF name comes from the loaded file's name, site.dat giving site.pdf.
        QCOMPARE(dialogs_->fileRequests.back().fileName, QStringLiteral("site.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = test::PdfText(file.readAll());
        // Text is read with pdftotext; empty text means the tool gave nothing, not that the PDF
        // lacks content.
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) gives no text");
        for (const char* expected : {"site.dat", "COM1", "19200,e,8,1", "45 ms", "Slave Address"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // Delay code 18 shows as 45 ms once for each of the file's 16 windows.
        QCOMPARE(text.count(QStringLiteral("45 ms")), 16);
        app.Form->close();
    }
};

QTEST_MAIN(UnsavedEditsTest)
#include "unsaved_edits_test.moc"
