#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "tools/render/FileFormats.h"
#include "tools/render/Quantiser.h"

/** A rendered file on its way to disk, a block at a time. It is written next to the target under
    a temporary name and moved into place by commit(), so a failure leaves nothing behind. */
class AudioOutput
{
public:
    static std::unique_ptr<AudioOutput> create (const juce::File& target,
                                                Container container,
                                                SampleFormat format,
                                                double sampleRate,
                                                int numChannels,
                                                juce::String& error);
    ~AudioOutput();

    /** False when writing failed; getWriteError() then says why. */
    bool write (const float* const* channels, int numFrames);
    juce::String getWriteError() const;

    /** Finishes the file and moves it into place. */
    std::optional<juce::String> commit();

    /** Integer output only: the samples beyond full scale, the peak, whether it was dithered. */
    const Quantiser* getQuantiser() const noexcept { return quantiser.get(); }

private:
    AudioOutput (const juce::File& target, int numChannels);

    juce::File target;
    juce::TemporaryFile temporary;
    int numChannels;
    bool writeFailed = false; // set by the stream, which the writer owns
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<Quantiser> quantiser;
    std::vector<std::vector<int>> converted;
    int bytesPerSample = 4;
    juce::uint64 bytesLeft = 0; // AIFF's sizes are 32-bit
    bool tooLong = false;
};
