#pragma once

#include "tools/render/AudioInput.h"
#include "tools/render/ChunkScan.h"

/** A WAV or AIFF file, decoded here only as far as the file really holds samples.

    A header's length is only a claim: one claiming 2.7 GB in a 73 KB file must not mean hours
    of silence. The data chunk is found by walking the chunk headers first, and the length is cut
    to the whole frames that are there. Reads integer PCM of 8 to 32 bits and 32- or 64-bit float:
    WAV (plain or WAVE_FORMAT_EXTENSIBLE), AIFF, and AIFF-C ("NONE", "twos", "sowt", "fl32",
    "fl64"). */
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

    /** How the samples are stored. */
    struct Encoding
    {
        int bytesPerSample = 2;
        bool isFloat = false;
        bool bigEndian = false;
        bool unsignedBytes = false; // WAV's 8-bit samples
    };

    using Decoder = void (*) (const unsigned char* source,
                              float* const* destination,
                              int numChannels,
                              int numFrames) noexcept;

private:
    PcmFileInput() = default;

    std::unique_ptr<juce::InputStream> stream;
    Encoding encoding;
    Decoder decode = nullptr;
    juce::int64 length = 0, position = 0;
    juce::HeapBlock<char> scratch;
    int scratchFrames = 0;
    std::optional<juce::String> headerWarning, readError;
    juce::String name;
};
