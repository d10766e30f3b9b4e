#pragma once

#include <memory>
#include <optional>

#include <juce_audio_basics/juce_audio_basics.h>

#include "tools/render/FileFormats.h"

/** A source of audio read a block at a time, so a render holds one block whatever the length. */
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    SampleFormat getSampleFormat() const noexcept { return format; }

    /** The length to expect, for the progress bar only (a FLAC header's claim is not checked
        until the stream ends); 0 if unknown. */
    juce::int64 getExpectedFrames() const noexcept { return expectedFrames; }

    /** Reads up to numFrames frames into one buffer per channel. Returns fewer only at the end. */
    virtual int read (float* const* destination, int numFrames) = 0;

    /** After the end: what was wrong with the header, and how much of the file was read. */
    virtual std::optional<juce::String> getHeaderWarning() const { return std::nullopt; }

    /** After the end: why reading stopped early, when it did. */
    virtual std::optional<juce::String> getReadError() const { return std::nullopt; }

protected:
    int numChannels = 2;
    double sampleRate = 48000.0;
    SampleFormat format;
    juce::int64 expectedFrames = 0;
};

/** Opens a WAV, AIFF or FLAC file, told apart by its first bytes. Mono or stereo only. */
std::unique_ptr<AudioInput> openAudioInput (const juce::File& file, juce::String& error);

/** The built-in demo, as a 24-bit stereo source at 48 kHz. */
std::unique_ptr<AudioInput> makeDemoInput();

/** "12345 frames (0.3 s)" */
juce::String describeLength (juce::int64 frames, double sampleRate);
