#include "tools/render/Quantiser.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

Quantiser::Quantiser (int bitsPerSample, std::uint64_t seed)
    : bits (bitsPerSample)
    , scale (std::ldexp (1.0, bitsPerSample - 1)) // an n-bit code k reads back as k / 2^(n-1)
    , lowest (-scale)
    , highest (scale - 1.0)
    , state (seed == 0 ? defaultSeed : seed)
{
}

double Quantiser::nextUniform() noexcept
{
    // xorshift64*: cheap, and the same sequence on every machine.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<double> ((state * 0x2545f4914f6cdd1dull) >> 40) * 0x1.0p-24;
}

bool Quantiser::sitsOnGrid (const float* const* input, int numChannels, int numFrames) const noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
        {
            const auto v = static_cast<double> (input[ch][i]) * scale;
            if (! std::isfinite (v))
                continue; // written as 0, which is on the grid
            if (! juce::exactlyEqual (v, std::floor (v)) || v < lowest || v > highest)
                return false;
        }
    return true;
}

void Quantiser::convert (const float* const* input,
                         int* const* output,
                         int numChannels,
                         int numFrames) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
        {
            const auto magnitude = std::abs (input[ch][i]);
            if (! std::isfinite (magnitude))
                continue; // no level at all, so neither a peak nor a clip
            peak = std::max (peak, magnitude);
            // Full scale is 1.0; a sample at exactly 1.0 loses one LSB, which is no clip.
            if (magnitude > 1.0f)
                ++clipped;
        }

    const auto dither = bits <= 16 && ! sitsOnGrid (input, numChannels, numFrames);
    dithered = dithered || dither;
    const auto shift = std::ldexp (1.0, 32 - bits);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
        {
            auto v = static_cast<double> (input[ch][i]) * scale;
            if (! std::isfinite (v))
            {
                // Converting NaN or infinity to an integer is undefined; either is garbage from
                // upstream, not a level, so it becomes silence rather than full scale.
                output[ch][i] = 0;
                continue;
            }
            if (dither)
                v += nextUniform() - nextUniform();
            const auto code = std::clamp (std::nearbyint (v), lowest, highest); // ties to even
            output[ch][i] = static_cast<int> (code * shift);
        }
}
