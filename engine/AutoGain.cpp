#include "engine/AutoGain.h"

#include <algorithm>
#include <cmath>

void AutoGain::prepare (float sampleRate, int maxBlockSize)
{
    envelopeCoef = 1.0f - std::exp (-1.0f / (envelopeSeconds * sampleRate));
    gainCoef = 1.0f - std::exp (-1.0f / (gainSeconds * sampleRate));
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
    auto d = dryPower, w = wetPower, g = autoGain;

    // The two power envelopes at sample i: serial recursions, independent of each other.
    auto track = [&] (size_t i)
    {
        const auto pd = std::min (0.5f * (dry0[i] * dry0[i] + dry1[i] * dry1[i]), powerCeiling);
        const auto pw = std::min (0.5f * (wet0[i] * wet0[i] + wet1[i] * wet1[i]), powerCeiling);
        d += (pd - d) * envelopeCoef;
        w += (pw - w) * envelopeCoef;
        dryP[i] = d;
        wetP[i] = w;
    };

    if (! enabled)
    {
        // Off: glide back to unity with the same time constant.
        for (size_t i = 0; i < n; ++i)
        {
            track (i);
            g += (1.0f - g) * gainCoef;
            gains[i] = g;
        }
    }
    else
    {
        // The target of every sample, vectorised. Written so that a NaN ratio (both powers
        // overflowed) lands on the lower limit.
        auto targets = [&] (size_t from, size_t to)
        {
            for (auto i = from; i < to; ++i)
            {
                const auto ratio = std::sqrt ((dryP[i] + 1.0e-12f) / (wetP[i] + 1.0e-12f));
                gains[i] = ratio > maxGain ? maxGain : (ratio >= minGain ? ratio : minGain);
            }
        };
        // The correction glides towards it, and holds while the input is silent.
        auto glide = [&] (size_t i)
        {
            if (dryP[i] > silencePower)
                g += (gains[i] - g) * gainCoef;
            gains[i] = g;
        };

        // Software-pipelined in chunks: one loop runs the glide through a chunk while the
        // envelopes track the next, so the three recursions wait on each other's latency at once
        // instead of in turn; the targets of each chunk are computed in between.
        constexpr size_t chunk = 16;
        const auto firstEnd = std::min (n, chunk);
        for (size_t i = 0; i < firstEnd; ++i)
            track (i);
        targets (0, firstEnd);
        for (size_t start = 0; start < n; start += chunk)
        {
            const auto next = start + chunk;
            const auto nextLength = next < n ? std::min (chunk, n - next) : 0;
            const auto length = std::min (chunk, n - start);
            size_t j = 0;
            for (; j < nextLength; ++j)
            {
                track (next + j);
                glide (start + j);
            }
            for (; j < length; ++j)
                glide (start + j);
            targets (next, next + nextLength);
        }
    }
    dryPower = d;
    wetPower = w;
    autoGain = g;
}
