#pragma once

#include <cmath>

#include "state/Parameters.h"

/** The four curves in double precision, written out independently of the engine's code: the
    tests hold the engine to them, and the measurement program runs them at 64x as the alias-free
    reference. */
namespace curve_reference
{
inline double tape (double u)
{
    return 0.15 * u / (1.0 + std::abs (u)) + 0.85 * std::tanh (u);
}
inline double tube (double u)
{
    const auto t = std::tanh (0.35);
    return (std::tanh (u + 0.35) - t) / (1.0 - t * t);
}
inline double transistor (double u)
{
    return u / std::pow (1.0 + std::pow (u, 4.0), 0.25);
}
inline double fuzz (double u)
{
    const auto v = 3.0 * u;
    const auto a = v >= 0.0 ? 1.0 - std::exp (-v) : (1.0 - std::exp (1.4 * v)) / -1.4;
    return std::tanh (1.6 * a) / std::tanh (1.6);
}
inline double of (Character c, double u)
{
    switch (c)
    {
        case Character::tube:
            return tube (u);
        case Character::transistor:
            return transistor (u);
        case Character::fuzz:
            return fuzz (u);
        case Character::tape:
        default:
            return tape (u);
    }
}
} // namespace curve_reference
