// What hosts and damaged input can throw at the engine: blocks longer than announced in
// mid-stream, NaN, infinite and absurd samples, and unusable sample rates.
#include <limits>

#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
const float characters[] = {0.0f, 1.0f, 2.0f, 3.0f};

// The type argument picks the character, so these settings serve all four and not only tape.
// Callers apply it before prepareToPlay and then override single parameters, which works because
// the later set wins.
void loudTapeWithFlutter (SaturationProcessor& p, float type)
{
    set (p, ParamID::type, type);
    set (p, ParamID::drive, 24.0f);
    set (p, ParamID::tone, 30.0f);
    set (p, ParamID::flutter, 100.0f);
    set (p, ParamID::mix, 80.0f);
}

// Infinities and NaN both fail here, on either channel.
bool allFinite (const Stereo& s)
{
    return std::all_of (s.left.begin(), s.left.end(), [] (float x) { return std::isfinite (x); })
           && std::all_of (s.right.begin(), s.right.end(), [] (float x) { return std::isfinite (x); });
}

// Peak absolute difference over both channels from sample index from onwards. The loop runs to the
// length of a, so b must be at least as long. A NaN never replaces d, because comparisons with it
// are false, so finiteness is a separate question for allFinite.
float largestDifference (const Stereo& a, const Stereo& b, int from = 0)
{
    float d = 0.0f;
    for (int i = from; i < a.size(); ++i)
        d = std::max ({d,
                       std::abs (a.left[(size_t) i] - b.left[(size_t) i]),
                       std::abs (a.right[(size_t) i] - b.right[(size_t) i])});
    return d;
}
} // namespace

TEST (Robustness, longerBlocksInMidStreamSoundLikeAnnouncedOnes)
{
    const auto input = noise (24000, 0.4f, 5);
    for (const auto type : characters)
    {
        // Renders the same input with a fresh processor each time, so the block sizes are the only
        // thing that differs between two results.
        auto render = [&] (const std::vector<int>& sizes)
        {
            SaturationProcessor p;
            loudTapeWithFlutter (p, type);
            set (p, ParamID::flutter, 0.0f); // the drift is random per instance
            p.prepareToPlay (48000.0, 256);
            auto out = processInBlocks (p, input, sizes);
            // Longer blocks must be handled without preparing again for the larger size. This is
            // an EXPECT because a fatal ASSERT returns without a value, which a lambda returning
            // audio can't do.
            EXPECT_EQ (p.getEngine().getPreparedBlockSize(), 256);
            return out;
        };
        const auto reference = render ({256});

        // Multiples of the announced size run as exactly those blocks.
        EXPECT_EQ (largestDifference (render ({256, 1024, 256, 4096, 512}), reference), 0.0f) << type;
        // Other lengths split differently; the sound is the same to float precision.
        EXPECT_LT (largestDifference (render ({256, 1000, 77, 3001}), reference), 1.0e-6f) << type;
    }
}

TEST (Robustness, nonFiniteInputIsSilenceAndTheSoundComesRightBack)
{
    constexpr int length = 48000, burstStart = 12000, burstLength = 300;
    const auto clean = noise (length, 0.4f, 9);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};

    for (const auto type : characters)
    {
        for (const auto value : bad)
        {
            auto damaged = clean, silenced = clean;
            // The step alternates between 1 and 2: i runs 12000, 12001, 12003, 12004 and so on.
            // With the right channel hit one sample later, each group of three samples has one bad
            // on the left only, one bad on both and one bad on the right only. That covers damage
            // to a single channel as well as to both.
            for (int i = burstStart; i < burstStart + burstLength; i += (i % 3) + 1)
            {
                damaged.left[(size_t) i] = value;
                damaged.right[(size_t) (i + 1)] = value;
                silenced.left[(size_t) i] = 0.0f;
                silenced.right[(size_t) (i + 1)] = 0.0f;
            }

            // Both renders must use identical settings and the same seed, or the exact comparison
            // below would measure the drift instead of the handling of bad samples.
            auto render = [&] (const Stereo& in)
            {
                SaturationProcessor p;
                loudTapeWithFlutter (p, type);
                p.prepareToPlay (48000.0, 512);
                p.getEngine().getFlutter().random.setSeed (11); // the same drift in both runs
                return process (p, in, 512);
            };
            const auto output = render (damaged);
            // Has to come before the comparison, since largestDifference passes over NaN. ASSERT
            // ends the whole test at the first bad combination.
            ASSERT_TRUE (allFinite (output)) << type << " " << value;
            // Zero difference over the full length means two things: a bad sample acts exactly
            // like a zero in its own channel, and nothing of it lingers in filters, delay or gain
            // after the burst.
            EXPECT_EQ (largestDifference (output, render (silenced)), 0.0f) << type << " " << value;
        }
    }
}

