#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** Where a WAV or AIFF file's sample data lies, from its chunk headers, walked with every size
    checked against the file's real size. Nothing here trusts a length it has not seen bytes for:
    a header can claim gigabytes in a file of a few kilobytes. */
struct DataChunk
{
    juce::int64 start = 0;          // file offset of the first sample byte
    juce::int64 declaredBytes = 0;  // the size the header gives
    juce::int64 availableBytes = 0; // what the file really holds from start, at most declaredBytes
    bool lengthUnknown = false;     // WAV's 0xFFFFFFFF "still recording" size

    bool claimsMoreThanItHolds() const noexcept { return lengthUnknown || declaredBytes > availableBytes; }
};

/** The first "data" chunk of a RIFF or RF64 WAV file. Nothing when the walk does not reach one:
    a chunk before it runs past the end of the file, or the file is no WAV. */
std::optional<DataChunk> findWavData (juce::InputStream& stream, juce::int64 fileSize);

/** The first "SSND" chunk of an AIFF or AIFF-C file, after its offset field. */
std::optional<DataChunk> findAiffData (juce::InputStream& stream, juce::int64 fileSize);

/** The body of the first chunk of a RIFF/RF64 (little-endian) or FORM (big-endian) file with the
    given ID, read whole: only when the chunk lies entirely within the file and is no larger
    than maxBytes (a format chunk is a few dozen bytes, whatever its header says). */
std::optional<juce::MemoryBlock> readChunk (juce::InputStream& stream,
                                            juce::int64 fileSize,
                                            bool bigEndian,
                                            const char* id,
                                            juce::uint32 maxBytes = 4096);
