/*
 * Tests the packing rules for the settings model. They cover the point configuration bits, the
 * general option flags, the auxiliary output bits, the mapping between input delay codes and
 * milliseconds, and when the summary is shown. They also check what the fallback defaults and the
 * copy-to-all-points step change, and that both stop at the window count.
 */
#include "model/settings_model.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelmora;

TEST(EditRules, PointConfigByteSurvivesEachRule) {
    // 32: Normally Open, sequence 0, buzzer type 1
    EXPECT_EQ(ContactType(32), 0);
    // 32 has only bit 5 set, which reads as buzzer type 1 with the contact bit and sequence clear.
    EXPECT_EQ(SequenceIndex(32), 0);
    EXPECT_EQ(BuzzerTypeIndex(32), 1);
    const std::int16_t nc = SetContactType(32, true);
    EXPECT_EQ(nc, 33);
    // Contact type is bit 0 and the sequence sits from bit 1, so sequence 10 adds 10 shifted left
    // by one: 33 + 20 = 53.
    const std::int16_t seq = SetSequence(nc, 10);
    EXPECT_EQ(seq, 53);
    // Buzzer type starts at bit 5, so type 3 replaces 32 with 96: 53 - 32 + 96 = 117. The next two
    // lines show that each setter changes only its own field.
    EXPECT_EQ(SetBuzzerType(seq, 3), 117);
    EXPECT_EQ(SetContactType(117, false), 116);
    EXPECT_EQ(SetSequence(117, 0), 97);
}

TEST(EditRules, GeneralOptionsKeepBitsOneAndSeven) {
    const std::uint8_t masks[] = {FlagBuzzerOff,           FlagAutoAlarmSilence,
                                  FlagAutoRingbackSilence, FlagAutoAcknowledge,
                                  FlagSleepInputNC,        FlagOutputDuringSleep};
    for (std::uint8_t mask : masks) {
        // 0x82 sets bits 1 and 7, which no option mask touches, so they must survive both setting
        // and clearing each flag.
        const std::int16_t on = SetGeneralOption(0x82, mask, true);
        EXPECT_EQ(on, 0x82 | mask);
        EXPECT_EQ(SetGeneralOption(on, mask, false), 0x82);
    }
}

TEST(EditRules, AuxOutputs) {
    // Outputs are numbered from 1, so output 3 is bit 2 and gives 4, while clearing output 2 of 7
    // drops bit 1 and gives 5.
    EXPECT_EQ(SetAuxOutput(0, 3, true), 4);
    EXPECT_EQ(SetAuxOutput(7, 2, false), 5);
    EXPECT_TRUE(AuxOutputBit(5, 1));
    EXPECT_FALSE(AuxOutputBit(5, 2));
    EXPECT_TRUE(AuxOutputBit(5, 3));
}

TEST(InputDelay, DisplayAndCode) {
    const struct {
        std::int16_t code;
        int ms;
    } shown[] = {{1, 3}, {2, 5}, {3, 5}, {4, 10}, {240, 600}, {255, 635}, {0, 3}};
    for (auto c : shown)
        EXPECT_EQ(InputDelayDisplayMs(c.code), c.ms) << "code " << c.code;
    const struct {
        int ms;
        std::int16_t code;
    } typed[] = {{3, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 4}, {600, 240}};
    for (auto c : typed)
        EXPECT_EQ(InputDelayCodeForMs(c.ms), c.code) << c.ms << " ms";
}

TEST(SettingsModel, SummaryShownOnlyForMinusOne) {
    EXPECT_TRUE(SummaryShown(-1));
    EXPECT_FALSE(SummaryShown(1));
    EXPECT_FALSE(SummaryShown(0));
}

TEST(SettingsModel, FallbackTouchesOnlyLivePoints) {
    SettingsModel m;
    m.WindowCount = 12;
    m.PointConfig.fill(99);
    m.PointAuxOutputs.fill(99);
    m.PointInputDelay.fill(99);
    m.GeneralFlags = 0x7F;
    m.CurrentPointConfig = 7;
    // Only the first WindowCount points (12 here) get the defaults, and the points after them keep
    // the 99 fill.
    ApplyFallbackSettings(m);
    EXPECT_EQ(m.GeneralFlags, 0);
    EXPECT_EQ(m.AuxFunction, (std::array<std::int16_t, 3>{3, 0, 0}));
    EXPECT_EQ(m.AlarmSilenceDelay, 30);
    EXPECT_EQ(m.RingbackSilenceDelay, 30);
    EXPECT_EQ(m.AcknowledgeDelay, 30);
    EXPECT_EQ(m.CurrentPointConfig, 7);
    EXPECT_EQ(m.WindowCount, 12);
    for (int i = 0; i < kPointCount; ++i) {
        const bool live = i < 12;
        EXPECT_EQ(m.PointConfig[i], live ? 32 : 99) << i;
        EXPECT_EQ(m.PointAuxOutputs[i], live ? 1 : 99) << i;
        EXPECT_EQ(m.PointInputDelay[i], live ? 2 : 99) << i;
    }
}

TEST(SettingsModel, SetAllCopyBoundedByWindowCount) {
    for (std::int16_t count :
         {std::int16_t{8}, std::int16_t{0}, std::int16_t{-3}, std::int16_t{200}}) {
        SettingsModel m;
        m.WindowCount = count;
        m.CurrentPointConfig = 53;
        m.CurrentAuxOutputs = 6;
        m.CurrentInputDelay = 40;
        CopyCurrentToAllPoints(m);
        // The count is clamped, so -3 copies to no point and 200 copies to every point, while
        // points past it stay at the model's zero.
        const int live = std::clamp<int>(count, 0, kPointCount);
        for (int i = 0; i < kPointCount; ++i) {
            EXPECT_EQ(m.PointConfig[i], i < live ? 53 : 0) << count << ":" << i;
            EXPECT_EQ(m.PointAuxOutputs[i], i < live ? 6 : 0);
            EXPECT_EQ(m.PointInputDelay[i], i < live ? 40 : 0);
        }
    }
}
