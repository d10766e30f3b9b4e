// What the renderer writes, read back by a reader that shares no code with it (libsndfile): every
// container and sample format it offers must open there with the right rate, channels and length,
// and hold the samples it meant to write to within the format's step.
#include <cmath>

#include <sndfile.h>

#include "tests/RenderTestSupport.h"

using namespace render_test;

namespace
{
// One decoded file. The sample of channel ch in frame i sits at i * channels + ch in interleaved.
struct Sndfile
{
    // libsndfile wants the format field zeroed before a file is opened for reading, so the braces
    // matter.
    SF_INFO info{};
    std::vector<double> interleaved;
};

// A file that does not open records a failure and gives nullopt, so callers check before
// dereferencing. A short read also records a failure but still returns, with zeros where no
// samples arrived.
std::optional<Sndfile> readWithSndfile (const juce::File& file)
{
    Sndfile result;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &result.info);
    if (handle == nullptr)
    {
        ADD_FAILURE() << "libsndfile cannot open " << file.getFileName() << ": " << sf_strerror (nullptr);
        return std::nullopt;
    }
    result.interleaved.resize (static_cast<size_t> (result.info.frames * result.info.channels));
    // Integer samples come back scaled to full scale, libsndfile's default for doubles: the 16-bit
    // code 16384 reads as 0.5. So they compare directly with float samples.
    const auto got = sf_readf_double (handle, result.interleaved.data(), result.info.frames);
    sf_close (handle);
    EXPECT_EQ (got, result.info.frames) << file.getFileName();
    return result;
}

/** Noise in 8-bit steps, for an 8-bit input. */
juce::AudioBuffer<float> eightBitNoise (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (99);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, static_cast<float> (random.nextInt ({-127, 128})) / 128.0f);
    return audio;
}
} // namespace

