#include "engine/Characters.h"

#include <juce_core/juce_core.h>

#include "engine/VectorClones.h"

namespace Characters
{
namespace
{
// Always inlined, so that each clone below compiles the loop for its own instruction set.
template <typename Curve>
[[gnu::always_inline]] inline void
    shape (float* samples, int numSamples, float gStart, float gEnd, Curve curve) noexcept
{
    const auto gDelta = gEnd - gStart;
    const auto length = static_cast<float> (numSamples);

    if (juce::exactlyEqual (gDelta, 0.0f))
    {
        // A steady drive: every step of the ramp below would add exactly +0 (k x 0 / length).
        for (int k = 0; k < numSamples; ++k)
            samples[k] = curve (gStart * samples[k]);
        return;
    }
    for (int k = 0; k < numSamples; ++k)
    {
        const auto g = gStart + (static_cast<float> (k) * gDelta) / length;
        samples[k] = curve (g * samples[k]);
    }
}

// Each character gets its own loop, in vector clones.
KLEV_VECTOR_CLONES void shapeTape (float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    shape (samples, numSamples, gStart, gEnd, [] (float u) { return tape (u); });
}

KLEV_VECTOR_CLONES void shapeTube (float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    const TubeConstants k;
    shape (samples, numSamples, gStart, gEnd, [&k] (float u) { return tube (u, k); });
}

KLEV_VECTOR_CLONES void shapeTransistor (float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    shape (samples, numSamples, gStart, gEnd, [] (float u) { return transistor (u); });
}

KLEV_VECTOR_CLONES void shapeFuzz (float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    // Two passes with the bend stored in between: the same numbers as in one, but each pass's chain
    // of dependent operations is half as long, so the processor overlaps many more samples.
    const FuzzConstants k;
    shape (samples, numSamples, gStart, gEnd, [] (float u) { return fuzzBend (u); });
    for (int i = 0; i < numSamples; ++i)
        samples[i] = fuzzRound (samples[i], k);
}
} // namespace

void apply (Character character, float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    switch (character)
    {
        case Character::tube:
            shapeTube (samples, numSamples, gStart, gEnd);
            break;
        case Character::transistor:
            shapeTransistor (samples, numSamples, gStart, gEnd);
            break;
        case Character::fuzz:
            shapeFuzz (samples, numSamples, gStart, gEnd);
            break;
        case Character::tape:
        default:
            shapeTape (samples, numSamples, gStart, gEnd);
            break;
    }
}
} // namespace Characters
