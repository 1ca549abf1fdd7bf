// The language of the window and of the commissioning record, taken from the system: the first of
// the user's languages (QLocale::system().uiLanguages(): LANGUAGE, LC_ALL, LC_MESSAGES and LANG on
// Linux, the display language on Windows) that has a catalogue, unless English comes before it.
#pragma once

#include <QString>
#include <QStringList>

namespace pelmora {

// Installs the program's catalogue and Qt's own (qtbase: the system's on Linux, the one built in
// on Windows), makes the language's locale the default one (the record's numbers and dates) and
// lets the reports look up their words. Call once, after the QCoreApplication is made. The
// language loaded ("de"), or empty when the texts stay English.
QString LoadSystemLanguage();

// The same for a list of languages in order of preference ("de-DE", "es").
QString LoadLanguage(const QStringList& languages);

} // namespace pelmora
