#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** 32-bit float AIFF (AIFF-C, "fl32"), which JUCE reads but does not write. Takes floats passed
    as ints, as JUCE's float writers do. The header is written again with the real sizes when the
    writer is deleted, so the stream must be able to seek back. */
class AifcFloatWriter final : public juce::AudioFormatWriter
{
public:
    AifcFloatWriter (juce::OutputStream* destination, double sampleRate, unsigned int numChannels);
    ~AifcFloatWriter() override;

    bool write (const int** samples, int numSamples) override;

private:
    void writeHeader();

    juce::int64 headerStart = 0;
    juce::uint64 framesWritten = 0;
    juce::MemoryBlock scratch;
};
