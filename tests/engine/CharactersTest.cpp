/*
 * Checks the shaping curves sample by sample, then the drive gain that feeds them. The curve tests
 * send single values through Characters::apply at a constant gain and compare them with
 * double-precision references, slopes and limits. The ramp test gives apply different start and
 * end gains over one block. The last test goes through the whole processor, where a drive change
 * must become a linear gain ramp that can turn round midway.
 */
#include <cmath>

#include "engine/Characters.h"
#include "tests/TestHelpers.h"
#include "tools/measure/CurveReferences.h"

using namespace testing_support;

namespace
{
struct CurveCase
{
    Character character;
    const char* name;
    double (*reference) (double);
    double slopeAtOrigin, positiveLimit, negativeLimit;
};

// Tube and Fuzz have unequal limits, which is their asymmetry. Fuzz alone has a slope other than 1
// at the origin.
const CurveCase curves[] = {
    {Character::tape, "Tape", curve_reference::tape, 1.0, 1.0, -1.0},
    {Character::tube, "Tube", curve_reference::tube, 1.0, 0.7483, -1.5069},
    {Character::transistor, "Transistor", curve_reference::transistor, 1.0, 1.0, -1.0},
    {Character::fuzz, "Fuzz", curve_reference::fuzz, 5.208, 1.0, -0.8847},
};

/** One sample through the engine's curve at a fixed gain. */
float shapeOne (Character c, float x, float gain = 1.0f)
{
    // apply works in place, and equal start and end gains leave no ramp.
    Characters::apply (c, &x, 1, gain, gain);
    return x;
}
} // namespace

TEST (Characters, curvesMatchTheirFormulasWithinFloatPrecision)
{
    for (const auto& c : curves)
    {
        // The step is 5 / 256, exact in binary, so the loop does not drift and both sides receive
        // the same float.
        for (double u = -50.0; u <= 50.0; u += 0.01953125)
            ASSERT_NEAR (shapeOne (c.character, (float) u), c.reference ((float) u), 3.0e-6)
                << c.name << " at " << u;
        EXPECT_EQ (shapeOne (c.character, 0.0f), 0.0f) << c.name;
        EXPECT_EQ (shapeOne (c.character, 0.0f, 63.1f), 0.0f) << c.name;
    }
}

TEST (Characters, slopesAtTheOriginAndLimits)
{
    constexpr float h = 2.0e-4f; // small enough for the asymmetric curves' second-order term
    for (const auto& c : curves)
    {
        const auto slope = (shapeOne (c.character, h) - shapeOne (c.character, -h)) / (2.0f * h);
        EXPECT_NEAR (slope, c.slopeAtOrigin, 3.0e-3) << c.name;
        EXPECT_NEAR (shapeOne (c.character, 1.0e4f), c.positiveLimit, 2.0e-4) << c.name;
        EXPECT_NEAR (shapeOne (c.character, -1.0e4f), c.negativeLimit, 2.0e-4) << c.name;
    }
}

TEST (Characters, driveGainRampsLinearlyAcrossTheBlockAtTheOversampledRate)
{
    // Fed with ones, the output is curve(g(k)): invert the unit-slope Transistor curve at low gain.
    constexpr int n = 64;
    std::vector<float> ones (n, 1.0e-3f);
    Characters::apply (Character::transistor, ones.data(), n, 1.0f, 3.0f);
    for (int k = 0; k < n; ++k)
    {
        // The end gain is not reached within the block: the last sample has 1 + 2 * 63 / 64 =
        // 2.96875, and 3 belongs to the next block's first sample.
        const double g = 1.0 + 2.0 * k / n;
        EXPECT_NEAR (ones[(size_t) k], curve_reference::transistor (g * 1.0e-3), 1.0e-9) << k;
    }
}

TEST (Characters, driveJumpBecomesA50msRampAndReversesFromWhereItGot)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        SaturationProcessor p;
        set (p, ParamID::drive, 0.0f);
        p.prepareToPlay (rate, 100);
        const auto rampLength = (int) std::floor (rate * 0.05);
        const auto top = std::pow (10.0, 36.0 / 20.0);
        const auto silence = Stereo{std::vector<float> (100), std::vector<float> (100)};
        process (p, silence, 100); // playing: a change before any audio would start there instead

        set (p, ParamID::drive, 36.0f);
        int done = 0;
        while (done + 100 <= rampLength / 2)
        {
            process (p, silence, 100);
            done += 100;
            // Linear in gain, not in decibels: at 48 kHz, 1200 of 2400 samples give 1 + 62.096 / 2
            // = 32.05.
            const auto expected = 1.0 + (top - 1.0) * done / rampLength;
            ASSERT_NEAR (p.getEngine().getDriveSmoother().getCurrentValue(), expected, 1.0e-3 * top) << rate;
        }

        // Back to 0 dB mid-ramp: a new full-length ramp from the value reached.
        const double reached = p.getEngine().getDriveSmoother().getCurrentValue();
        set (p, ParamID::drive, 0.0f);
        process (p, silence, 100);
        EXPECT_NEAR (p.getEngine().getDriveSmoother().getCurrentValue(),
                     reached + (1.0 - reached) * 100 / rampLength,
                     1.0e-3 * top);
        // Together with the block above this outlasts the ramp: 2205 samples at 44.1 kHz get 100 +
        // 23 * 100.
        for (int i = 0; i < rampLength / 100 + 1; ++i)
            process (p, silence, 100);
        EXPECT_FLOAT_EQ (p.getEngine().getDriveSmoother().getCurrentValue(), 1.0f);
    }
}
