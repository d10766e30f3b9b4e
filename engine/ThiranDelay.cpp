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

void ThiranDelay::process (float* samples, size_t numSamples, size_t channel) noexcept
{
    auto x1 = previousInput[channel];
    auto y1 = previousOutput[channel];
    if (passThrough)
    {
        if (numSamples > 0)
            x1 = y1 = samples[numSamples - 1];
    }
    else
    {
        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto y = x1 + alpha * (x - y1);
            x1 = x;
            y1 = y;
            samples[i] = y;
        }
    }
    previousInput[channel] = x1;
    previousOutput[channel] = y1;
}
