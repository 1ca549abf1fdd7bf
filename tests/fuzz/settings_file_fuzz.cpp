// Any bytes into the settings-file reader: no crash, and what it accepts it writes back and
// reads again unchanged; what passes the checks fits the ranges the panels and the device take.
#include "storage/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace pelmora;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsByte(std::int16_t v) {
    return v >= 0 && v <= 255;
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
    Require(parse.ok || load.outcome == SettingsFileOutcome::Unreadable);
    if (load.outcome != SettingsFileOutcome::Loaded) {
        Require(!load.message.empty());
        return 0;
    }
    const SettingsFileValues& v = load.values;
    Require(v.WindowCount >= 0 && v.WindowCount <= kPointCount);
    Require(v.SetAll == 0 || v.SetAll == 1);
    Require(v.GeneralFlags >= 0 && v.GeneralFlags < 128);
    for (std::int16_t aux : v.AuxFunction)
        Require(aux >= 0 && aux <= 4);
    Require(v.AlarmSilenceDelay >= 1 && IsByte(v.AlarmSilenceDelay));
    Require(v.RingbackSilenceDelay >= 1 && IsByte(v.RingbackSilenceDelay));
    Require(v.AcknowledgeDelay >= 1 && IsByte(v.AcknowledgeDelay));
    for (int i = 0; i < kPointCount; ++i) {
        Require(IsByte(v.PointConfig[i]) && IsByte(v.PointAuxOutputs[i]) &&
                IsByte(v.PointInputDelay[i]));
        if (i < v.WindowCount)
            Require(v.PointAuxOutputs[i] <= 7 && v.PointInputDelay[i] >= 1);
    }
    return 0;
}
