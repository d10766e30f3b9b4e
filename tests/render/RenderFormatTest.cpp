// What the renderer writes: the container its name asks for, the input's sample format unless
// told otherwise, every sample of a bypassed render exactly, and no silent damage going to integers.
#include <cmath>

#include "tests/RenderTestSupport.h"

using namespace render_test;

namespace
{
/** Noise with a few peaks above full scale, as float files can hold. */
juce::AudioBuffer<float> hotNoise (int channels, int length)
{
    auto audio = noise (channels, length, 0.7f, 42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 100; i < length; i += 997)
            audio.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * (1.0f + 0.001f * (float) (i % 1000)));
    return audio;
}
} // namespace

TEST (RenderFormat, aBypassedRenderInTheInputsOwnFormatIsBitIdentical)
{
    struct Case
    {
        const char* name;
        int channels;
        int bits; // 32: float
    };
    const Case cases[] = {
        {"wav16.wav", 2, 16},
        {"wav24.wav", 1, 24},
        {"wav32f.wav", 2, 32},
        {"aiff16.aiff", 2, 16},
        {"aiff24.aif", 1, 24},
        {"flac16.flac", 2, 16},
        {"flac24.flac", 1, 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        writeAudio (temp / c.name,
                    c.bits == 32 ? hotNoise (c.channels, 20000) : noise (c.channels, 20000, 0.9f, 3),
                    44100.0,
                    c.bits);

        const auto run = runRenderer ({temp.path (c.name), "--bypass", "Bypass", "-d", temp.path ("out")});
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("dithered")) << run.output;
        EXPECT_FALSE (run.output.contains ("clipped")) << run.output;

        const auto name = juce::File (c.name);
        const auto input = readAudio (temp / c.name);
        const auto output = readAudio (temp.dir.getChildFile ("out").getChildFile (
            name.getFileNameWithoutExtension() + "-klev" + name.getFileExtension()));
        ASSERT_TRUE (input && output);
        EXPECT_EQ (output->bits, input->bits);
        EXPECT_EQ (output->isFloat, input->isFloat);
        EXPECT_EQ (output->sampleRate, 44100.0);
        EXPECT_TRUE (sameSamples (*input, *output));
    }
}

TEST (RenderFormat, floatAiffIsWrittenAndReadBackExactly)
{
    TempFolder temp;
    writeAudio (temp / "in.wav", hotNoise (2, 5000), 96000.0, 32);
    ASSERT_EQ (
        runRenderer ({temp.path ("in.wav"), "--bypass", "Bypass", "-o", temp.path ("float.aiff")}).exitCode,
        0);
    const auto run =
        runRenderer ({temp.path ("float.aiff"), "--bypass", "Bypass", "-o", temp.path ("again.aiff")});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto original = readAudio (temp / "in.wav");
    for (const auto* name : {"float.aiff", "again.aiff"})
    {
        const auto aiff = readAudio (temp / name);
        ASSERT_TRUE (original && aiff) << name;
        EXPECT_TRUE (aiff->isFloat);
        EXPECT_EQ (aiff->sampleRate, 96000.0);
        EXPECT_TRUE (sameSamples (*original, *aiff)) << name;
    }
}

