// The oversampling qualities: each reports its own latency and keeps the dry and wet paths on it,
// folds less than the one below it, and leaves the harmonics below half the rate as they were.
// The antialiased "Fuzz" of the highest quality is held to an antiderivative computed here.
#include <cmath>
#include <map>
#include <optional>

#include "engine/FuzzAntialiaser.h"
#include "tests/sound/SoundMeasures.h"
#include "tools/measure/CurveReferences.h"

using namespace testing_support;

namespace
{
constexpr Oversampling qualities[] = {Oversampling::x4, Oversampling::x8, Oversampling::x16};

std::string nameOf (Oversampling o)
{
    return std::to_string (factorOf (o)) + "x";
}

/** The amplitude of the left channel's component at `frequency`, one DFT over whole periods. */
double amplitudeAt (const Stereo& s, double frequency, int from, int length)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto angle = 2.0 * juce::MathConstants<double>::pi * frequency * i / sound::rate;
        re += s.left[(size_t) (from + i)] * std::cos (angle);
        im -= s.left[(size_t) (from + i)] * std::sin (angle);
    }
    return 2.0 * std::hypot (re, im) / length;
}

/** The fuzz curve's integral from 0 to x, by Simpson's rule on a fine grid (the bend at zero is
    an end point of every piece). */
double integralOfFuzz (double x)
{
    const int steps = 20000;
    const auto h = x / steps;
    double sum = curve_reference::fuzz (0.0) + curve_reference::fuzz (x);
    for (int i = 1; i < steps; ++i)
        sum += (i % 2 == 1 ? 4.0 : 2.0) * curve_reference::fuzz (i * h);
    return sum * h / 3.0;
}
} // namespace

TEST (Oversampling, everyQualityHasTheSameLatencyAndKeepsTheDryPathOnIt)
{
    for (const auto quality : qualities)
        for (const auto rate : {44100.0, 48000.0, 96000.0})
        {
            SCOPED_TRACE (nameOf (quality) + " at " + std::to_string ((int) rate) + " Hz");
            SaturationProcessor p;
            set (p, ParamID::type, 3.0f);
            set (p, ParamID::drive, 30.0f);
            set (p, ParamID::mix, 0.0f);
            p.getEngine().setOversampling (quality);
            p.prepareToPlay (rate, 512);
            // The stages beyond 4x run at ever higher rates and add less than the rounding to whole
            // samples leaves: every quality has 4x's latency, so switching never moves a track.
            const auto latency = p.getLatencySamples();
            EXPECT_EQ (latency, p.getEngine().getBaseDelaySamples() + 6);

            // Mix 0 %: the input delayed by the latency, bit for bit.
            const auto input = noise (4000, 0.8f, 3);
            const auto output = process (p, input, 333);
            for (int i = 0; i < input.size(); ++i)
            {
                const auto expected = i >= latency ? input.left[(size_t) (i - latency)] : 0.0f;
                ASSERT_EQ (output.left[(size_t) i], expected) << "sample " << i;
            }
        }
}

TEST (Oversampling, theWetPathLiesOnTheReportedLatencyAtEveryQuality)
{
    // Nearly linear settings and a quiet 1 kHz tone: the wet output is the input delayed by the
    // latency through the DC blocker (computed here in double precision), to well within 0.2 %.
    constexpr double rate = 48000.0;
    constexpr float amplitude = 0.01f;
    const auto input = sine (24000, 1000.0, rate, amplitude);
    for (const auto quality : qualities)
    {
        SaturationProcessor p;
        makeNearlyLinear (p);
        p.getEngine().setOversampling (quality);
        p.prepareToPlay (rate, 512);
        const auto output = process (p, input, 512);
        const auto latency = p.getLatencySamples();
        const auto worst = worstAgainstDelayedAndDcBlocked (input, output, latency, 12001);
        EXPECT_LT (worst, 0.002 * amplitude) << nameOf (quality);
    }
}

TEST (Oversampling, higherQualitiesFoldLessAndKeepTheHarmonicsBelowHalfTheRate)
{
    // A 9.5 kHz sine at -6 dBFS through each character at 24 dB: the energy that is neither DC nor
    // a harmonic falls with each quality, to -60 dBc or less at 16x for every character. A 1 kHz
    // sine at 18 dB keeps its harmonics (2 to 10, those above -80 dBc) within 0.1 dB of 4x's.
    const auto settle = (int) sound::rate, length = 4800;
    const auto high = sound::sineWave (settle + length, 9500.0, -6.0);
    const auto low = sound::sineWave (settle / 2 + length, 1000.0, -12.0);
    const auto harmonicsOf = [&] (const Stereo& s)
    {
        std::vector<double> dbc;
        const auto a1 = amplitudeAt (s, 1000.0, settle / 2, length);
        for (int h = 2; h <= 10; ++h)
            dbc.push_back (20.0 * std::log10 (amplitudeAt (s, h * 1000.0, settle / 2, length) / a1));
        return dbc;
    };
    for (int type = 0; type < 4; ++type)
    {
        std::map<Oversampling, double> folded;
        std::map<Oversampling, std::vector<double>> harmonics;
        for (const auto quality : qualities)
        {
            const auto configure = [&] (float drive)
            {
                return [=] (SaturationProcessor& p)
                {
                    set (p, ParamID::type, (float) type);
                    set (p, ParamID::drive, drive);
                    set (p, ParamID::autogain, 0.0f);
                    p.getEngine().setOversampling (quality);
                };
            };
            folded[quality] =
                sound::nonHarmonicDb (sound::render (configure (24.0f), high), 9500.0, settle, length);
            harmonics[quality] = harmonicsOf (sound::render (configure (18.0f), low));
        }
        SCOPED_TRACE ("type " + std::to_string (type) + ": " + std::to_string (folded[Oversampling::x4])
                      + ", " + std::to_string (folded[Oversampling::x8]) + ", "
                      + std::to_string (folded[Oversampling::x16]) + " dBc");
        EXPECT_LT (folded[Oversampling::x8], folded[Oversampling::x4] - 3.0);
        EXPECT_LT (folded[Oversampling::x16], folded[Oversampling::x8] - 3.0);
        EXPECT_LE (folded[Oversampling::x16], -60.0);
        for (const auto quality : {Oversampling::x8, Oversampling::x16})
            for (size_t h = 0; h < harmonics[quality].size(); ++h)
            {
                if (harmonics[Oversampling::x4][h] > -80.0)
                {
                    EXPECT_NEAR (harmonics[quality][h], harmonics[Oversampling::x4][h], 0.1)
                        << nameOf (quality) << " harmonic " << h + 2;
                }
            }
    }
}

