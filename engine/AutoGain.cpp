#include "engine/AutoGain.h"

#include <algorithm>

void AutoGain::prepare (int maxBlockSize)
{
    dryTrace.resize (static_cast<size_t> (std::max (1, maxBlockSize)));
    wetTrace.resize (dryTrace.size());
}

void AutoGain::process (const float* dry0,
                        const float* dry1,
                        const float* wet0,
                        const float* wet1,
                        float* gains,
                        int numSamples,
                        bool enabled) noexcept
{
    const auto n = static_cast<size_t> (std::max (0, numSamples));
    if (dryTrace.size() < n)
    {
        dryTrace.resize (n);
        wetTrace.resize (n);
    }
    auto* dryP = dryTrace.data();
    auto* wetP = wetTrace.data();

    // 1. The two power envelopes (serial recursions, independent of each other).
    auto d = dryPower, w = wetPower;
    for (size_t i = 0; i < n; ++i)
    {
        const auto pd = std::min (0.5f * (dry0[i] * dry0[i] + dry1[i] * dry1[i]), powerCeiling);
        const auto pw = std::min (0.5f * (wet0[i] * wet0[i] + wet1[i] * wet1[i]), powerCeiling);
        d += (pd - d) * envelopeCoef;
        w += (pw - w) * envelopeCoef;
        dryP[i] = d;
        wetP[i] = w;
    }
    dryPower = d;
    wetPower = w;

    auto g = autoGain;
    if (! enabled)
    {
        // Off: glide back to unity with the same time constant.
        for (size_t i = 0; i < n; ++i)
        {
            g += (1.0f - g) * gainCoef;
            gains[i] = g;
        }
        autoGain = g;
        return;
    }

    // 2. The target at every sample, vectorised. Written so that a NaN ratio (both powers
    //    overflowed) lands on the lower limit.
    for (size_t i = 0; i < n; ++i)
    {
        const auto ratio = std::sqrt ((dryP[i] + 1.0e-12f) / (wetP[i] + 1.0e-12f));
        gains[i] = ratio > maxGain ? maxGain : (ratio >= minGain ? ratio : minGain);
    }

    // 3. The correction glides towards it, and holds while the input is silent.
    for (size_t i = 0; i < n; ++i)
    {
        if (dryP[i] > silencePower)
            g += (gains[i] - g) * gainCoef;
        gains[i] = g;
    }
    autoGain = g;
}
