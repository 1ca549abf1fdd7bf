// Any bytes into the settings-file reader: no crash, and a file is either refused with a reason
// or loads to exactly the numbers it holds, each fitting its field, and writes back to a text
// that loads the same again.
#include "storage/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace pelmora;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsByte(std::int16_t v) {
    return v >= 0 && v <= 255;
}

// The numbers in a text as a reader that knows nothing of the layout sees them: every run of
// decimal digits, with a sign right before it.
std::vector<long> NumbersIn(std::string_view text) {
    std::vector<long> out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        const bool negative = i > 0 && text[i - 1] == '-';
        long value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min(value * 10 + (text[i] - '0'), 1000000L);
        out.push_back(negative ? -value : value);
    }
    return out;
}

std::vector<long> InFileOrder(const SettingsFileValues& v) {
    std::vector<long> out = {v.WindowCount,          v.GeneralFlags,     v.AuxFunction[0],
                             v.AuxFunction[1],       v.AuxFunction[2],   v.AlarmSilenceDelay,
                             v.RingbackSilenceDelay, v.AcknowledgeDelay, v.SetAll};
    for (int i = 0; i < kPointCount; ++i) {
        out.push_back(v.PointConfig[i]);
        out.push_back(v.PointAuxOutputs[i]);
        out.push_back(v.PointInputDelay[i]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsFileParse parse = ParseSettingsFile(text);
    if (parse.ok) {
        const SettingsFileParse again = ParseSettingsFile(FormatSettingsFile(parse.values));
        Require(again.ok && again.values == parse.values);
    } else {
        Require(!parse.error.empty());
    }

    const SettingsFileLoad load = LoadSettingsText(text);
    Require(parse.ok || load.outcome != SettingsFileOutcome::Loaded);
    if (load.outcome != SettingsFileOutcome::Loaded) {
        Require(!load.message.empty());
        Require(load.outcome != SettingsFileOutcome::Invalid || !load.detail.empty());
        return 0;
    }
    // Loaded: the very numbers of the text, nothing repaired, nothing read as 0.
    const SettingsFileValues& v = load.values;
    Require(NumbersIn(text) == InFileOrder(v));
    Require(v.WindowCount >= 0 && v.WindowCount <= kPointCount);
    Require(v.SetAll == 0 || v.SetAll == 1);
    Require(IsByte(v.GeneralFlags) && IsByte(v.AlarmSilenceDelay) &&
            IsByte(v.RingbackSilenceDelay) && IsByte(v.AcknowledgeDelay));
    for (std::int16_t aux : v.AuxFunction)
        Require(IsByte(aux));
    for (int i = 0; i < kPointCount; ++i)
        Require(IsByte(v.PointConfig[i]) && IsByte(v.PointAuxOutputs[i]) &&
                IsByte(v.PointInputDelay[i]));
    const SettingsFileLoad again = LoadSettingsText(FormatSettingsFile(v));
    Require(again.outcome == SettingsFileOutcome::Loaded && again.values == v &&
            again.warnings == load.warnings);
    return 0;
}
