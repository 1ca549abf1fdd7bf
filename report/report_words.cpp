/*
 * Holds the one installed word lookup, sends Reader wording through it and falls back to the given
 * English when none is installed.
 */
#include "report/report_words.h"

namespace pelmora {

namespace {

WordLookup gLookup = nullptr;

} // namespace

void InstallWordLookup(WordLookup lookup) {
    gLookup = lookup;
}

std::string ReaderWord(const char* context, const char* english) {
    return gLookup ? gLookup(context, english) : std::string(english);
}

std::string Word(Wording wording, const char* context, const char* english) {
    return wording == Wording::Reader ? ReaderWord(context, english) : std::string(english);
}

std::string WithArgument(std::string text, const std::string& argument) {
    const std::size_t at = text.find("%1");
    // Only the first "%1" is replaced; text without one comes back unchanged.
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace pelmora
