// The tool's own words for the settings: the entries of the lists and the captions of the
// choices, by the codes the model holds. Shared by the main window and the command-line tool.
#pragma once

#include <array>

namespace pelmora {

// Auxiliary output function lists, by function code.
inline constexpr std::array<const char*, 5> kAuxFunctionTexts = {
    "Contact follower - NO", "Contact follower - NC", "Visual device follower - Ackn off",
    "Audible device follower", "Visual device follower"};

// Alarm sequence list, by sequence index.
inline constexpr std::array<const char*, 11> kSequenceTexts = {
    "Manual Reset", "Auto Reset", "Ringback", "Ringback auto ackn", "F1M", "F1A", "F2M", "F2A",
    "F3M",          "F3A",        "Follower"};

// Internal buzzer type list, by buzzer type index.
inline constexpr std::array<const char*, 4> kBuzzerTexts = {
    "Off", "Constant On", "Intermittent 1 (0.9Hz)", "Intermittent 2 (2.2Hz)"};

// Captions of the settings.
inline constexpr const char* kCaptionGeneralSettings = "General Settings";
inline constexpr const char* kCaptionIndividualSettings = "Individual Settings";
inline constexpr const char* kCaptionInternalBuzzer = "Internal Buzzer";
inline constexpr const char* kCaptionAutoAlarmSilence = "Auto Alarm Silence";
inline constexpr const char* kCaptionAutoAcknowledge = "Auto Acknowledge";
inline constexpr const char* kCaptionAutoRingbackSilence = "Auto Ringback Silence";
inline constexpr const char* kCaptionSleepInput = "Sleep Input";
inline constexpr const char* kCaptionOutputDuringSleep = "Output During Sleep";
inline constexpr const char* kCaptionSetAll = "Globally Set All Points";
inline constexpr const char* kCaptionAlarmPoint = "Alarm Point";
inline constexpr const char* kCaptionContactType = "Input Contact Type";
inline constexpr const char* kCaptionSequence = "Alarm Sequence";
inline constexpr const char* kCaptionBuzzerType = "Internal Buzzer Type";
inline constexpr const char* kCaptionOutputSelect = "Output Select";
inline constexpr const char* kCaptionInputDelay = "Input Delay";

// Captions of the choices.
inline constexpr const char* kOn = "On";
inline constexpr const char* kOff = "Off";
inline constexpr const char* kNormallyOpen = "Normally Open";
inline constexpr const char* kNormallyClose = "Normally Close";
inline constexpr const char* kActive = "Active";

} // namespace pelmora
