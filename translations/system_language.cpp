#include "translations/system_language.h"

#include "report/report_words.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pelmora {

namespace {

constexpr const char* kCatalogues = ":/i18n";

std::string TranslatedWord(const char* context, const char* english) {
    return QCoreApplication::translate(context, english).toStdString();
}

// Qt's own texts (the buttons of its dialogs): the system's catalogues where Qt has them, else
// the copy built into the program.
void LoadQtCatalogue(const QLocale& locale) {
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QString::fromLatin1(kCatalogues)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace

QString LoadLanguage(const QStringList& languages) {
    for (const QString& tag : languages) {
        const QLocale locale(tag);
        // English is the source: its texts need no catalogue.
        if (locale.language() == QLocale::English || locale.language() == QLocale::C)
            return {};
        auto* ours = new QTranslator(QCoreApplication::instance());
        if (!ours->load(locale, QStringLiteral("pelmora"), QStringLiteral("_"),
                        QString::fromLatin1(kCatalogues))) {
            delete ours;
            continue;
        }
        QCoreApplication::installTranslator(ours);
        LoadQtCatalogue(locale);
        QLocale::setDefault(locale);
        InstallWordLookup(&TranslatedWord);
        return QLocale::languageToCode(locale.language());
    }
    return {};
}

QString LoadSystemLanguage() {
    return LoadLanguage(QLocale::system().uiLanguages());
}

} // namespace pelmora