TEST (Robustness, absurdlyLoudInputKeepsTheOutputFiniteAndRecovers)
{
    constexpr int rate = 48000;
    const auto clean = noise (12 * rate, 0.3f, 4);
    for (const auto type : characters)
    {
        for (const auto value :
             {1.0e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()})
        {
            auto damaged = clean;
            // The burst is 64 samples long and starts one second in, so the engine has already
            // settled on normal signal when it hits.
            for (int i = rate; i < rate + 64; ++i)
                damaged.left[(size_t) i] = damaged.right[(size_t) i] = value;

            auto render = [&] (const Stereo& in)
            {
                SaturationProcessor p;
                loudTapeWithFlutter (p, type);
                // 12 dB is a further gain of about four, which makes overflow more likely for
                // values already close to the float maximum.
                set (p, ParamID::out, 12.0f);
                p.prepareToPlay (rate, 512);
                p.getEngine().getFlutter().random.setSeed (11);
                return process (p, in, 512);
            };
            const auto output = render (damaged);
            // Finiteness is required over the whole output, burst included, while the comparison
            // below looks only at the last second, ten seconds after the burst.
            ASSERT_TRUE (allFinite (output)) << type << " " << value;
            // Auto-gain's 400 ms envelopes need a few seconds to forget +80 dBFS; then it is the same sound.
            EXPECT_LT (largestDifference (output, render (clean), 11 * rate), 1.0e-3f)
                << type << " " << value;
        }
    }
}

TEST (Robustness, unusableSampleRatesKeepTheLastGoodOne)
{
    // The last two rates lie just outside the supported range and pin down its limits. NaN needs
    // its own case because it is neither below the minimum nor above the maximum in a plain
    // comparison.
    for (const auto rate : {0.0,
                            -44100.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            SaturationEngine::minimumSampleRate - 1.0,
                            SaturationEngine::maximumSampleRate + 1.0})
    {
        SaturationProcessor p;
        loudTapeWithFlutter (p, 0.0f);
        p.prepareToPlay (rate, 256);
        // The latency reveals which rate is in use: 1.5 ms at 48 kHz is 72 samples, plus 6 makes
        // 78. At 96 kHz, further down, it is 144 + 6 = 150.
        EXPECT_EQ (p.getLatencySamples(), 78) << "48 kHz before any usable rate, at " << rate;
        EXPECT_TRUE (allFinite (process (p, noise (4800, 0.4f, 2), 256))) << rate;

        // A good rate followed by an unusable one shows that the fallback is the last accepted
        // rate and not a fixed 48 kHz.
        p.prepareToPlay (96000.0, 256);
        p.prepareToPlay (rate, 256);
        EXPECT_EQ (p.getLatencySamples(), 150) << "96 kHz kept, at " << rate;
        EXPECT_TRUE (allFinite (process (p, noise (9600, 0.4f, 2), 256))) << rate;
    }
}

