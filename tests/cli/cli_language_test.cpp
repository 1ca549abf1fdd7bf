// pelmora-cli in the reader's language: the commissioning record and the text report follow
// LANGUAGE, with the language's dates; what scripts read (CSV, messages) stays English.
#include "tests/cli/cli_runner.h"
#include "tests/support/pdf_text.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace pelmora::test;

namespace {

// Builds a setup step for the child process's environment: LANGUAGE names the translation to use,
// and LANG is a plain UTF-8 C locale so the expected words and dates can only come from LANGUAGE.
// LC_ALL is removed because it would take precedence over LANG.
std::function<void(QProcess&)> InLanguage(const QString& language) {
    return [language](QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANGUAGE"), language);
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        p.setProcessEnvironment(env);
    };
}

} // namespace

class CliLanguageTest : public QObject {
    Q_OBJECT
private slots:
    // Each test function gets a new ConfigHome, made before it runs and destroyed after, so
    // nothing one test leaves there reaches the next.
    void init() { configHome = std::make_unique<ConfigHome>(); }
    void cleanup() { configHome.reset(); }

    // Each row gives the LANGUAGE value, the words the PDF text must contain, and a pattern for
    // the date. German dates need two digits in each part, while Spanish day and month may have
    // one or two.
    void record_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("date");
        QTest::newRow("de") << QStringLiteral("de")
                            << QStringList{"Inbetriebnahmeprotokoll",   "Unterschrift",
                                           "In Betrieb genommen von",   "Seite 2 von 2",
                                           "Intervallton 1 (0,9 Hz)",   "Dauerton",
                                           "nicht vom Tableau gelesen", "commissioned40.dat"}
                            << QStringLiteral("\\d\\d\\.\\d\\d\\.\\d\\d"); // 14.12.26
        QTest::newRow("es") << QStringLiteral("es_ES")
                            << QStringList{"Acta de puesta en servicio", "Firma", "Página 2 de 2",
                                           "Abierto (NA)"}
                            << QStringLiteral("\\d{1,2}/\\d{1,2}/\\d\\d"); // 14/12/26
    }

    void record() {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        QFETCH(QString, date);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        const Run r = RunCli({"show", Fixture("commissioned40.dat"), "--format", "pdf", "-o", pdf},
                             InLanguage(language));
        QCOMPARE(r.status, 0);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = PdfText(file.readAll());
        // The empty extraction is checked first, so a missing text extractor is reported as such
        // and not as every expected word being missing.
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) gives no text");
        for (const QString& word : expected)
            QVERIFY2(text.contains(word),
                     qPrintable(word + QStringLiteral(" missing in:\n") + text));
        // The English label must also be absent, so a record that printed both languages would
        // still fail.
        QVERIFY2(!text.contains(QStringLiteral("Signature")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(date)), qPrintable(text));
    }

    // The same fixture under the same LANGUAGE gives a German text report but an English CSV: an
    // English header with its CRLF line end, English meanings and no German word.
    void textReportFollowsCsvStaysEnglish() {
        const Run text = RunCli({"show", Fixture("commissioned40.dat")}, InLanguage("de"));
        QCOMPARE(text.status, 0);
        QVERIFY2(text.out.contains(QStringLiteral("Allgemeine Einstellungen")),
                 qPrintable(text.out));
        QVERIFY2(text.out.contains(QStringLiteral("Interner Summer")), qPrintable(text.out));

        const Run csv =
            RunCli({"show", Fixture("commissioned40.dat"), "--format", "csv"}, InLanguage("de"));
        QCOMPARE(csv.status, 0);
        QVERIFY(csv.out.startsWith(QStringLiteral("point,setting,value,meaning\r\n")));
        QVERIFY2(csv.out.contains(QStringLiteral("Internal Buzzer")), qPrintable(csv.out));
        QVERIFY2(!csv.out.contains(QStringLiteral("Summer")), qPrintable(csv.out));

        const Run missing =
            RunCli({"show", configHome->filePath(QStringLiteral("none.dat"))}, InLanguage("de"));
        QVERIFY(missing.status != 0);
        // Our words stay English; the system's reason after them is the C library's.
        QVERIFY2(missing.err.startsWith(QStringLiteral("pelmora-cli: cannot read ")),
                 qPrintable(missing.err));
    }
};

// Runs the slots with a core application and no GUI, since no window is needed.
QTEST_GUILESS_MAIN(CliLanguageTest)
#include "cli_language_test.moc"
