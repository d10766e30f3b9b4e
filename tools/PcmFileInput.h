#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "tools/AudioInput.h"
#include "tools/ChunkScan.h"

/** A WAV or AIFF file, decoded by JUCE's readers but only as far as the file really holds samples.

    JUCE's readers take the length from the header and give zeros for whatever lies beyond the
    end of the file, so a header claiming 2.7 GB in a 73 KB file would mean hours of silence. The
    data chunk is found by walking the chunk headers first; the reader then sees the file only up
    to the end of that chunk (so it never parses, or allocates for, chunks after it), and its
    length is cut to the whole frames that are there. */
class PcmFileInput final : public AudioInput
{
public:
    enum class Kind
    {
        wav,
        aiff
    };

    static std::unique_ptr<AudioInput> open (const juce::File& file, Kind kind, juce::String& error);

    int read (float* const* destination, int numFrames) override;
    std::optional<juce::String> getHeaderWarning() const override { return headerWarning; }
    std::optional<juce::String> getReadError() const override { return readError; }

private:
    PcmFileInput() = default;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 length = 0, position = 0;
    std::optional<juce::String> headerWarning, readError;
    juce::String name;
};
