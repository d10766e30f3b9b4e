#pragma once

#include <algorithm>
#include <atomic>

#include <juce_audio_basics/juce_audio_basics.h>

/** The three values the engine hands to the editor, written once per block by the audio thread
    and read lock-free by the editor's timers. */
struct PublishedLevels
{
    static constexpr float floorDb = -100.0f;
    static constexpr float meterFallDbPerBlock = 1.5f;

    std::atomic<float> driveLevel{0.0f};       // input peak x drive gain: how hard the curve is hit
    std::atomic<float> outputLevelDb{floorDb}; // output peak with a falling hold
    std::atomic<float> autoGainDb{0.0f};       // the auto-gain correction

    /** Audio thread, end of block. The meter rises at once and falls 1.5 dB per block. */
    void publish (float inputPeak, float outputPeak, float autoGain, float driveDb, bool bypassed) noexcept
    {
        driveLevel.exchange (bypassed ? 0.0f : inputPeak * juce::Decibels::decibelsToGain (driveDb));

        const auto newDb = juce::Decibels::gainToDecibels (outputPeak, floorDb);
        meterHoldDb = std::max (newDb, meterHoldDb - meterFallDbPerBlock);
        outputLevelDb.exchange (meterHoldDb);

        autoGainDb.exchange (juce::Decibels::gainToDecibels (autoGain, floorDb));
    }

private:
    float meterHoldDb = floorDb; // audio thread only
};
