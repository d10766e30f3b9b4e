/*
 * Walks the chunk headers of WAV and AIFF files from byte 12, just past the opening form header,
 * to find the sample data or read one chunk's body. The public functions share one loop:
 * readChunkHeader() takes the 8 bytes at a position, the caller tests the ID, and nextChunk()
 * gives the next position or stops the walk. dataAt() cuts a found chunk to what the file holds.
 * No state is kept between calls, but the stream's position moves, so a caller must seek before
 * reading on.
 */
#include "tools/render/ChunkScan.h"

namespace
{
constexpr juce::uint32 unknownLength = 0xffffffffu;

struct ChunkHeader
{
    char id[4];
    juce::uint32 size;

    bool is (const char* name) const noexcept { return std::memcmp (id, name, 4) == 0; }
};

bool readExactly (juce::InputStream& stream, juce::int64 position, void* dest, int numBytes)
{
    return stream.setPosition (position) && stream.read (dest, numBytes) == numBytes;
}

std::optional<ChunkHeader>
    readChunkHeader (juce::InputStream& stream, juce::int64 position, juce::int64 fileSize, bool bigEndian)
{
    if (position + 8 > fileSize)
        return std::nullopt;
    unsigned char bytes[8];
    if (! readExactly (stream, position, bytes, 8))
        return std::nullopt;
    ChunkHeader header;
    std::memcpy (header.id, bytes, 4);
    header.size =
        bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4);
    return header;
}

DataChunk dataAt (juce::int64 start, juce::int64 declaredBytes, bool lengthUnknown, juce::int64 fileSize)
{
    DataChunk data;
    data.start = start;
    data.declaredBytes = std::max<juce::int64> (0, declaredBytes);
    data.lengthUnknown = lengthUnknown;
    // A start past the end of the file gives 0, not a negative count. A chunk that declares
    // 1000000 bytes with 4000 left in the file gets availableBytes 4000 and keeps its
    // declaredBytes, so the two can be compared.
    const auto inFile = std::max<juce::int64> (0, fileSize - start);
    data.availableBytes = lengthUnknown ? inFile : std::min (data.declaredBytes, inFile);
    return data;
}

/** Chunks are padded to an even size. The next header's position, or nothing when the chunk does
    not fit in the file (its size is then no more than a guess, and so is anything after it). */
std::optional<juce::int64> nextChunk (juce::int64 position, juce::uint64 size, juce::int64 fileSize)
{
    // A chunk at 12 with size 5 ends at 12 + 8 + 5 + 1 = 26. The sum is made in 64 bits, as a size
    // near the 32-bit limit would otherwise wrap and send the walk backwards.
    const auto end = static_cast<juce::uint64> (position) + 8 + size + (size & 1);
    if (end > static_cast<juce::uint64> (fileSize))
        return std::nullopt;
    return static_cast<juce::int64> (end);
}
} // namespace

std::optional<DataChunk> findWavData (juce::InputStream& stream, juce::int64 fileSize)
{
    unsigned char riff[12];
    if (fileSize < 12 || ! readExactly (stream, 0, riff, 12) || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const auto isRf64 = std::memcmp (riff, "RF64", 4) == 0;
    if (! isRf64 && std::memcmp (riff, "RIFF", 4) != 0)
        return std::nullopt;

    juce::int64 position = 12;
    juce::uint64 rf64DataSize = 0;
    while (const auto header = readChunkHeader (stream, position, fileSize, false))
    {
        // Tested before nextChunk(), so a data chunk cut short by the end of the file is still
        // found.
        if (header->is ("data"))
        {
            const auto start = position + 8;
            // The size comes from a ds64 chunk met earlier in the walk; without one it is still 0.
            // The cap keeps the cast to a signed number from turning negative.
            if (isRf64 && header->size == unknownLength)
                return dataAt (start,
                               static_cast<juce::int64> (std::min<juce::uint64> (rf64DataSize, INT64_MAX)),
                               false,
                               fileSize);
            return dataAt (start, header->size, header->size == unknownLength, fileSize);
        }
        if (isRf64 && header->is ("ds64") && header->size >= 16)
        {
            unsigned char sizes[16]; // RIFF size, then data size, both 64-bit
            if (! readExactly (stream, position + 8, sizes, 16))
                return std::nullopt;
            rf64DataSize = juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        const auto next = nextChunk (position, header->size, fileSize);
        if (! next)
            return std::nullopt;
        position = *next;
    }
    return std::nullopt;
}

std::optional<DataChunk> findAiffData (juce::InputStream& stream, juce::int64 fileSize)
{
    unsigned char form[12];
    if (fileSize < 12 || ! readExactly (stream, 0, form, 12) || std::memcmp (form, "FORM", 4) != 0
        || (std::memcmp (form + 8, "AIFF", 4) != 0 && std::memcmp (form + 8, "AIFC", 4) != 0))
        return std::nullopt;

    juce::int64 position = 12;
    while (const auto header = readChunkHeader (stream, position, fileSize, true))
    {
        if (header->is ("SSND"))
        {
            unsigned char offsetField[4];
            if (header->size < 8 || ! readExactly (stream, position + 8, offsetField, 4))
                return std::nullopt;
            // With the chunk at 100, offset 0 and size 4008, the samples start at 116 and take
            // 4000 bytes. An offset larger than the rest of the chunk makes the declared size
            // negative, which dataAt() turns into 0.
            const auto offset = static_cast<juce::int64> (juce::ByteOrder::bigEndianInt (offsetField));
            // The samples start after the offset and block-size fields and the offset's padding.
            return dataAt (position + 16 + offset,
                           static_cast<juce::int64> (header->size) - 8 - offset,
                           false,
                           fileSize);
        }
        const auto next = nextChunk (position, header->size, fileSize);
        if (! next)
            return std::nullopt;
        position = *next;
    }
    return std::nullopt;
}

std::optional<juce::MemoryBlock> readChunk (
    juce::InputStream& stream, juce::int64 fileSize, bool bigEndian, const char* id, juce::uint32 maxBytes)
{
    juce::int64 position = 12;
    while (const auto header = readChunkHeader (stream, position, fileSize, bigEndian))
    {
        // Computed here but tested after the match, so a wanted last chunk of odd size whose pad
        // byte is missing can still be read.
        const auto next = nextChunk (position, header->size, fileSize);
        if (header->is (id))
        {
            if (header->size > maxBytes || position + 8 + header->size > fileSize)
                return std::nullopt;
            juce::MemoryBlock body (header->size);
            if (header->size > 0 && ! readExactly (stream, position + 8, body.getData(), (int) header->size))
                return std::nullopt;
            return body;
        }
        if (! next)
            return std::nullopt;
        position = *next;
    }
    return std::nullopt;
}
