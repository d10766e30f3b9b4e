#pragma once

#include <cmath>

#include "plugin/Parameters.h"

/** The four memoryless transfer curves, applied at the 4x oversampled rate.
    Real-time safe: no allocation, no state. */
namespace Characters
{
/** Soft rational term mixed into tanh: keeps a little slope at high drive. */
inline float tape (float u) noexcept { return 0.15f * u / (1.0f + std::abs (u)) + 0.85f * std::tanh (u); }

/** tanh biased by 0.35 for even harmonics; offset removed and slope at 0 brought back to 1. */
struct TubeConstants
{
    float bias = std::tanh (0.35f);
    float slope = 1.0f / (1.0f - bias * bias);
};
inline float tube (float u, const TubeConstants& k) noexcept { return (std::tanh (u + 0.35f) - k.bias) * k.slope; }

/** Harder knee than tanh, odd symmetric. */
inline float transistor (float u) noexcept
{
    const auto a = std::abs (u);
    return u / std::pow (1.0f + u * u * a * a, 0.25f);
}

/** Asymmetric exponential clipper with about 14.3 dB of extra small-signal gain. */
struct FuzzConstants
{
    float norm = std::tanh (1.6f);
};
inline float fuzz (float u, const FuzzConstants& k) noexcept
{
    const auto v = 3.0f * u;
    const auto a = v >= 0.0f ? 1.0f - std::exp (-v) : (1.0f - std::exp (1.4f * v)) / -1.4f;
    return std::tanh (1.6f * a) / k.norm;
}

/** Applies the drive ramp and the character to one oversampled channel in place.
    The gain runs linearly from gStart (sample 0) towards gEnd (reached by the next block). */
void apply (Character character, float* samples, int numSamples, float gStart, float gEnd) noexcept;
} // namespace Characters
