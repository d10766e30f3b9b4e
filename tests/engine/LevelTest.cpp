#include "engine/AutoGain.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

/** Feeds constant-power stereo (a sine and its cosine) with the wet channel at wetRatio times the
    dry level, for the given time, and returns the auto-gain factor at the end. */
float run (AutoGain& gain, double seconds, float dryLevel, float wetRatio, bool enabled)
{
    const auto n = (size_t) (seconds * rate);
    std::vector<float> s (n), c (n), ws (n), wc (n), gains (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto angle = 2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / rate;
        s[i] = dryLevel * (float) std::sin (angle);
        c[i] = dryLevel * (float) std::cos (angle);
        ws[i] = wetRatio * s[i];
        wc[i] = wetRatio * c[i];
    }
    gain.prepare ((float) rate, (int) n);
    gain.process (s.data(), c.data(), ws.data(), wc.data(), gains.data(), (int) n, enabled);
    return n > 0 ? gains.back() : gain.autoGain;
}
} // namespace

TEST (AutoGain, settlesToTheLevelRatioWithinItsLimits)
{
    struct Case
    {
        float wetRatio, expected;
    };
    for (const auto& c :
         {Case{2.0f, 0.5f}, Case{0.5f, 2.0f}, Case{0.01f, 2.0f}, Case{100.0f, 0.03f}, Case{1.0f, 1.0f}})
    {
        AutoGain gain;
        EXPECT_NEAR (run (gain, 6.0, 0.3f, c.wetRatio, true), c.expected, 1.0e-3 * c.expected) << c.wetRatio;
    }
}

TEST (AutoGain, followsWithA250msTimeConstantOnceTheEnvelopesSettle)
{
    // With both envelopes already settled, the factor approaches 0.5 as 1 - 0.5 (1 - e^(-t / 250 ms)).
    AutoGain gain;
    run (gain, 4.0, 0.3f, 1.0f, true); // envelopes settled at equal levels, factor 1
    gain.dryPower *= 0.25f;            // jump the dry side a quarter: ratio 0.5 at once
    // Keep feeding dry at half the wet level, so the envelope stays where it was put.
    const auto after = run (gain, 0.25, 0.15f, 2.0f, true);
    EXPECT_NEAR (after, 0.5f + 0.5f * std::exp (-1.0f), 0.01f);
}

TEST (AutoGain, holdsThroughSilenceAndGlidesBackWhenSwitchedOff)
{
    AutoGain gain;
    run (gain, 6.0, 0.3f, 2.0f, true);
    EXPECT_NEAR (run (gain, 10.0, 0.0f, 2.0f, true), 0.5f, 2.0e-3f);

    AutoGain off;
    run (off, 6.0, 0.3f, 2.0f, true);
    EXPECT_NEAR (run (off, 0.25, 0.3f, 2.0f, false), 1.0f - 0.5f * std::exp (-1.0f), 2.0e-3f);
    // The single-precision glide comes to rest a few 1e-4 short of unity, where a step rounds away.
    EXPECT_NEAR (run (off, 3.0, 0.3f, 2.0f, false), 1.0f, 1.0e-3f);
}