TEST (Robustness, everySupportedRateGivesFiniteOutputAlignedWithTheLatency)
{
    // At low rates the fixed design frequencies of the tone shelves and the head bump pass Nyquist;
    // at high ones the 1.5 ms delay and the wobble outgrow a fixed ring.
    const double rates[] = {SaturationEngine::minimumSampleRate,
                            2000.0,
                            4000.0,
                            8000.0,
                            11025.0,
                            22050.0,
                            44100.0,
                            48000.0,
                            96000.0,
                            192000.0,
                            384000.0,
                            768000.0,
                            1920000.0,
                            SaturationEngine::maximumSampleRate};
    for (const auto rate : rates)
    {
        constexpr int blockSize = 512;
        // For example, 44100 Hz gives 66.15, rounded to 66, plus 6 is 72 samples.
        const auto expectedLatency = (int) std::round (rate * 0.0015) + 6;
        // At high rates the latency outgrows a fixed length: 1920000 Hz has 2886 samples of it, so
        // the input becomes 8658. At least two thirds of the output then carries delayed signal
        // rather than the leading zeros.
        const auto input = noise (std::max (3 * expectedLatency, 4096), 0.5f, 5);
        for (const auto type : characters)
        {
            for (const auto tone : {-100.0f, 100.0f})
            {
                const auto what = std::to_string (rate) + " Hz, type " + std::to_string (type) + ", tone "
                                  + std::to_string (tone);
                // Mix and bypass are set after the shared settings and replace the 80 % mix. The
                // drive of 24 dB and full flutter stay on, so the dry path is checked while the
                // wet settings are extreme.
                const auto run = [&] (float mix, bool bypass)
                {
                    SaturationProcessor p;
                    loudTapeWithFlutter (p, type);
                    set (p, ParamID::tone, tone);
                    set (p, ParamID::mix, mix);
                    set (p, ParamID::bypass, bypass ? 1.0f : 0.0f);
                    p.prepareToPlay (rate, blockSize);
                    EXPECT_EQ (p.getLatencySamples(), expectedLatency) << what;
                    return process (p, input, blockSize);
                };

                // Fully wet output has no simple expected value, so only its finiteness is
                // checked.
                EXPECT_TRUE (allFinite (run (100.0f, false))) << what;

                // Mix 0 and bypass both give the input delayed by the reported latency, exactly.
                for (const auto& output : {run (0.0f, false), run (100.0f, true)})
                {
                    // The copy only provides the right size; the loop overwrites every sample,
                    // with zeros until the latency has passed.
                    Stereo delayed = input;
                    for (int i = 0; i < input.size(); ++i)
                    {
                        const auto from = i - expectedLatency;
                        delayed.left[(size_t) i] = from >= 0 ? input.left[(size_t) from] : 0.0f;
                        delayed.right[(size_t) i] = from >= 0 ? input.right[(size_t) from] : 0.0f;
                    }
                    ASSERT_EQ (largestDifference (output, delayed), 0.0f) << what;
                }
            }
        }
    }
}

TEST (Robustness, theFiltersStayStableForSecondsAtTheExtremeRates)
{
    // A filter that is unstable at some rate only shows once its error has grown: run long enough
    // at both ends, every character at full drive, tone and flutter, with a DC offset, and compare
    // the level with the same settings at 48 kHz.
    const auto lastQuarterPeak = [] (double rate, float type)
    {
        SaturationProcessor p;
        loudTapeWithFlutter (p, type);
        set (p, ParamID::drive, 36.0f);
        set (p, ParamID::tone, 100.0f);
        // Auto-gain could turn a growing level down again and hide the instability.
        set (p, ParamID::autogain, 0.0f);
        set (p, ParamID::mix, 100.0f);
        p.prepareToPlay (rate, 4096);
        // The slow rates get 20 seconds because they run far fewer samples per second, and an
        // error grows with the samples processed. At the high end 1.5 seconds already gives a
        // great many.
        auto input = noise ((int) (rate < 10000.0 ? 20.0 * rate : 1.5 * rate), 0.3f, 8);
        for (auto* channel : {&input.left, &input.right})
            for (auto& x : *channel)
                x += 0.1f;
        const auto output = process (p, input, 4096);
        // Infinity stands for a failed render, so a rate with non-finite output can't pass the
        // less-than check below.
        float peak = std::numeric_limits<float>::infinity();
        if (allFinite (output))
        {
            peak = 0.0f;
            // Only the last quarter counts, after the start has settled and any growth has had
            // time to show. At 48 kHz that is the final 18000 of 72000 samples.
            for (auto i = output.size() - output.size() / 4; i < output.size(); ++i)
                peak = std::max (peak, std::abs (output.left[(size_t) i]));
        }
        return peak;
    };

    for (const auto type : characters)
    {
        // Each character gets its own yardstick, because their levels differ. The factor of two
        // leaves 6 dB for the effect of the rate itself.
        const auto usual = lastQuarterPeak (48000.0, type);
        for (const auto rate : {SaturationEngine::minimumSampleRate, SaturationEngine::maximumSampleRate})
            EXPECT_LT (lastQuarterPeak (rate, type), 2.0f * usual) << rate << " Hz, type " << type;
    }
}
