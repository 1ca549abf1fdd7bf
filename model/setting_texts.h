// The tool's own words for the settings: the entries of the lists and the captions of the
// choices, by the codes the model holds. Shared by the main window and the command-line tool.
// Marked for translation under the context "Settings"; shown in the reader's language by the
// window and the printed reports, in English in settings files, CSV and JSON.
#pragma once

#include "model/text_marker.h"

#include <array>

namespace pelmora {

// The context the texts below are translated under.
inline constexpr const char* kSettingsContext = "Settings";

// Auxiliary output function lists, by function code.
inline constexpr std::array<const char*, 5> kAuxFunctionTexts = {
    PELMORA_TRANSLATE_NOOP("Settings", "Contact follower - NO"),
    PELMORA_TRANSLATE_NOOP("Settings", "Contact follower - NC"),
    PELMORA_TRANSLATE_NOOP("Settings", "Visual device follower - Ackn off"),
    PELMORA_TRANSLATE_NOOP("Settings", "Audible device follower"),
    PELMORA_TRANSLATE_NOOP("Settings", "Visual device follower")};

// Alarm sequence list, by sequence index.
inline constexpr std::array<const char*, 11> kSequenceTexts = {
    PELMORA_TRANSLATE_NOOP("Settings", "Manual Reset"),
    PELMORA_TRANSLATE_NOOP("Settings", "Auto Reset"),
    PELMORA_TRANSLATE_NOOP("Settings", "Ringback"),
    PELMORA_TRANSLATE_NOOP("Settings", "Ringback auto ackn"),
    PELMORA_TRANSLATE_NOOP("Settings", "F1M"),
    PELMORA_TRANSLATE_NOOP("Settings", "F1A"),
    PELMORA_TRANSLATE_NOOP("Settings", "F2M"),
    PELMORA_TRANSLATE_NOOP("Settings", "F2A"),
    PELMORA_TRANSLATE_NOOP("Settings", "F3M"),
    PELMORA_TRANSLATE_NOOP("Settings", "F3A"),
    PELMORA_TRANSLATE_NOOP("Settings", "Follower")};

// Internal buzzer type list, by buzzer type index.
inline constexpr std::array<const char*, 4> kBuzzerTexts = {
    PELMORA_TRANSLATE_NOOP("Settings", "Off"), PELMORA_TRANSLATE_NOOP("Settings", "Constant On"),
    PELMORA_TRANSLATE_NOOP("Settings", "Intermittent 1 (0.9Hz)"),
    PELMORA_TRANSLATE_NOOP("Settings", "Intermittent 2 (2.2Hz)")};

// Captions of the settings.
inline constexpr const char* kCaptionGeneralSettings =
    PELMORA_TRANSLATE_NOOP("Settings", "General Settings");
inline constexpr const char* kCaptionIndividualSettings =
    PELMORA_TRANSLATE_NOOP("Settings", "Individual Settings");
inline constexpr const char* kCaptionInternalBuzzer =
    PELMORA_TRANSLATE_NOOP("Settings", "Internal Buzzer");
inline constexpr const char* kCaptionAutoAlarmSilence =
    PELMORA_TRANSLATE_NOOP("Settings", "Auto Alarm Silence");
inline constexpr const char* kCaptionAutoAcknowledge =
    PELMORA_TRANSLATE_NOOP("Settings", "Auto Acknowledge");
inline constexpr const char* kCaptionAutoRingbackSilence =
    PELMORA_TRANSLATE_NOOP("Settings", "Auto Ringback Silence");
inline constexpr const char* kCaptionSleepInput = PELMORA_TRANSLATE_NOOP("Settings", "Sleep Input");
inline constexpr const char* kCaptionOutputDuringSleep =
    PELMORA_TRANSLATE_NOOP("Settings", "Output During Sleep");
inline constexpr const char* kCaptionSetAll =
    PELMORA_TRANSLATE_NOOP("Settings", "Globally Set All Points");
inline constexpr const char* kCaptionAlarmPoint = PELMORA_TRANSLATE_NOOP("Settings", "Alarm Point");
inline constexpr const char* kCaptionContactType =
    PELMORA_TRANSLATE_NOOP("Settings", "Input Contact Type");
inline constexpr const char* kCaptionSequence =
    PELMORA_TRANSLATE_NOOP("Settings", "Alarm Sequence");
inline constexpr const char* kCaptionBuzzerType =
    PELMORA_TRANSLATE_NOOP("Settings", "Internal Buzzer Type");
inline constexpr const char* kCaptionOutputSelect =
    PELMORA_TRANSLATE_NOOP("Settings", "Output Select");
inline constexpr const char* kCaptionInputDelay = PELMORA_TRANSLATE_NOOP("Settings", "Input Delay");

// Captions of the choices.
inline constexpr const char* kOn = PELMORA_TRANSLATE_NOOP("Settings", "On");
inline constexpr const char* kOff = PELMORA_TRANSLATE_NOOP("Settings", "Off");
inline constexpr const char* kNormallyOpen = PELMORA_TRANSLATE_NOOP("Settings", "Normally Open");
inline constexpr const char* kNormallyClose = PELMORA_TRANSLATE_NOOP("Settings", "Normally Close");
inline constexpr const char* kActive = PELMORA_TRANSLATE_NOOP("Settings", "Active");

} // namespace pelmora