TEST (RenderReadBack, everyFormatTheRendererWritesOpensInLibsndfileWithTheIntendedSamples)
{
    constexpr int frames = 3000;
    constexpr double rate = 44100.0;
    TempFolder temp;
    const auto floatInput = noise (2, frames, 0.9f, 17);
    const auto byteInput = eightBitNoise (2, frames);
    writeAudio (temp / "float.wav", floatInput, rate, 32);
    writeAudio (temp / "byte.wav", byteInput, rate, 8);

    struct Case
    {
        const char* output;
        const char* bits; // --bits, or nothing for the input's own format
        const char* input;
        int major, subtype;
        int step; // quantisation step in bits (0: float, kept exactly)
        bool dithered;
    };
    // o24.flac gives no --bits although its input is float: FLAC has no float format, and 24 bits
    // is the expected choice. 8-bit samples are unsigned in WAV and signed in AIFF, hence two
    // subtypes.
    const Case cases[] = {
        {"o16.wav", "16", "float.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, 16, true},
        {"o24.wav", "24", "float.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24, 24, false},
        {"o32f.wav", nullptr, "float.wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, 0, false},
        {"o8.wav", nullptr, "byte.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_U8, 8, false},
        {"o16.aiff", "16", "float.wav", SF_FORMAT_AIFF, SF_FORMAT_PCM_16, 16, true},
        {"o24.aif", "24", "float.wav", SF_FORMAT_AIFF, SF_FORMAT_PCM_24, 24, false},
        {"o32f.aiff", nullptr, "float.wav", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, 0, false},
        {"o8.aiff", nullptr, "byte.wav", SF_FORMAT_AIFF, SF_FORMAT_PCM_S8, 8, false},
        {"o16.flac", "16", "float.wav", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 16, true},
        {"o24.flac", nullptr, "float.wav", SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 24, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        // Bypassed, the output should hold the input's own samples, leaving the conversion to the
        // format as the one source of difference.
        juce::StringArray args{temp.path (c.input), "--bypass", "Bypass", "-o", temp.path (c.output)};
        if (c.bits != nullptr)
            args.addArray ({"--bits", c.bits});
        const auto run = runRenderer (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto file = readWithSndfile (temp / c.output);
        ASSERT_TRUE (file);
        const auto major = file->info.format & SF_FORMAT_TYPEMASK;
        // libsndfile reports a WAV with the extensible header as a type of its own; it is still a
        // WAV, so both pass.
        EXPECT_TRUE (major == c.major || (c.major == SF_FORMAT_WAV && major == SF_FORMAT_WAVEX)) << major;
        EXPECT_EQ (file->info.format & SF_FORMAT_SUBMASK, c.subtype);
        EXPECT_EQ (file->info.samplerate, static_cast<int> (rate));
        EXPECT_EQ (file->info.channels, 2);
        // Fatal, because the comparison below indexes the samples by this frame count.
        ASSERT_EQ (file->info.frames, frames);

        // Rounding to the nearest step is off by half a step at most; TPDF dither adds one more.
        // The 8-bit input already sits on its grid, so what it holds must come out unchanged.
        const auto fromBytes = juce::String (c.input) == "byte.wav";
        // Full scale spans 2, so a 16-bit step is 2^(1-16), about 0.0000305, and the dithered
        // tolerance is 1.5 times that. Float files get a tolerance of zero.
        const auto step = c.step == 0 ? 0.0 : std::ldexp (1.0, 1 - c.step);
        const auto tolerance = fromBytes ? 0.0 : step * (c.dithered ? 1.5 : 0.5);
        // The byte input is read back by the same reader, so both sides of the exact comparison
        // are scaled alike.
        const auto reference = fromBytes ? readWithSndfile (temp / c.input) : std::nullopt;
        double largest = 0.0;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto at = static_cast<size_t> (i * 2 + ch);
                const auto want =
                    reference ? reference->interleaved[at] : (double) floatInput.getSample (ch, i);
                largest = std::max (largest, std::abs (file->interleaved[at] - want));
            }
        EXPECT_LE (largest, tolerance);
    }
}

TEST (RenderReadBack, theFloatAiffHeaderIsWellFormedByteForByte)
{
    constexpr int frames = 1000;
    TempFolder temp;
    writeAudio (temp / "in.wav", noise (2, frames, 0.5f, 3), 48000.0, 32);
    const auto run = runRenderer ({temp.path ("in.wav"), "--bypass", "Bypass", "-o", temp.path ("out.aiff")});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock bytes;
    ASSERT_TRUE ((temp / "out.aiff").loadFileAsData (bytes));
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto be32 = [&] (size_t at) { return (juce::uint32) juce::ByteOrder::bigEndianInt (data + at); };
    const auto idAt = [&] (size_t at) { return std::string (reinterpret_cast<const char*> (data + at), 4); };

    ASSERT_GE (size, 12u);
    EXPECT_EQ (idAt (0), "FORM");
    // The size in the FORM header leaves out the 8 bytes of its own id and size.
    EXPECT_EQ (be32 (4), size - 8);
    // Float samples need AIFC: the COMM chunk of plain AIFF has no field for a compression type.
    EXPECT_EQ (idAt (8), "AIFC");

    bool sawComm = false, sawSound = false;
    for (size_t at = 12; at + 8 <= size;)
    {
        const auto id = idAt (at);
        const auto length = be32 (at + 4);
        // Checked before the body is touched, so the reads below start from a chunk that fits in
        // the file.
        ASSERT_LE (at + 8 + length, size) << id;
        const auto body = at + 8;
        if (id == "COMM")
        {
            // COMM body: channels at 0, frames at 2, bits at 6, a 10-byte sample rate at 8, the
            // compression type at 18 and its name from 22.
            sawComm = true;
            EXPECT_EQ (juce::ByteOrder::bigEndianShort (data + body), 2);
            EXPECT_EQ (be32 (body + 2), (juce::uint32) frames);
            EXPECT_EQ (juce::ByteOrder::bigEndianShort (data + body + 6), 32);
            EXPECT_EQ (idAt (body + 18), "fl32");
            // The compression name: a Pascal string, padded so that length byte and text are even.
            const size_t nameLength = data[body + 22];
            // The length byte is capped by what the chunk has left after it, so a wrong one cannot
            // lead the read past the chunk.
            const std::string name (reinterpret_cast<const char*> (data + body + 23),
                                    std::min<size_t> (nameLength, length > 23 ? length - 23 : 0));
            EXPECT_EQ (name, "32-bit floating point");
            // The name has 21 characters; with its length byte that is 22, already even, so no pad
            // follows and the chunk is 44 bytes long.
            EXPECT_EQ (22 + 1 + nameLength + ((1 + nameLength) & 1), length);
        }
        else if (id == "SSND")
        {
            sawSound = true;
            // Two 4-byte fields, offset and block size, come before the samples: 8 + 1000 * 2 * 4
            // = 8008 bytes.
            EXPECT_EQ (length, 8u + frames * 2u * 4u);
        }
        // Chunks start at even offsets. The pad byte after an odd body is not counted in its
        // length, so it is added here.
        at = body + length + (length & 1);
    }
    // The checks inside the loop run just for chunks that are found; without these two lines a
    // file lacking them would pass.
    EXPECT_TRUE (sawComm);
    EXPECT_TRUE (sawSound);
}
