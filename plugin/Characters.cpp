/*
 * Multiplies each sample by a gliding gain and bends it through the chosen curve, picking that
 * curve once per block so that the sample loop never branches on the character.
 */
#include "plugin/Characters.h"

namespace Characters
{
namespace
{
template <typename Curve>
void shape (float* samples, int numSamples, float gStart, float gEnd, Curve curve) noexcept
{
    const auto gDelta = gEnd - gStart;
    const auto length = static_cast<float> (numSamples);

    for (int k = 0; k < numSamples; ++k)
    {
        // A glide from 1 to 2 over 4 samples gives 1, 1.25, 1.5 and 1.75. Dividing inside the loop
        // also means that an empty block never divides by its zero length.
        const auto g = gStart + (static_cast<float> (k) * gDelta) / length;
        samples[k] = curve (g * samples[k]);
    }
}
} // namespace

void apply (Character character, float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    switch (character)
    {
        case Character::tube:
        {
            const TubeConstants k;
            shape (samples, numSamples, gStart, gEnd, [&k] (float u) { return tube (u, k); });
            break;
        }
        case Character::transistor:
            shape (samples, numSamples, gStart, gEnd, [] (float u) { return transistor (u); });
            break;
        case Character::fuzz:
        {
            const FuzzConstants k;
            shape (samples, numSamples, gStart, gEnd, [&k] (float u) { return fuzz (u, k); });
            break;
        }
        // Shares its branch with default, so a value outside the enum still sounds, as tape.
        case Character::tape:
        default:
            shape (samples, numSamples, gStart, gEnd, [] (float u) { return tape (u); });
            break;
    }
}
} // namespace Characters
