#pragma once

#include <optional>

/** How finely the drive and the curve run: the oversampling factor. It sets how much of what the
    curve makes above half the sample rate folds back (aliasing), the CPU and the latency, so it is
    a setting chosen before processing, not an automatable parameter.

    4x is the plug-in's sound since its first release. 8x and 16x fold less; at 16x "Fuzz" also
    averages its curve over each step between samples (first-order antiderivative anti-aliasing),
    since its abrupt bend at zero makes harmonics too high for any practical factor alone. */
enum class Oversampling
{
    x4 = 4,
    x8 = 8,
    x16 = 16
};

inline constexpr Oversampling defaultOversampling = Oversampling::x4;

inline constexpr int factorOf (Oversampling o) noexcept
{
    return static_cast<int> (o);
}

inline constexpr int stagesOf (Oversampling o) noexcept
{
    return o == Oversampling::x16 ? 4 : o == Oversampling::x8 ? 3 : 2;
}

/** The setting for a factor given as a number (4, 8 or 16); nothing for any other. */
inline constexpr std::optional<Oversampling> oversamplingFromFactor (int factor) noexcept
{
    switch (factor)
    {
        case 4:
            return Oversampling::x4;
        case 8:
            return Oversampling::x8;
        case 16:
            return Oversampling::x16;
        default:
            return std::nullopt;
    }
}
