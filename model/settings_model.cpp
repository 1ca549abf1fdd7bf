/*
 * Edits and decodes the annunciator's settings bytes one bit field at a time, converts input
 * delays between milliseconds and codes of 2.5 ms, and fills the model with fallback settings or
 * preference defaults. Every setter passes its result through Byte, so a value it returns stays in
 * 0..255.
 */
#include "model/settings_model.h"

#include <algorithm>

namespace pelmora {

namespace {
// Keeps the low eight bits only, so a carry or a complemented mask never sets bits above 0xFF.
std::int16_t Byte(int v) {
    return static_cast<std::int16_t>(v & 0xFF);
}
} // namespace

std::int16_t SetGeneralOption(std::int16_t flags, std::uint8_t mask, bool set) {
    return set ? Byte(flags | mask) : Byte(flags & static_cast<std::uint8_t>(~mask));
}

std::int16_t SetContactType(std::int16_t entry, bool normallyClose) {
    return normallyClose ? Byte(entry | 0x01) : Byte(entry & 0xFE);
}

std::int16_t SetSequence(std::int16_t entry, int index) {
    // The sequence index sits in bits 1..4: index 5 gives 10 (0x0A), and 0xE1 keeps the contact
    // bit and the buzzer bits.
    return Byte((entry & 0xE1) | ((index * 2) & 0x1E));
}

std::int16_t SetBuzzerType(std::int16_t entry, int index) {
    // The buzzer type sits in bits 5..7: index 2 gives 64 (0x40), while index 8 gives 0 because of
    // the 0xE0 mask.
    return Byte((entry & 0x1F) | ((index * 32) & 0xE0));
}

std::int16_t SetAuxOutput(std::int16_t mask, int output, bool set) {
    // Output 1 is bit 0 and output 3 is bit 2.
    const int bit = 1 << (output - 1);
    return set ? Byte(mask | bit) : Byte(mask & ~bit);
}

// Rounds down to a multiple of 5 ms and doubles: 12 ms gives 2 * 2 = 4, that is 10 ms. Anything
// under 5 ms, negatives included, gives code 1.
std::int16_t InputDelayCodeForMs(int ms) {
    if (ms < 5)
        return 1;
    return static_cast<std::int16_t>(2 * (ms / 5));
}

int InputDelayDisplayMs(std::int16_t code) {
    // code * 2.5 ms, in tenths to stay exact
    const int tenths = code * 25;
    // Code 1 is 2.5 ms (25 tenths) and shows as 3; code 5 is 12.5 ms (125 tenths) and is cut to
    // 10.
    if (tenths < 50)
        return 3;
    return (tenths / 50) * 5;
}

int LivePointCount(const SettingsModel& m) {
    // A negative WindowCount gives no live points; one above 64 is held at 64.
    return std::clamp<int>(m.WindowCount, 0, kPointCount);
}

void ApplyFallbackSettings(SettingsModel& m) {
    m.GeneralFlags = 0;
    m.AuxFunction = {3, 0, 0};
    m.AlarmSilenceDelay = 30;
    m.RingbackSilenceDelay = 30;
    m.AcknowledgeDelay = 30;
    // Only live points are reset; entries past WindowCount keep what they held, and the same holds
    // in CopyCurrentToAllPoints.
    const int n = LivePointCount(m);
    for (int i = 0; i < n; ++i) {
        m.PointConfig[i] = 32;
        m.PointAuxOutputs[i] = 1;
        m.PointInputDelay[i] = 2;
    }
}

void CopyCurrentToAllPoints(SettingsModel& m) {
    const int n = LivePointCount(m);
    for (int i = 0; i < n; ++i) {
        m.PointConfig[i] = m.CurrentPointConfig;
        m.PointAuxOutputs[i] = m.CurrentAuxOutputs;
        m.PointInputDelay[i] = m.CurrentInputDelay;
    }
}

void ApplyPreferenceDefaults(SettingsModel& m) {
    m.CommSettings = kDefaultCommSettings;
    m.CommPortNo = kDefaultCommPortNo;
    m.SlaveNo = kDefaultSlaveNo;
    m.WindowCount = kDefaultWindowCount;
    m.ShowCommSetting = kDefaultShowCommSetting;
}

} // namespace pelmora
