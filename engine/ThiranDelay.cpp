#include "engine/ThiranDelay.h"

#include <cmath>

#include <juce_core/juce_core.h>

void ThiranDelay::setDelay (float delayInSamples) noexcept
{
    // JUCE moves a fraction below 0.618 onto the whole part below it, where the allpass's delay
    // is flat enough; in the range used here the whole part is then always 0.
    auto whole = static_cast<int> (std::floor (delayInSamples));
    auto fraction = delayInSamples - static_cast<float> (whole);
    if (fraction < 0.618f && whole >= 1)
    {
        fraction++;
        whole--;
    }
    jassert (whole == 0);
    alpha = (1 - fraction) / (1 + fraction);
    passThrough = juce::approximatelyEqual (fraction, 0.0f);
}

void ThiranDelay::reset() noexcept
{
    previousInput.fill (0.0f);
    previousOutput.fill (0.0f);
}

void ThiranDelay::process (float* left, float* right, size_t numSamples) noexcept
{
    if (numSamples == 0)
        return;
    if (passThrough)
    {
        previousInput = previousOutput = {left[numSamples - 1], right[numSamples - 1]};
        return;
    }

    auto xl = previousInput[0], yl = previousOutput[0];
    auto xr = previousInput[1], yr = previousOutput[1];
    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto l = left[i], r = right[i];
        yl = xl + alpha * (l - yl);
        yr = xr + alpha * (r - yr);
        xl = l;
        xr = r;
        left[i] = yl;
        right[i] = yr;
    }
    previousInput = {xl, xr};
    previousOutput = {yl, yr};
}
