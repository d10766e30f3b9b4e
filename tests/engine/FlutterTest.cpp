/*
 * Holds the flutter delay to a plain sample-by-sample model, to its limits and to its effect on
 * rendered audio. The model and the engine's object start from the same seed and must draw random
 * numbers at the same samples, or their delays part for good. Other tests look at zero depth, at
 * the extremes over a long run, and at whether the seed can be heard at all.
 */
#include "engine/Flutter.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
/** The modulated delay, straight from its definition with library sines, in double. */
struct ReferenceFlutter
{
    explicit ReferenceFlutter (juce::int64 seed)
        : random (seed)
    {
    }

    double next (double rate, int baseDelay, double amount)
    {
        // Counts 2399 calls and draws on the 2400th, so the first target arrives at sample 2400
        // and the drift heads for 0 until then. The interval is in samples and does not scale with
        // the rate.
        if (counter <= 2398)
            ++counter;
        else
        {
            target = 2.0f * random.nextFloat() - 1.0f;
            counter = 0;
        }
        // Closes 0.05 % of the gap per sample, a time constant of about 2000 samples. Targets lie
        // from -1 to 1, so the drift stays in that range too.
        wander = wander + (target - wander) * 0.0005f;
        wowPhase += 0.55 / rate;
        if (wowPhase >= 1.0)
            wowPhase -= 1.0;
        flutterPhase += 6.8 / rate;
        if (flutterPhase >= 1.0)
            flutterPhase -= 1.0;
        const auto twoPi = 6.283185307179586;
        const auto wow = 0.3 * wander + 0.7 * std::sin (twoPi * wowPhase);
        const auto flut = std::sin (twoPi * flutterPhase);
        // Wow reaches at most 0.6 ms and flutter 0.05 ms, so full depth moves the delay by up to
        // 0.65 ms either way, or 31.2 samples at 48 kHz.
        return wow * rate * 0.0006 * amount + flut * rate * 0.00005 * amount + baseDelay;
    }

    juce::Random random;
    float wander = 0.0f, target = 0.0f;
    int counter = 0;
    double wowPhase = 0.0, flutterPhase = 0.0;
};
} // namespace

TEST (Flutter, delayFollowsItsDefinitionAcrossBlocks)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        TapeFlutter flutter;
        flutter.random.setSeed (42);
        ReferenceFlutter reference (42);
        const auto base = (int) std::round (rate * 0.0015);

        std::vector<float> delays (512);
        for (int block = 0; block < 400; ++block)
        {
            // The depth changes halfway while the state runs on. As 2400 is no multiple of 512,
            // new drift targets also fall inside blocks.
            const auto amount = block < 200 ? 1.0f : 0.37f;
            flutter.computeDelays (delays.data(), 512, base, amount, rate);
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (delays[(size_t) i], reference.next (rate, base, amount), 1.0e-4)
                    << rate << " block " << block;
        }
    }
}

TEST (Flutter, depthZeroGivesExactlyTheBaseDelayButKeepsTheTransportMoving)
{
    TapeFlutter flutter;
    std::vector<float> delays (4800);
    flutter.computeDelays (delays.data(), 4800, 72, 0.0f, 48000.0);
    for (const auto d : delays)
        ASSERT_EQ (d, 72.0f);
    EXPECT_NEAR (flutter.wowPhase, 4800 * 0.55 / 48000.0, 1.0e-9);
    EXPECT_NE (flutter.wanderTarget, 0.0f); // two drift targets have come by
}

TEST (Flutter, fullFlutterSwingsTheDelayBetween085And215Milliseconds)
{
    constexpr double rate = 48000.0;
    TapeFlutter flutter;
    std::vector<float> delays (static_cast<size_t> (rate * 20));
    flutter.computeDelays (delays.data(), (int) delays.size(), 72, 1.0f, rate);
    const auto [lo, hi] = std::minmax_element (delays.begin(), delays.end());
    EXPECT_GE (*lo, 0.00085 * rate - 1.0e-3);
    EXPECT_LE (*hi, 0.00215 * rate + 1.0e-3);
    // Around the base of 72 samples the hard limits are 40.8 and 103.2; these looser marks, 52.8
    // and 91.2, catch a swing that is too small.
    EXPECT_LT (*lo, 0.0011 * rate); // the swing reaches well out in both directions
    EXPECT_GT (*hi, 0.0019 * rate);
}

TEST (Flutter, instancesDriftApartOnlyWhereFlutterActs)
{
    struct Case
    {
        float type, flutter;
        bool identical;
    };
    // Two seeds may give different audio only for type 0 with flutter turned up; types 1 and 3
    // must ignore it even at 100.
    for (const auto& c : {Case{0.0f, 0.0f, true},
                          Case{3.0f, 100.0f, true},
                          Case{1.0f, 100.0f, true},
                          Case{0.0f, 100.0f, false}})
    {
        auto render = [&c] (juce::int64 seed)
        {
            SaturationProcessor p;
            p.getEngine().getFlutter().random.setSeed (seed);
            set (p, ParamID::type, c.type);
            set (p, ParamID::flutter, c.flutter);
            p.prepareToPlay (48000.0, 480);
            return process (p, sine (48000, 440.0, 48000.0, 0.5f), 480).left;
        };
        EXPECT_EQ (render (1) == render (2), c.identical) << "type " << c.type << " flutter " << c.flutter;
    }
}