TEST (Oversampling, theAntialiasedFuzzIsTheCurvesMeanOverEachStep)
{
    FuzzAntialiaser::tabulate();
    for (const auto x : {-12.0, -8.0, -3.7, -1.0, -0.01, 0.0, 0.002, 0.5, 2.25, 7.99, 8.0, 30.0})
    {
        const auto reference = std::abs (x) <= 8.0
                                   ? integralOfFuzz (x)
                                   : integralOfFuzz (std::copysign (8.0, x))
                                         + (x - std::copysign (8.0, x)) * curve_reference::fuzz (x);
        EXPECT_NEAR (FuzzAntialiaser::antiderivative (x), reference, 1e-9) << "x = " << x;
        EXPECT_NEAR (FuzzAntialiaser::curve (x), curve_reference::fuzz (x), 1e-15) << "x = " << x;
    }

    // A steady input gives the curve itself; a step from a to b the mean of the curve over it.
    struct Step
    {
        float from, to;
    };
    for (const auto& [from, to] :
         {Step{0.3f, 0.3f}, Step{-0.5f, 0.75f}, Step{2.0f, -1.0f}, Step{0.1f, 0.10001f}})
    {
        FuzzAntialiaser antialiaser;
        antialiaser.prepare (2);
        float samples[] = {from, to};
        antialiaser.process (samples, 2, 1.0f, 1.0f);
        const auto mean = juce::exactlyEqual (from, to)
                              ? curve_reference::fuzz (from)
                              : (integralOfFuzz (to) - integralOfFuzz (from)) / ((double) to - from);
        EXPECT_NEAR (samples[0], curve_reference::fuzz (from), 1e-6) << from;
        EXPECT_NEAR (samples[1], mean, 1e-6) << from << " to " << to;
    }
}

TEST (Oversampling, aChangeOfQualityWhileRunningFadesWithoutAClickAndThenSoundsAsThatQuality)
{
    // A 3 kHz tone through Fuzz at 24 dB; the quality changes at 0.25 s, in a block of 333. The
    // output moves from one render to the other within the fade, never further than -60 dBFS
    // outside the range the two span, and once the DC blocker has forgotten the old quality's
    // offset and the filters' slowest states have settled it is the new quality's render to within
    // -80 dBFS.
    constexpr double rate = 48000.0;
    const auto input = sine (48000, 3000.0, rate, 0.5f);
    const auto renderAt = [&] (Oversampling first, std::optional<Oversampling> then)
    {
        SaturationProcessor p;
        set (p, ParamID::type, 3.0f);
        set (p, ParamID::drive, 24.0f);
        set (p, ParamID::autogain, 0.0f);
        p.getEngine().setOversampling (first);
        p.prepareToPlay (rate, 512);
        auto output = process (p, slice (input, 0, 12000), 333);
        if (then)
            p.getEngine().setOversampling (*then);
        const auto rest = process (p, slice (input, 12000, input.size()), 333);
        output.left.insert (output.left.end(), rest.left.begin(), rest.left.end());
        return output.left;
    };
    for (const auto& [from, to] : {std::pair{Oversampling::x4, Oversampling::x16},
                                   std::pair{Oversampling::x16, Oversampling::x8},
                                   std::pair{Oversampling::x8, Oversampling::x4}})
    {
        SCOPED_TRACE (nameOf (from) + " to " + nameOf (to));
        const auto before = renderAt (from, std::nullopt), after = renderAt (to, std::nullopt);
        const auto switched = renderAt (from, to);
        const auto fadeEnd =
            12000
            + (int) ((SaturationEngine::qualityWarmUpSeconds + SaturationEngine::qualityFadeSeconds) * rate);
        for (int i = 0; i < fadeEnd; ++i)
        {
            const auto low = std::min (before[(size_t) i], after[(size_t) i]);
            const auto high = std::max (before[(size_t) i], after[(size_t) i]);
            ASSERT_GE (switched[(size_t) i], low - 1e-3f) << "sample " << i;
            ASSERT_LE (switched[(size_t) i], high + 1e-3f) << "sample " << i;
        }
        // The DC blocker and the latency compensation's allpass remember the old quality a while.
        for (int i = (int) switched.size() - 4800; i < (int) switched.size(); ++i)
            ASSERT_NEAR (switched[(size_t) i], after[(size_t) i], 1e-4f) << "sample " << i;
    }
}
