/*
 * Checks the meter values a processor exposes through its published member: the level driven into
 * the saturation, the output level and the auto gain. Two tests run short, nearly silent blocks
 * with a single known peak through a prepared processor and read the values back. The third calls
 * publish directly, so it needs no audio and no prepareToPlay.
 */
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
Stereo constantBlock (size_t n, float value)
{
    return {std::vector<float> (n, value), std::vector<float> (n, value)};
}
} // namespace

TEST (Published, driveLevelIsInputPeakTimesDriveGainAndZeroWhenBypassed)
{
    struct Case
    {
        float driveDb, peak;
        bool bypass;
        float expected;
    };
    // Expected is the peak times 10^(dB / 20): 12 dB is a gain of 3.98107, and half of that is
    // 1.99054.
    for (const auto& c : {Case{36.0f, 1.0f, false, 63.0957f},
                          Case{0.0f, 0.7f, false, 0.7f},
                          Case{12.0f, 0.5f, false, 1.99054f},
                          Case{36.0f, 1.0f, true, 0.0f}})
    {
        SaturationProcessor p;
        set (p, ParamID::drive, c.driveDb);
        set (p, ParamID::bypass, c.bypass ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 64);
        auto input = constantBlock (64, 0.0f);
        input.right[10] = -c.peak; // the peak counts on either channel and sign
        process (p, input, 64);
        // The tolerance is absolute up to 1 and relative above it, so 63.0957 may be off by about
        // 0.0063.
        EXPECT_NEAR (p.published.driveLevel.load(), c.expected, 1.0e-4f * std::max (1.0f, c.expected));
    }
}

TEST (Published, outputMeterRisesAtOnceAndFalls1p5DbPerBlockToMinus100)
{
    SaturationProcessor p;
    set (p, ParamID::bypass, 1.0f); // output = dry, so the peak is exactly known
    p.prepareToPlay (48000.0, 64);
    EXPECT_EQ (p.published.outputLevelDb.load(), -100.0f);

    auto input = constantBlock (64, 0.0f);
    input.left[0] = 1.0f;
    process (p, input, 64);                    // the peak sits in the delay line
    process (p, constantBlock (64, 0.0f), 64); // and comes out 78 samples later
    EXPECT_NEAR (p.published.outputLevelDb.load(), 0.0f, 1.0e-5f);

    for (int block = 1; block <= 10; ++block)
    {
        process (p, constantBlock (64, 0.0f), 64);
        EXPECT_NEAR (p.published.outputLevelDb.load(), -1.5f * (float) block, 1.0e-4f);
    }

    // A block without samples still counts as one step of the fall, here from -15 to -16.5 dB.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    EXPECT_NEAR (p.published.outputLevelDb.load(), -16.5f, 1.0e-4f);
    EXPECT_EQ (p.published.driveLevel.load(), 0.0f);

    // Another 100 steps of 1.5 dB would end at -166.5 dB, so the exact -100 below can only come
    // from the floor.
    for (int block = 0; block < 100; ++block)
        process (p, constantBlock (64, 0.0f), 64);
    EXPECT_EQ (p.published.outputLevelDb.load(), -100.0f);
}

TEST (Published, autoGainInDecibels)
{
    SaturationProcessor p;
    EXPECT_EQ (p.published.autoGainDb.load(), 0.0f);
    p.published.publish (0.0f, 0.0f, 0.5f, 0.0f, false);
    EXPECT_NEAR (p.published.autoGainDb.load(), -6.0206f, 1.0e-3f);
    // A gain of zero is minus infinity in decibels, so the floor has to replace it.
    p.published.publish (0.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ (p.published.autoGainDb.load(), -100.0f);
}
