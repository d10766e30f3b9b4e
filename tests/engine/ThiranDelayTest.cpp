// The oversampler's latency compensation, held bit for bit to JUCE's Thiran delay line.
#include <cstring>

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include "engine/ThiranDelay.h"

// Feeds identical noise to both delay lines in blocks of changing size, so state carried over a
// block boundary is compared too.
TEST (ThiranDelay, computesExactlyWhatJucesThiranDelayLineComputes)
{
    // 0 passes through; 0.618 to 1.618 are the compensations the oversampler can need.
    for (auto delay : {0.0f, 0.618f, 0.7f, 0.9999f, 1.0f, 1.25f, 1.5f, 1.6179f})
    {
        SCOPED_TRACE (delay);
        // Room for 8 samples is ample for the longest delay tested, 1.6179. The reference is
        // prepared for two channels and for 512 samples, the largest block below.
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> reference{8};
        reference.prepare ({48000.0, 512, 2});
        reference.setDelay (delay);
        ThiranDelay delayLine;
        delayLine.setDelay (delay);
        delayLine.reset();

        juce::Random random (3);
        // The generator keeps running, so the second round gets new noise, and history surviving
        // the reset in only one of the lines would show.
        for (int round = 0; round < 2; ++round)
        {
            for (auto size : {1, 7, 512, 3, 64})
            {
                juce::AudioBuffer<float> expected (2, size);
                // Every fifth sample is at most 0.0005 in size and the others reach 1, which mixes
                // magnitudes and makes differences in rounding visible.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        expected.setSample (ch,
                                            i,
                                            (random.nextFloat() - 0.5f) * (i % 5 == 0 ? 1.0e-3f : 2.0f));
                auto actual = expected;

                juce::dsp::AudioBlock<float> block (expected);
                reference.process (juce::dsp::ProcessContextReplacing<float> (block));
                delayLine.process (actual.getWritePointer (0), actual.getWritePointer (1), (size_t) size);

                // Comparing bytes is stricter than comparing floats: it also tells 0 from -0.
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (expected.getReadPointer (ch),
                                            actual.getReadPointer (ch),
                                            sizeof (float) * (size_t) size),
                               0)
                        << "channel " << ch << ", block of " << size;
            }
            // Both forget their history alike.
            reference.reset();
            delayLine.reset();
        }
    }
}
