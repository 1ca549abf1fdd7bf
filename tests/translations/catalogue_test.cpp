// Every catalogue in the tree is complete: each entry translated (not unfinished, not empty), each
// place marker (%1, %2, ...) of its source text kept in its translation, and so are the blanks at
// its end and its & mnemonic.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One message of a catalogue; type copies the translation element's type attribute, so an empty
// type is taken as finished.
struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished", or empty when finished
};

// Streams the catalogue's XML and returns one Entry per message, in file order; if the file cannot
// be opened it sets error and returns an empty list, and on a parse error it sets error but still
// returns the entries read before it.
QList<Entry> ReadCatalogue(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Entry> entries;
    QString context;
    Entry entry;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // A new message resets the entry but keeps the context set by the last name element,
            // so each message carries the context it sits in.
            if (xml.name() == u"message")
                entry = Entry{context, {}, {}, {}};
            else if (xml.name() == u"name")
                context = xml.readElementText();
            else if (xml.name() == u"source")
                entry.source = xml.readElementText();
            else if (xml.name() == u"translation") {
                entry.type = xml.attributes().value(QStringLiteral("type")).toString();
                // IncludeChildElements takes in the text of child elements instead of stopping
                // with an error at them.
                entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            // Appended only at the message's end tag, once source and translation have both been
            // read.
            entries.append(entry);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// The blanks a text ends with (the status line pads some texts) and whether it has a mnemonic.
QString TrailingBlanks(const QString& text) {
    // Counts back over spaces only; a tab or other whitespace ends the run. E.g. "Wait  " gives "
    // ".
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.mid(n);
}

bool HasMnemonic(QString text) {
    // "&&" stands for a literal ampersand, so it is removed first: "Save && Exit" has no mnemonic,
    // "&Save" has one. The text is taken by value, so the caller's string is untouched.
    return text.remove(QStringLiteral("&&")).contains(QLatin1Char('&'));
}

QSet<QString> Markers(const QString& text) {
    // Matches %1 to %9 with an optional L; the L is dropped so %L1 and %1 count as the same
    // marker.
    static const QRegularExpression marker(QStringLiteral("%L?[1-9]"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text))
        found.insert(m.captured().remove(QLatin1Char('L')));
    return found;
}

} // namespace

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    // One row per catalogue file found; the two checks fail the test when the expected catalogues
    // are missing instead of letting it pass with no rows.
    void complete_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(PELMORA_TRANSLATIONS));
        const QStringList names = dir.entryList({QStringLiteral("pelmora_*.ts")}, QDir::Files);
        QVERIFY(names.contains(QStringLiteral("pelmora_de.ts")));
        QVERIFY(names.contains(QStringLiteral("pelmora_es.ts")));
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    void complete() {
        QFETCH(QString, path);
        QString error;
        const QList<Entry> entries = ReadCatalogue(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!entries.isEmpty());
        for (const Entry& e : entries) {
            const QString where = e.context + QStringLiteral(": \"") + e.source + QLatin1Char('"');
            // Any type attribute fails: unfinished, obsolete or vanished.
            QVERIFY2(e.type.isEmpty(), qPrintable(where + QStringLiteral(" is ") + e.type));
            QVERIFY2(!e.translation.trimmed().isEmpty(),
                     qPrintable(where + QStringLiteral(" has no translation")));
            // QSet::contains of a set is true when every source marker appears in the translation;
            // the translation may repeat markers or carry extra ones.
            QVERIFY2(Markers(e.translation).contains(Markers(e.source)),
                     qPrintable(where + QStringLiteral(" loses a place marker: \"") +
                                e.translation + QLatin1Char('"')));
            QVERIFY2(TrailingBlanks(e.translation) == TrailingBlanks(e.source),
                     qPrintable(where + QStringLiteral(" ends in other blanks")));
            QVERIFY2(HasMnemonic(e.translation) == HasMnemonic(e.source),
                     qPrintable(where + QStringLiteral(" gains or loses its & mnemonic")));
        }
    }
};

QTEST_APPLESS_MAIN(CatalogueTest)
#include "catalogue_test.moc"
