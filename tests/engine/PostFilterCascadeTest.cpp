// The post filters' fused stereo pass against JUCE's own IIR filters run one after another over
// each block, as separate objects per channel: the output must be the same bit for bit.
#include <cstring>
#include <utility>

#include "engine/PostFilters.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
/** The chain built from JUCE's filter class, sharing nothing with PostFilters but the designs. */
struct JuceChain
{
    using Filter = juce::dsp::IIR::Filter<float>;
    std::array<Filter, 2> headBump, lowPass, toneLow, toneHigh;
    float dcX1[2]{}, dcY1[2]{};

    /** Copies of the designs PostFilters made, so that JUCE's filters run on their own objects. */
    void takeDesigns (const PostFilters& designs)
    {
        auto copy = [] (const PostFilters::Coefficients& c) { return new PostFilters::Coefficients (c); };
        for (int ch = 0; ch < 2; ++ch)
        {
            headBump[(size_t) ch].coefficients = copy (designs.headBumpCoefficients());
            lowPass[(size_t) ch].coefficients = copy (designs.lowPassCoefficients());
            toneLow[(size_t) ch].coefficients = copy (designs.toneLowCoefficients());
            toneHigh[(size_t) ch].coefficients = copy (designs.toneHighCoefficients());
        }
    }

    void process (float* const* channels, int n, Character character, bool tilt)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto* x = channels[ch];
            for (int i = 0; i < n; ++i)
            {
                dcY1[ch] = (x[i] - dcX1[ch]) + 0.9995f * dcY1[ch];
                dcX1[ch] = x[i];
                x[i] = dcY1[ch];
            }
            float* one[] = {x};
            juce::dsp::AudioBlock<float> block (one, 1, (size_t) n);
            const juce::dsp::ProcessContextReplacing<float> context (block);
            if (character == Character::tape)
                headBump[ch].process (context);
            if (character == Character::tape || character == Character::fuzz)
                lowPass[ch].process (context);
            if (tilt)
            {
                toneLow[ch].process (context);
                toneHigh[ch].process (context);
            }
        }
    }

    void reset()
    {
        for (auto* role : {&headBump, &lowPass, &toneLow, &toneHigh})
            for (auto& f : *role)
                f.reset();
        dcX1[0] = dcX1[1] = dcY1[0] = dcY1[1] = 0.0f;
    }
};

/** The settings of one stretch of the signal. */
struct Stretch
{
    Character character;
    float driveDb, tone;
};
} // namespace

TEST (PostFilterCascade, equalsJucesFiltersBitForBit)
{
    // Every route through the chain, redesigns and a reset in the middle, at four rates and four
    // block sizes.
    const Stretch stretches[] = {
        {Character::tape, 0.0f, 0.0f},
        {Character::tape, 36.0f, 0.8f},
        {Character::fuzz, 36.0f, 0.8f},
        {Character::tube, 10.0f, -1.0f},
        {Character::transistor, 10.0f, 0.0f},
        {Character::tape, 20.0f, 0.3f},
        {Character::fuzz, 0.0f, 0.0f},
    };
    for (const auto rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        for (const auto blockSize : {1, 17, 512, 4096})
        {
            for (const auto& kind : {"noise", "sweep"})
            {
                const auto what = std::string (kind) + " at " + std::to_string ((int) rate)
                                  + " Hz, blocks of " + std::to_string (blockSize);
                constexpr int stretchLength = 6000;
                auto input = std::string (kind) == "noise" ? noise (stretchLength * 7, 0.9f, 11)
                                                           : sweep (stretchLength * 7, rate, 0.9f, 0.45);
                // Silence, then (after the reset) a whisper at -180 dB, whose states are small
                // enough that a snap to zero at a block's end would show.
                for (int i = 2 * stretchLength; i < 3 * stretchLength; ++i)
                    input.left[(size_t) i] = input.right[(size_t) i] = 0.0f;
                for (int i = 5 * stretchLength; i < 6 * stretchLength; ++i)
                {
                    input.left[(size_t) i] *= 1.0e-9f;
                    input.right[(size_t) i] *= 1.0e-9f;
                }

                PostFilters fused;
                JuceChain reference;
                auto expected = input, actual = input;
                size_t stretch = 0;
                for (int start = 0; start < input.size(); start += blockSize)
                {
                    const auto n = std::min (blockSize, input.size() - start);
                    if (std::exchange (stretch, (size_t) (start / stretchLength)) == 4 && stretch == 5)
                    {
                        fused.reset();
                        reference.reset();
                    }
                    const auto& s = stretches[stretch];
                    if (fused.needsRedesign (s.character, s.driveDb, s.tone))
                    {
                        fused.setupFilters (rate, s.character, s.driveDb, s.tone);
                        reference.takeDesigns (fused);
                    }
                    const auto tilt = std::abs (s.tone) > 0.005f;
                    float* expectedChannels[] = {expected.left.data() + start, expected.right.data() + start};
                    reference.process (expectedChannels, n, s.character, tilt);
                    fused.process (actual.left.data() + start,
                                   actual.right.data() + start,
                                   n,
                                   s.character,
                                   tilt);
                }
                for (size_t i = 0; i < expected.left.size(); ++i)
                {
                    if (std::memcmp (&expected.left[i], &actual.left[i], sizeof (float)) != 0
                        || std::memcmp (&expected.right[i], &actual.right[i], sizeof (float)) != 0)
                    {
                        ADD_FAILURE()
                            << what << ": sample " << i << " is " << actual.left[i] << " " << actual.right[i]
                            << ", JUCE gives " << expected.left[i] << " " << expected.right[i];
                        break;
                    }
                }
            }
        }
    }
}
