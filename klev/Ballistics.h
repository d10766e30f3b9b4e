#pragma once

#include <algorithm>
#include <cmath>

namespace klev
{
/** 0 below 0 (and for NaN, so a bad reading cannot stick in a displayed value), at most 1. */
inline float clamp01 (float x)
{
    return x > 0.0f ? std::min (x, 1.0f) : 0.0f;
}

/** x, or 0 for NaN and the infinities: a reading with no upper bound that is not a number would
    otherwise stay in a displayed value for good. */
inline float finiteOrZero (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}

/** How meters move toward a reading: up at once, down as the blend shown x keep + target x take
    per step (a refresh tick or a paint). Both weights are given so each reads as its literal. */
inline float riseInstantlyFall (float shown, float target, float keep, float take)
{
    return shown < target ? target : shown * keep + target * take;
}
} // namespace klev
