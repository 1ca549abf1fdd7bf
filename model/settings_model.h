// The one record of everything the tool knows at run time: its own preferences, the
// description of the connected annunciator and the annunciator's settings, held as the very
// byte values that travel on the serial line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

// Frames, receive buffers and decoded text pieces: 8-bit values, zero bytes included.
using Bytes = std::vector<std::uint8_t>;

constexpr int kPointCount = 64; // entries of every point array
constexpr int kMaxWindows = 40; // buttons on the point panel

// Fields in their declared order; every numeric field is a 16-bit signed integer, every flag a
// bool.
struct SettingsModel {
    std::int16_t RunStatus = 0;
    std::string CommSettings;
    std::int16_t CommPortNo = 0;
    bool ShowCommSetting = false; // the connection summary is shown
    std::int16_t GlobalSet = 0;
    std::int16_t WindowCount = 0;
    std::int16_t SlaveNo = 0;
    std::int16_t FirmwareCode = 0;
    std::int16_t FormTop = 0;
    std::int16_t FormLeft = 0;
    std::string DeviceInfoText;
    bool SettingsRead = false; // the settings came from the annunciator
    std::int16_t GeneralFlags = 0;
    std::array<std::int16_t, 3> AuxFunction{};
    std::int16_t AlarmSilenceDelay = 0;
    std::int16_t RingbackSilenceDelay = 0;
    std::int16_t AcknowledgeDelay = 0;
    std::array<std::int16_t, kPointCount> PointConfig{};
    std::array<std::int16_t, kPointCount> PointAuxOutputs{};
    std::array<std::int16_t, kPointCount> PointInputDelay{};
    std::int16_t CurrentPointConfig = 0;
    std::int16_t CurrentAuxOutputs = 0;
    std::int16_t CurrentInputDelay = 0;

    bool operator==(const SettingsModel&) const = default;
};

// GeneralFlags bits. Bit 0 set means the buzzer is Off; bit 6 set means output during sleep is
// Active. Bits 1 and 7 are never changed by the editor.
enum GeneralOption : std::uint8_t {
    FlagBuzzerOff = 0x01,
    FlagAutoAlarmSilence = 0x04,
    FlagAutoRingbackSilence = 0x08,
    FlagAutoAcknowledge = 0x10,
    FlagSleepInputNC = 0x20,
    FlagOutputDuringSleep = 0x40,
};

// Edit rules: each returns the new value and keeps every bit it does not own.
std::int16_t SetGeneralOption(std::int16_t flags, std::uint8_t mask, bool set);
std::int16_t SetContactType(std::int16_t entry, bool normallyClose);
std::int16_t SetSequence(std::int16_t entry, int index);
std::int16_t SetBuzzerType(std::int16_t entry, int index);
std::int16_t SetAuxOutput(std::int16_t mask, int output, bool set); // output 1..3

// Decoding for display.
inline int ContactType(std::int16_t entry) {
    return entry & 0x01;
}
inline int SequenceIndex(std::int16_t entry) {
    return (entry & 0x1E) / 2;
}
inline int BuzzerTypeIndex(std::int16_t entry) {
    return (entry & 0xE0) / 32;
}
inline bool AuxOutputBit(std::int16_t mask, int output) {
    return (mask >> (output - 1)) & 1;
}

// Input delay codes are in units of 2.5 ms.
std::int16_t InputDelayCodeForMs(int ms);   // 1 below 5 ms, else 2 * (ms div 5)
int InputDelayDisplayMs(std::int16_t code); // code * 2.5 cut to a multiple of 5; 3 below 5 ms

// The preferences keep whether the connection summary is shown as a number: only -1 (all bits
// set) means shown, and a shown summary is stored as -1, a hidden one as 0.
inline bool SummaryShown(std::int16_t stored) {
    return stored == -1;
}
inline std::int16_t StoredSummaryShown(bool shown) {
    return shown ? -1 : 0;
}

// Live point entries: the first WindowCount, never more than the arrays hold.
int LivePointCount(const SettingsModel& m);

void ApplyFallbackSettings(SettingsModel& m);
void CopyCurrentToAllPoints(SettingsModel& m);

// Preference defaults, used when the stored preferences fail their checks.
inline constexpr const char* kDefaultCommSettings = "19200,e,8,1";
constexpr std::int16_t kDefaultCommPortNo = 1;
constexpr std::int16_t kDefaultSlaveNo = 0;
constexpr std::int16_t kDefaultWindowCount = 12;
constexpr bool kDefaultShowCommSetting = false;
void ApplyPreferenceDefaults(SettingsModel& m);

} // namespace pelmora
