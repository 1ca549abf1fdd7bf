// Any bytes into the .reg parser: no crash; a document it accepts formats to text that parses
// to the same document; a value set in it, whatever its text, reads back as it was set.
#include "storage/reg_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace pelmora;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<RegDocument> doc = ParseRegText(text);
    if (!doc)
        return 0;
    const std::optional<RegDocument> again = ParseRegText(FormatRegText(*doc));
    Require(again && *again == *doc);

    // The input's first line, whatever it holds, as a text value of the tool's own key.
    const std::string_view value = text.substr(0, std::min<std::size_t>(text.find('\n'), 300));
    const char* const key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora";
    SetRegValue(*doc, key, "Fuzz", RegStringData(value));
    SetRegValue(*doc, key, "Number", RegDwordData(static_cast<std::uint32_t>(size)));
    const std::optional<RegDocument> changed = ParseRegText(FormatRegText(*doc));
    Require(changed.has_value());
    const RegEntry* fuzz = LookupRegValue(*changed, key, "fuzz");
    const RegEntry* number = LookupRegValue(*changed, key, "NUMBER");
    Require(fuzz && number);
    const std::optional<RegData> fuzzData = DecodeRegData(fuzz->data);
    const std::optional<RegData> numberData = DecodeRegData(number->data);
    Require(fuzzData && fuzzData->type == kRegSz && fuzzData->bytes == std::string(value) + '\0');
    Require(numberData && numberData->type == kRegDword && numberData->bytes.size() == 4);
    return 0;
}
