// What hosts and damaged input can throw at the engine: blocks longer than announced in
// mid-stream, NaN, infinite and absurd samples, and unusable sample rates.
#include <limits>

#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
// Plain values of the type parameter; each test runs through all four.
const float characters[] = {0.0f, 1.0f, 2.0f, 3.0f};

// Applies these settings to whichever type is passed, not just tape. Call it before prepareToPlay,
// as the tests do, and override single parameters afterwards.
void loudTapeWithFlutter (SaturationProcessor& p, float type)
{
    set (p, ParamID::type, type);
    set (p, ParamID::drive, 24.0f);
    set (p, ParamID::tone, 30.0f);
    set (p, ParamID::flutter, 100.0f);
    set (p, ParamID::mix, 80.0f);
}

bool allFinite (const Stereo& s)
{
    return std::all_of (s.left.begin(), s.left.end(), [] (float x) { return std::isfinite (x); })
           && std::all_of (s.right.begin(), s.right.end(), [] (float x) { return std::isfinite (x); });
}

// Runs to the length of a, so b must be at least as long. A NaN difference loses the comparison
// inside std::max and is passed over, which is why the tests with damaged input check allFinite
// first.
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
        auto render = [&] (const std::vector<int>& sizes)
        {
            SaturationProcessor p;
            loudTapeWithFlutter (p, type);
            set (p, ParamID::flutter, 0.0f); // the drift is random per instance
            p.prepareToPlay (48000.0, 256);
            // The sizes repeat until the input is used up and the last block is shortened. In the
            // reference, 24000 samples make 93 blocks of 256 and one of 192; the multiples end
            // with a block of 4032, which splits into 15 of 256 and the same 192.
            auto out = processInBlocks (p, input, sizes);
            // Even after a 4096-sample block the engine must still be prepared for 256: long
            // blocks are to be split, not answered by preparing again.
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
            // The step alternates between 1 and 2, so from 12000 each group of three samples is
            // bad on the left only, then on both sides, then on the right only. This shows that
            // one channel's bad sample does not silence the other, and that good samples in
            // between survive.
            for (int i = burstStart; i < burstStart + burstLength; i += (i % 3) + 1)
            {
                damaged.left[(size_t) i] = value;
                damaged.right[(size_t) (i + 1)] = value;
                silenced.left[(size_t) i] = 0.0f;
                silenced.right[(size_t) (i + 1)] = 0.0f;
            }

            auto render = [&] (const Stereo& in)
            {
                SaturationProcessor p;
                loudTapeWithFlutter (p, type);
                p.prepareToPlay (48000.0, 512);
                p.getEngine().getFlutter().random.setSeed (11); // the same drift in both runs
                return process (p, in, 512);
            };
            const auto output = render (damaged);
            ASSERT_TRUE (allFinite (output)) << type << " " << value;
            // The difference must be exactly zero: a bad sample has to act just like a zero in the
            // input, leaving no trace in filters, envelopes or delay lines.
            EXPECT_EQ (largestDifference (output, render (silenced)), 0.0f) << type << " " << value;
        }
    }
}

TEST (Robustness, absurdlyLoudInputKeepsTheOutputFiniteAndRecovers)
{
    constexpr int rate = 48000;
    // Twelve seconds leave room for recovery: the burst is 64 samples at second 1, and the
    // comparison covers only the last second, ten seconds later.
    const auto clean = noise (12 * rate, 0.3f, 4);
    for (const auto type : characters)
    {
        for (const auto value :
             {1.0e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()})
        {
            auto damaged = clean;
            for (int i = rate; i < rate + 64; ++i)
                damaged.left[(size_t) i] = damaged.right[(size_t) i] = value;

            auto render = [&] (const Stereo& in)
            {
                SaturationProcessor p;
                loudTapeWithFlutter (p, type);
                set (p, ParamID::out, 12.0f);
                p.prepareToPlay (rate, 512);
                p.getEngine().getFlutter().random.setSeed (11);
                return process (p, in, 512);
            };
            const auto output = render (damaged);
            ASSERT_TRUE (allFinite (output)) << type << " " << value;
            // Auto-gain's 400 ms envelopes need a few seconds to forget +80 dBFS; then it is the same sound.
            EXPECT_LT (largestDifference (output, render (clean), 11 * rate), 1.0e-3f)
                << type << " " << value;
        }
    }
}

TEST (Robustness, unusableSampleRatesKeepTheLastGoodOne)
{
    for (const auto rate :
         {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        // A new processor for each rate, so that the first prepareToPlay has no earlier good rate
        // to fall back on.
        SaturationProcessor p;
        loudTapeWithFlutter (p, 0.0f);
        p.prepareToPlay (rate, 256);
        // The reported latency reveals which rate is in use, 78 samples at 48 kHz and 150 at 96
        // kHz. NaN needs its own case because it compares false with everything, so a plain check
        // for rate <= 0 would not stop it.
        EXPECT_EQ (p.getLatencySamples(), 78) << "48 kHz before any usable rate, at " << rate;
        EXPECT_TRUE (allFinite (process (p, noise (4800, 0.4f, 2), 256))) << rate;

        p.prepareToPlay (96000.0, 256);
        // The bad rate now follows a good one, and 96 kHz must be kept rather than the 48 kHz
        // default.
        p.prepareToPlay (rate, 256);
        EXPECT_EQ (p.getLatencySamples(), 150) << "96 kHz kept, at " << rate;
        EXPECT_TRUE (allFinite (process (p, noise (9600, 0.4f, 2), 256))) << rate;
    }
}
