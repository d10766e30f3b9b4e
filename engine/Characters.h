#pragma once

#include <cmath>

#include "engine/FastMath.h"
#include "engine/Character.h"

/** The four memoryless transfer curves, applied at the 4x oversampled rate.
    Real-time safe: no allocation, no state. exp and tanh come from FastMath so that the loops
    over whole oversampled channels vectorise; pow(x, 1/4) is two square roots. */
namespace Characters
{
/** Soft rational term mixed into tanh: keeps a little slope at high drive. */
inline float tape (float u) noexcept
{
    return 0.15f * u / (1.0f + std::abs (u)) + 0.85f * FastMath::tanh (u);
}

/** tanh biased by 0.35 for even harmonics; offset removed and slope at 0 brought back to 1. */
struct TubeConstants
{
    float bias = std::tanh (0.35f);
    float slope = 1.0f / (1.0f - bias * bias);
};
inline float tube (float u, const TubeConstants& k) noexcept
{
    return (FastMath::tanh (u + 0.35f) - k.bias) * k.slope;
}

/** Harder knee than tanh, odd symmetric. */
inline float transistor (float u) noexcept
{
    const auto a = std::abs (u);
    return u / std::sqrt (std::sqrt (1.0f + u * u * a * a));
}

/** Asymmetric exponential clipper with about 14.3 dB of extra small-signal gain. */
struct FuzzConstants
{
    float inverseNorm = 1.0f / std::tanh (1.6f);
};
/** The fuzz curve's first half: the asymmetric exponential bend, scaled for the tanh that follows. */
inline float fuzzBend (float u) noexcept
{
    // Positive half bends with e^-v, negative half with e^1.4v scaled by 1/1.4: one exp serves both.
    const auto v = 3.0f * u;
    const auto positive = v >= 0.0f;
    const auto bend = 1.0f - FastMath::exp (positive ? -v : 1.4f * v);
    const auto a = positive ? bend : bend / -1.4f;
    return 1.6f * a;
}
/** The fuzz curve's second half: the normalised tanh of the bend. */
inline float fuzzRound (float bent, const FuzzConstants& k) noexcept
{
    return FastMath::tanh (bent) * k.inverseNorm;
}
inline float fuzz (float u, const FuzzConstants& k) noexcept
{
    return fuzzRound (fuzzBend (u), k);
}

/** One character's curve, point by point, for code outside the audio loops (the editor's display
    draws and analyses exactly what the engine computes). Holds the characters' constants, so build
    it once and call it many times. */
class Curve
{
public:
    explicit Curve (Character c) noexcept
        : character (c)
    {
    }

    float operator() (float u) const noexcept
    {
        switch (character)
        {
            case Character::tube:
                return tube (u, tubeConstants);
            case Character::transistor:
                return transistor (u);
            case Character::fuzz:
                return fuzz (u, fuzzConstants);
            case Character::tape:
            default:
                return tape (u);
        }
    }

private:
    Character character;
    TubeConstants tubeConstants;
    FuzzConstants fuzzConstants;
};

/** Applies the drive ramp and the character to one oversampled channel in place.
    The gain runs linearly from gStart (sample 0) towards gEnd (reached by the next block). */
void apply (Character character, float* samples, int numSamples, float gStart, float gEnd) noexcept;
} // namespace Characters
