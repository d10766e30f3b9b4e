// Inputs as other programs write them: 64-bit float and WAVE_FORMAT_EXTENSIBLE WAV, and AIFF-C
// with float or integer samples in either byte order. The files are put together byte by byte
// here, so the test does not lean on any writer the renderer uses.
#include <cmath>
#include <functional>

#include "tests/RenderTestSupport.h"

using namespace render_test;

namespace
{
constexpr int frames = 2000, channels = 2;

struct Bytes
{
    juce::MemoryOutputStream out;

    void id (const char* text) { out.write (text, 4); }
    void le16 (int v) { out.writeShort ((short) v); }
    void le32 (juce::uint32 v) { out.writeInt ((int) v); }
    void be16 (int v) { out.writeShortBigEndian ((short) v); }
    void be32 (juce::uint32 v) { out.writeIntBigEndian ((int) v); }
};

/** Sample i of channel ch, in [-0.8, 0.8), with more precision than a float holds. */
double sampleAt (int ch, int i)
{
    return 0.8 * std::sin (0.01 * (i + 1) * (ch + 1)) + 1.0e-9 * (i % 7);
}

/** The samples, interleaved, in one encoding. */
using Encode = std::function<void (Bytes&, double)>;

void le64Float (Bytes& b, double x)
{
    b.out.writeDouble (x); // JUCE's streams write little-endian
}
void le32Float (Bytes& b, double x)
{
    b.out.writeFloat ((float) x);
}
void be64Float (Bytes& b, double x)
{
    b.out.writeDoubleBigEndian (x);
}
void be32Float (Bytes& b, double x)
{
    b.out.writeFloatBigEndian ((float) x);
}
/** The nearest integer code of a depth, as a reference for what an integer file holds. */
int codeFor (double x, int bits)
{
    return (int) std::lrint (x * std::ldexp (1.0, bits - 1));
}
Encode bigEndianInt (int bits)
{
    return [bits] (Bytes& b, double x)
    {
        const auto code = codeFor (x, bits);
        for (int shift = bits - 8; shift >= 0; shift -= 8)
            b.out.writeByte ((char) ((code >> shift) & 0xff));
    };
}
Encode littleEndianInt (int bits)
{
    return [bits] (Bytes& b, double x)
    {
        const auto code = codeFor (x, bits);
        for (int shift = 0; shift < bits; shift += 8)
            b.out.writeByte ((char) ((code >> shift) & 0xff));
    };
}

juce::MemoryBlock samples (const Encode& encode)
{
    Bytes b;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            encode (b, sampleAt (ch, i));
    return b.out.getMemoryBlock();
}

/** A WAV file: plain "fmt " with the tag given, or WAVE_FORMAT_EXTENSIBLE with it as sub-format. */
juce::MemoryBlock wav (int tag, bool extensible, int bits, const Encode& encode)
{
    const auto data = samples (encode);
    const auto blockAlign = channels * bits / 8;
    Bytes fmt;
    fmt.le16 (extensible ? 0xfffe : tag);
    fmt.le16 (channels);
    fmt.le32 (44100);
    fmt.le32 (44100u * (juce::uint32) blockAlign);
    fmt.le16 (blockAlign);
    fmt.le16 (bits);
    if (extensible)
    {
        fmt.le16 (22);
        fmt.le16 (bits);
        fmt.le32 (3); // front left and right
        fmt.le32 ((juce::uint32) tag);
        const unsigned char guidTail[] =
            {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        fmt.out.write (guidTail, sizeof (guidTail));
    }
    Bytes file;
    file.id ("RIFF");
    file.le32 ((juce::uint32) (4 + 8 + fmt.out.getDataSize() + 8 + data.getSize()));
    file.id ("WAVE");
    file.id ("fmt ");
    file.le32 ((juce::uint32) fmt.out.getDataSize());
    file.out << fmt.out.getMemoryBlock();
    file.id ("data");
    file.le32 ((juce::uint32) data.getSize());
    file.out << data;
    return file.out.getMemoryBlock();
}

/** An AIFF-C file at 48 kHz with the compression type and name given. */
juce::MemoryBlock aifc (const char* type, const char* name, int bits, const Encode& encode)
{
    const auto data = samples (encode);
    Bytes comm;
    comm.be16 (channels);
    comm.be32 (frames);
    comm.be16 (bits);
    // 48000 as an 80-bit extended float: 48000 = 0.732421875 * 2^16, so exponent 16383 + 15.
    comm.be16 (16383 + 15);
    comm.be32 (48000u << 16);
    comm.be32 (0);
    comm.id (type);
    const auto nameLength = (int) std::strlen (name);
    comm.out.writeByte ((char) nameLength);
    comm.out.write (name, (size_t) nameLength);
    if ((nameLength + 1) % 2 != 0)
        comm.out.writeByte (0);

    Bytes file;
    file.id ("FORM");
    file.be32 ((juce::uint32) (4 + 12 + 8 + comm.out.getDataSize() + 16 + data.getSize()));
    file.id ("AIFC");
    file.id ("FVER");
    file.be32 (4);
    file.be32 (0xa2805140);
    file.id ("COMM");
    file.be32 ((juce::uint32) comm.out.getDataSize());
    file.out << comm.out.getMemoryBlock();
    file.id ("SSND");
    file.be32 ((juce::uint32) (8 + data.getSize()));
    file.be32 (0);
    file.be32 (0);
    file.out << data;
    return file.out.getMemoryBlock();
}
} // namespace

TEST (RenderInputFormat, floatAndExtensibleWavAndAifcInputsAreRead)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* output;
        int bits; // of the output; 32 with isFloat: float
        bool isFloat;
        double rate;
        int inputBits; // the integer depth the input holds its samples at; 0: float
    };
    const Case cases[] = {
        {"double.wav", wav (3, false, 64, le64Float), "o.wav", 32, true, 44100.0, 0},
        {"double-ext.wav", wav (3, true, 64, le64Float), "o.wav", 32, true, 44100.0, 0},
        {"float-ext.wav", wav (3, true, 32, le32Float), "o.wav", 32, true, 44100.0, 0},
        {"double.wav", wav (3, false, 64, le64Float), "o.aiff", 32, true, 44100.0, 0},
        {"double.wav", wav (3, false, 64, le64Float), "o.flac", 24, false, 44100.0, 0},
        {"pcm-ext.wav", wav (1, true, 24, littleEndianInt (24)), "o.wav", 24, false, 44100.0, 24},
        {"fl32.aif", aifc ("fl32", "32-bit floating point", 32, be32Float), "o.wav", 32, true, 48000.0, 0},
        {"FL32.aif", aifc ("FL32", "Float 32", 32, be32Float), "o.wav", 32, true, 48000.0, 0},
        {"fl64.aif", aifc ("fl64", "64-bit floating point", 64, be64Float), "o.wav", 32, true, 48000.0, 0},
        {"FL64.aifc", aifc ("FL64", "Float 64", 64, be64Float), "o.wav", 32, true, 48000.0, 0},
        {"none16.aif",
         aifc ("NONE", "not compressed", 16, bigEndianInt (16)),
         "o.wav",
         16,
         false,
         48000.0,
         16},
        {"none24.aif", aifc ("NONE", "", 24, bigEndianInt (24)), "o.aiff", 24, false, 48000.0, 24},
        {"sowt16.aif", aifc ("sowt", "", 16, littleEndianInt (16)), "o.wav", 16, false, 48000.0, 16},
        {"sowt24.aiff",
         aifc ("sowt", "little-endian", 24, littleEndianInt (24)),
         "o.wav",
         24,
         false,
         48000.0,
         24},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " -> " + c.output);
        TempFolder temp;
        ASSERT_TRUE ((temp / c.name).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto run = runRenderer ({temp.path (c.name), "--bypass", "Bypass", "-o", temp.path (c.output)});
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = readAudio (temp / c.output);
        ASSERT_TRUE (output);
        EXPECT_EQ (output->bits, c.bits);
        EXPECT_EQ (output->isFloat, c.isFloat);
        EXPECT_EQ (output->sampleRate, c.rate);
        ASSERT_EQ (output->length(), frames);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
            {
                // The input as it is stored, then as a float (the renderer works in floats), then
                // at the output's depth: float output keeps that float, integer output the nearest code.
                const auto x = sampleAt (ch, i);
                const auto stored =
                    c.inputBits > 0 ? codeFor (x, c.inputBits) * std::ldexp (1.0, 1 - c.inputBits) : x;
                const auto asFloat = (double) (float) stored;
                const auto expected =
                    c.isFloat ? asFloat : codeFor (asFloat, c.bits) * std::ldexp (1.0, 1 - c.bits);
                ASSERT_EQ ((double) output->samples.getSample (ch, i), expected)
                    << "channel " << ch << " sample " << i;
            }
    }
}

TEST (RenderInputFormat, theHelpSaysWhatA64BitFloatInputBecomes)
{
    const auto run = runRenderer ({"--help"});
    ASSERT_EQ (run.exitCode, 0);
    // As one would read it, whatever the line breaks.
    auto words = juce::StringArray::fromTokens (run.output, true);
    words.removeEmptyStrings();
    EXPECT_TRUE (words.joinIntoString (" ").contains ("64-bit float input gives 32-bit float output"))
        << run.output;
}
