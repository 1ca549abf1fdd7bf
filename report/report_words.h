// The words of the reports a person reads (the text and HTML pages and the commissioning record)
// in the reader's language. The reports stay plain C++: a program that loaded a catalogue
// installs a lookup once at start (translations/system_language.h); without one every word is
// the English it is given. CSV and JSON never ask: scripts read them in English.
#pragma once

#include "model/text_marker.h"

#include <string>

namespace pelmora {

// English words or the reader's: the rows of a CSV or JSON report are always English.
enum class Wording { English, Reader };

using WordLookup = std::string (*)(const char* context, const char* english);

// Set once at start, before any report is made; nullptr restores English.
void InstallWordLookup(WordLookup lookup);

// The word in the reader's language (the English one without a lookup).
std::string ReaderWord(const char* context, const char* english);

// The English word, or the reader's one.
std::string Word(Wording wording, const char* context, const char* english);

// The text with "%1" replaced by the argument ("Auxiliary Output %1", "1").
std::string WithArgument(std::string text, const std::string& argument);

} // namespace pelmora