TEST (AutoGain, anyBlockSizeGivesTheNumbersOfOneSampleAtATime)
{
    // The reference: each sample's envelopes, then its target, then the glide, one sample after
    // another, with the smoothing coefficients worked out here.
    struct Reference
    {
        float d = 0.0f, w = 0.0f, g = 1.0f;
        float step (float dl, float dr, float wl, float wr, bool enabled)
        {
            const auto envelope = 1.0f - std::exp (-1.0f / (AutoGain::envelopeSeconds * (float) rate));
            const auto glide = 1.0f - std::exp (-1.0f / (AutoGain::gainSeconds * (float) rate));
            d += (std::min (0.5f * (dl * dl + dr * dr), AutoGain::powerCeiling) - d) * envelope;
            w += (std::min (0.5f * (wl * wl + wr * wr), AutoGain::powerCeiling) - w) * envelope;
            if (! enabled)
                g += (1.0f - g) * glide;
            else if (d > AutoGain::silencePower)
                g += (std::clamp (std::sqrt ((d + 1.0e-12f) / (w + 1.0e-12f)),
                                  AutoGain::minGain,
                                  AutoGain::maxGain)
                      - g)
                     * glide;
            return g;
        }
    };

    // Loud, quiet enough to hold, and loud again, with the wet side at another level.
    auto dry = noise (6000, 0.5f, 3);
    const auto wet = noise (6000, 0.2f, 4);
    for (auto i = 2000; i < 4000; ++i)
        dry.left[(size_t) i] = dry.right[(size_t) i] = 0.0f;

    for (const auto enabled : {true, false})
    {
        for (const auto blockSize : {1, 5, 15, 16, 17, 31, 33, 100, 512, 4096})
        {
            AutoGain gain;
            gain.prepare ((float) rate, blockSize);
            Reference reference;
            std::vector<float> gains ((size_t) blockSize);
            for (size_t start = 0; start < dry.left.size(); start += (size_t) blockSize)
            {
                const auto n = std::min ((size_t) blockSize, dry.left.size() - start);
                gain.process (dry.left.data() + start,
                              dry.right.data() + start,
                              wet.left.data() + start,
                              wet.right.data() + start,
                              gains.data(),
                              (int) n,
                              enabled);
                for (size_t i = 0; i < n; ++i)
                {
                    const auto k = start + i;
                    ASSERT_EQ (gains[i],
                               reference.step (dry.left[k], dry.right[k], wet.left[k], wet.right[k], enabled))
                        << "block " << blockSize << ", sample " << k << (enabled ? "" : ", off");
                }
            }
            EXPECT_EQ (gain.autoGain, reference.g);
        }
    }
}

TEST (Mix, zeroMixIsTheAlignedDryTimesTheOutputGainUnlikeBypass)
{
    SaturationProcessor p;
    set (p, ParamID::mix, 0.0f);
    set (p, ParamID::out, -6.0f);
    set (p, ParamID::drive, 36.0f);
    p.prepareToPlay (rate, 128);
    const auto input = noise (4096, 0.5f, 21);
    const auto output = process (p, input, 128);
    const auto latency = p.getLatencySamples();
    const auto gain = std::pow (10.0, -6.0 / 20.0);
    for (size_t i = (size_t) latency; i < output.left.size(); ++i)
        ASSERT_NEAR (output.left[i], gain * input.left[i - (size_t) latency], 1.0e-6) << i;
}

TEST (Mix, aStepBecomesAStraight50msRamp)
{
    SaturationProcessor p;
    set (p, ParamID::mix, 0.0f);
    p.prepareToPlay (rate, 100);
    const Stereo silence{std::vector<float> (100), std::vector<float> (100)};
    process (p, silence, 100); // playing: a change before any audio would start there instead
    set (p, ParamID::mix, 100.0f);
    for (int done = 100; done <= 2400; done += 100)
    {
        process (p, silence, 100);
        ASSERT_NEAR (p.getEngine().getMixSmoother().getCurrentValue(), done / 2400.0, 1.0e-4) << done;
    }
}

TEST (Mix, fullMixWithUnityAutoGainIsTheWetSignal)
{
    // Auto gain off and settled: mix 100 % must not leak any dry signal. Compare with mix 99 %:
    // the difference is exactly 1 % of (dry - wet).
    auto render = [] (float mix)
    {
        SaturationProcessor p;
        set (p, ParamID::autogain, 0.0f);
        set (p, ParamID::type, 1.0f);
        set (p, ParamID::drive, 24.0f);
        set (p, ParamID::mix, mix);
        p.prepareToPlay (rate, 256);
        return process (p, sine (8192, 200.0, rate, 0.5f), 256);
    };
    SaturationProcessor dryOnly;
    set (dryOnly, ParamID::mix, 0.0f);
    dryOnly.prepareToPlay (rate, 256);
    const auto dry = process (dryOnly, sine (8192, 200.0, rate, 0.5f), 256);

    const auto wet = render (100.0f), mostlyWet = render (99.0f);
    for (size_t i = 4000; i < 8192; ++i)
        ASSERT_NEAR (mostlyWet.left[i], 0.99 * wet.left[i] + 0.01 * dry.left[i], 1.0e-5) << i;
}
