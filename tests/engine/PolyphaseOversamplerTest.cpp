// The engine's oversampler against juce::dsp::Oversampling<float> built with the same arguments:
// the up-sampled blocks and the down-sampled output must be the same bit for bit, and so must the
// reported latency.
#include <cstring>

#include "engine/PolyphaseOversampler.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
struct Config
{
    size_t factorLog2;
    bool maximumQuality, integerLatency;
};

std::string describe (const Config& c)
{
    return std::to_string (1 << c.factorLog2) + "x, " + (c.maximumQuality ? "maximum" : "normal")
           + " quality, integer latency " + (c.integerLatency ? "on" : "off");
}

struct Pair
{
    explicit Pair (const Config& c)
        : reference (2,
                     c.factorLog2,
                     juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                     c.maximumQuality,
                     c.integerLatency)
        , lanes (c.factorLog2, c.maximumQuality, c.integerLatency)
    {
    }

    void initProcessing (size_t maxBlock)
    {
        reference.initProcessing (maxBlock);
        lanes.initProcessing (maxBlock);
    }

    juce::dsp::Oversampling<float> reference;
    PolyphaseOversampler lanes;
};

/** Index of the first sample whose bits differ, or -1. */
int firstDifference (const float* a, const float* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            return (int) i;
    return -1;
}

/** Runs the signal through both in blocks of the given sizes (cycled), with a curve between up
    and down so that the down path sees new content, and fails at the first differing bit. */
void expectSameBits (Pair& pair,
                     const Stereo& input,
                     const std::vector<int>& blockSizes,
                     const std::string& what)
{
    size_t next = 0;
    for (int start = 0; start < input.size();)
    {
        const auto n = std::min (blockSizes[next++ % blockSizes.size()], input.size() - start);
        juce::AudioBuffer<float> viaJuce (2, n), viaLanes (2, n);
        for (auto* buffer : {&viaJuce, &viaLanes})
        {
            buffer->copyFrom (0, 0, input.left.data() + start, n);
            buffer->copyFrom (1, 0, input.right.data() + start, n);
        }
        juce::dsp::AudioBlock<float> juceBlock (viaJuce), lanesBlock (viaLanes);

        auto juceUp = pair.reference.processSamplesUp (juceBlock);
        auto lanesUp = pair.lanes.processSamplesUp (lanesBlock);
        ASSERT_EQ (lanesUp.getNumSamples(), juceUp.getNumSamples()) << what;
        ASSERT_EQ (lanesUp.getNumChannels(), 2u) << what;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto at = firstDifference (lanesUp.getChannelPointer (ch),
                                             juceUp.getChannelPointer (ch),
                                             juceUp.getNumSamples());
            ASSERT_EQ (at, -1) << what << ": up-sampled channel " << ch << ", block at " << start << ": "
                               << lanesUp.getSample ((int) ch, at) << " vs "
                               << juceUp.getSample ((int) ch, at);
            for (auto* up : {&juceUp, &lanesUp})
                for (size_t i = 0; i < up->getNumSamples(); ++i)
                    up->setSample ((int) ch, (int) i, std::tanh (4.0f * up->getSample ((int) ch, (int) i)));
        }

        pair.reference.processSamplesDown (juceBlock);
        pair.lanes.processSamplesDown (lanesBlock);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto at =
                firstDifference (viaLanes.getReadPointer (ch), viaJuce.getReadPointer (ch), (size_t) n);
            ASSERT_EQ (at, -1) << what << ": output channel " << ch << ", sample " << start + at << ": "
                               << viaLanes.getSample (ch, at) << " vs " << viaJuce.getSample (ch, at);
        }
        start += n;
    }
}

/** Signal, then silence long enough for the filter states to decay below 1e-8, where a snap to
    zero at a block's end would show. */
Stereo withSilentTail (Stereo s, int tail)
{
    s.left.resize (s.left.size() + (size_t) tail, 0.0f);
    s.right.resize (s.right.size() + (size_t) tail, 0.0f);
    return s;
}

const Config engineConfig{2, true, true};
} // namespace

TEST (PolyphaseOversampler, reportsJucesLatencyAndFactorForEveryConfiguration)
{
    for (size_t factorLog2 = 1; factorLog2 <= 4; ++factorLog2)
    {
        for (const auto maximumQuality : {true, false})
        {
            for (const auto integerLatency : {true, false})
            {
                const Config c{factorLog2, maximumQuality, integerLatency};
                Pair pair (c);
                EXPECT_EQ (pair.lanes.getOversamplingFactor(), pair.reference.getOversamplingFactor())
                    << describe (c);
                // JUCE adds the whole-sample compensation only once prepared.
                EXPECT_EQ (pair.lanes.getLatencyInSamples(), pair.reference.getLatencyInSamples())
                    << describe (c);
                pair.initProcessing (512);
                EXPECT_EQ (pair.lanes.getLatencyInSamples(), pair.reference.getLatencyInSamples())
                    << describe (c);
            }
        }
    }
    Pair engine (engineConfig);
    engine.initProcessing (64);
    EXPECT_EQ (engine.lanes.getLatencyInSamples(), 6.0f);
}

TEST (PolyphaseOversampler, engineConfigurationMatchesJuceBitForBit)
{
    // Noise and sweeps at four rates; blocks of 1, 17, 512 and 4096 samples, a mix of them, state
    // carried across blocks; a silent tail decaying below 1e-8; then reset, and re-preparation
    // for a different block size, each followed by more signal.
    const std::vector<std::vector<int>> blockPatterns{{1}, {17}, {512}, {4096}, {1, 17, 512, 5, 300}};
    for (const auto rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        const Stereo signals[] = {withSilentTail (noise (6000, 0.9f, 5), 6000),
                                  withSilentTail (sweep (12000, rate, 0.9f, 0.48), 3000)};
        for (const auto& signal : signals)
        {
            for (const auto& pattern : blockPatterns)
            {
                const auto what = std::to_string ((int) rate) + " Hz, "
                                  + (&signal == signals ? "noise" : "sweep") + ", first block of "
                                  + std::to_string (pattern.front());
                Pair pair (engineConfig);
                pair.initProcessing (4096);
                expectSameBits (pair, signal, pattern, what);

                pair.reference.reset();
                pair.lanes.reset();
                expectSameBits (pair, signal, pattern, what + ", after reset");

                pair.initProcessing (700);
                expectSameBits (pair, signal, {700, 3}, what + ", re-prepared");
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST (PolyphaseOversampler, everyOtherConfigurationMatchesJuceBitForBit)
{
    // 2x to 16x, both qualities, with and without the whole-sample compensation (which in some of
    // them is 0 and then not applied).
    const auto input = withSilentTail (noise (3000, 0.9f, 9), 3000);
    for (size_t factorLog2 = 1; factorLog2 <= 4; ++factorLog2)
    {
        for (const auto maximumQuality : {true, false})
        {
            for (const auto integerLatency : {true, false})
            {
                const Config c{factorLog2, maximumQuality, integerLatency};
                Pair pair (c);
                pair.initProcessing (512);
                expectSameBits (pair, input, {1, 17, 512, 100}, describe (c));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}
