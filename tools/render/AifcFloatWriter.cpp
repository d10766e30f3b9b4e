/*
 * Writes a header of fixed length followed by interleaved big-endian 32-bit floats. The
 * constructor notes where the stream stands and writes a header for zero frames, write() appends
 * samples and counts frames, and the destructor goes back to write the header again with the final
 * count. That works only because the header's length doesn't depend on the count, so it covers
 * exactly the same bytes.
 */
#include "tools/render/AifcFloatWriter.h"

#include <cmath>

namespace
{
constexpr juce::uint32 aifcVersion1 = 0xa2805140;
constexpr char compressionName[] = "32-bit floating point";
// Without the closing zero that sizeof counts, which makes 21.
constexpr int compressionNameLength = static_cast<int> (sizeof (compressionName)) - 1;
static_assert (compressionNameLength < 256);
// A Pascal string: the length byte, the text, and a pad byte when those two are odd in all.
constexpr int compressionNameBytes = (1 + compressionNameLength + 1) / 2 * 2;
// Channels, frames, bits, sample rate, compression type and name: 22 + 22 = 44 bytes. It has to
// match what writeHeader() puts out.
constexpr int commBytes = 2 + 4 + 2 + 10 + 4 + compressionNameBytes;
// The FORM, FVER, COMM and SSND parts up to the first sample: 12 + 12 + 52 + 16 = 92 bytes.
constexpr int headerBytes = 12 + (8 + 4) + (8 + commBytes) + (8 + 8);

/** The sample rate as the 80-bit extended float AIFF keeps it in. */
void writeExtended (juce::OutputStream& out, double value)
{
    int exponent = 0;
    const auto fraction =
        std::frexp (value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<juce::uint64> (std::ldexp (fraction, 64));
    // The format's exponent bias is 16383 for a mantissa in [1, 2); frexp gives one in [0.5, 1),
    // hence 16382. For 48000 the fraction is 0.732421875 and the exponent 16, so 16398 is stored,
    // with the mantissa 0xBB80000000000000.
    out.writeShortBigEndian (static_cast<short> (value > 0.0 ? 16382 + exponent : 0));
    out.writeInt64BigEndian (static_cast<juce::int64> (value > 0.0 ? mantissa : 0));
}
} // namespace

AifcFloatWriter::AifcFloatWriter (juce::OutputStream* destination, double rate, unsigned int channels)
    : juce::AudioFormatWriter (destination, "AIFF-C file", rate, channels, 32)
{
    usesFloatingPointData = true;
    headerStart = output->getPosition();
    writeHeader();
}

AifcFloatWriter::~AifcFloatWriter()
{
    // The base class deletes the stream after this body, so it can still be used here. If it can't
    // seek, the first header stays.
    if (output != nullptr && output->setPosition (headerStart))
    {
        writeHeader();
        output->flush();
    }
}

void AifcFloatWriter::writeHeader()
{
    const auto dataBytes = framesWritten * numChannels * 4;
    auto& out = *output;
    out.write ("FORM", 4);
    // A chunk's size leaves out its own 8 bytes of name and size. 100 stereo frames are 800 bytes
    // of data, which gives 884 here and 808 for SSND.
    out.writeIntBigEndian (static_cast<int> (headerBytes - 8 + dataBytes));
    out.write ("AIFC", 4);

    out.write ("FVER", 4);
    out.writeIntBigEndian (4);
    out.writeIntBigEndian (static_cast<int> (aifcVersion1));

    out.write ("COMM", 4);
    out.writeIntBigEndian (commBytes);
    out.writeShortBigEndian (static_cast<short> (numChannels));
    out.writeIntBigEndian (static_cast<int> (framesWritten));
    out.writeShortBigEndian (32);
    writeExtended (out, sampleRate);
    out.write ("fl32", 4);
    out.writeByte (static_cast<char> (compressionNameLength));
    out.write (compressionName, static_cast<size_t> (compressionNameLength));
    if ((1 + compressionNameLength) % 2 != 0)
        out.writeByte (0);

    out.write ("SSND", 4);
    out.writeIntBigEndian (static_cast<int> (8 + dataBytes));
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
}

bool AifcFloatWriter::write (const int** samples, int numSamples)
{
    const auto bytes = static_cast<size_t> (numSamples) * numChannels * 4;
    scratch.ensureSize (bytes);
    auto* dest = static_cast<char*> (scratch.getData());
    for (int i = 0; i < numSamples; ++i)
        for (unsigned ch = 0; ch < numChannels; ++ch)
        {
            // The ints already hold the floats' bits, so only the byte order changes and no value
            // is converted.
            const auto bigEndian =
                juce::ByteOrder::swapIfLittleEndian (static_cast<juce::uint32> (samples[ch][i]));
            std::memcpy (dest, &bigEndian, 4);
            dest += 4;
        }
    if (! output->write (scratch.getData(), bytes))
        return false;
    // Counted only after the stream took the block, so the final header doesn't claim frames whose
    // write failed.
    framesWritten += static_cast<juce::uint64> (numSamples);
    return true;
}