TEST (RenderFormat, theOutputFormatFollowsTheNameTheInputAndBits)
{
    struct Case
    {
        const char* input;
        int inputBits; // 32: float
        juce::StringArray extra;
        const char* output;
        int bits;
        bool isFloat;
    };
    const Case cases[] = {
        {"f.wav", 32, {}, "o.wav", 32, true},
        {"f.wav", 32, {}, "o.aiff", 32, true},
        {"f.wav", 32, {}, "o.flac", 24, false},
        {"i16.wav", 16, {}, "o.flac", 16, false},
        {"i16.wav", 16, {}, "o.aif", 16, false},
        {"i24.flac", 24, {}, "o.wav", 24, false},
        {"i8.wav", 8, {}, "o.wav", 8, false},
        {"i8.wav", 8, {}, "o.flac", 16, false},
        {"i24.wav", 24, {"--bits", "16"}, "o.wav", 16, false},
        {"i16.wav", 16, {"--bits", "32f"}, "o.wav", 32, true},
        {"f.wav", 32, {"--bits", "24"}, "o.aiff", 24, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output + " " + c.extra.joinIntoString (" "));
        TempFolder temp;
        writeAudio (temp / c.input, noise (2, 3000, 0.5f, 8), 48000.0, c.inputBits);
        auto args = c.extra;
        args.addArray ({temp.path (c.input), "-o", temp.path (c.output)});
        const auto run = runRenderer (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto output = readAudio (temp / c.output);
        ASSERT_TRUE (output);
        EXPECT_EQ (output->bits, c.bits);
        EXPECT_EQ (output->isFloat, c.isFloat);
        EXPECT_EQ (output->length(), 3000);
    }
}

TEST (RenderFormat, clippingToIntegersIsReportedWithCountAndPeak)
{
    TempFolder temp;
    const auto input = hotNoise (2, 20000);
    writeAudio (temp / "hot.wav", input, 48000.0, 32);

    // The reference: every sample beyond +-1.0, and the largest magnitude.
    int beyond = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            beyond += std::abs (input.getSample (ch, i)) > 1.0f ? 1 : 0;
    const auto peakDb = 20.0 * std::log10 ((double) input.getMagnitude (0, input.getNumSamples()));
    ASSERT_GT (beyond, 10);

    const auto run = runRenderer (
        {temp.path ("hot.wav"), "--bypass", "Bypass", "--bits", "24", "-o", temp.path ("out.wav")});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (juce::String (beyond) + " samples clipped")) << run.output;
    EXPECT_TRUE (run.output.contains (juce::String::formatted ("peak %+.1f dBFS", peakDb))) << run.output;
    EXPECT_TRUE (run.output.contains ("--bits 32f")) << run.output;

    const auto output = readAudio (temp / "out.wav");
    ASSERT_TRUE (output);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // The nearest 24-bit code (ties to even), read back as k / 2^23; the clipped ones sit
            // at the ends of the range.
            const auto x = (double) input.getSample (ch, i);
            const auto expected =
                std::clamp (std::nearbyint (x * 8388608.0), -8388608.0, 8388607.0) / 8388608.0;
            ASSERT_EQ ((double) output->samples.getSample (ch, i), expected) << ch << " " << i;
        }

    // Kept as float, nothing clips and nothing is said.
    const auto kept =
        runRenderer ({temp.path ("hot.wav"), "--bypass", "Bypass", "-o", temp.path ("kept.wav")});
    ASSERT_EQ (kept.exitCode, 0);
    EXPECT_FALSE (kept.output.contains ("clipped")) << kept.output;
}

TEST (RenderFormat, sixteenBitOutputIsDitheredOnlyWhereTheSignalIsOffTheGrid)
{
    TempFolder temp;
    // Half a second of digital silence, then noise at 24 bits: mostly between 16-bit steps.
    constexpr int silence = 24000, length = 96000;
    auto input = noise (2, length, 0.5f, 77);
    for (int ch = 0; ch < 2; ++ch)
        input.clear (ch, 0, silence);
    writeAudio (temp / "in24.wav", input, 48000.0, 24);
    const auto original = readAudio (temp / "in24.wav");
    ASSERT_TRUE (original);

    for (const auto* name : {"a.wav", "b.wav"})
    {
        const auto run = runRenderer (
            {temp.path ("in24.wav"), "--bypass", "Bypass", "--bits", "16", "-o", temp.path (name)});
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("16-bit WAV, dithered")) << run.output;
    }
    const auto output = readAudio (temp / "a.wav");
    ASSERT_TRUE (output);

    // TPDF dither of +-1 LSB before rounding: the error stays under 1.5 LSB, averages 0 and has an
    // RMS of 0.5 LSB (1/6 from the dither plus 1/12 from rounding); rounding alone would give 0.29.
    double sum = 0.0, sumOfSquares = 0.0, largest = 0.0;
    int count = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = silence; i < length; ++i)
        {
            const auto error =
                ((double) output->samples.getSample (ch, i) - (double) original->samples.getSample (ch, i))
                * 32768.0;
            sum += error;
            sumOfSquares += error * error;
            largest = std::max (largest, std::abs (error));
            ++count;
        }
    EXPECT_LT (largest, 1.5);
    EXPECT_NEAR (sum / count, 0.0, 0.01);
    EXPECT_NEAR (std::sqrt (sumOfSquares / count), 0.5, 0.02);

    // Well inside the silence there is nothing to dither.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (output->samples.getMagnitude (ch, 0, silence - 2048), 0.0f);

    // Seeded: the same render twice gives the same file.
    juce::MemoryBlock a, b;
    ASSERT_TRUE ((temp / "a.wav").loadFileAsData (a) && (temp / "b.wav").loadFileAsData (b));
    EXPECT_TRUE (a == b);

    // A processed 16-bit input is off the grid again, so it is dithered too.
    writeAudio (temp / "in16.wav", noise (2, 5000, 0.5f, 4), 48000.0, 16);
    const auto processed = runRenderer ({temp.path ("in16.wav"), "--drive", "12", "-o", temp.path ("p.wav")});
    ASSERT_EQ (processed.exitCode, 0);
    EXPECT_TRUE (processed.output.contains ("16-bit WAV, dithered")) << processed.output;
}
