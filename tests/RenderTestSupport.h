#pragma once

// Shared by the renderer's tests: run klev-render as a user would, and make and read audio files.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace render_test
{
struct Run
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

inline Run runRenderer (const juce::StringArray& args)
{
    juce::StringArray command{KLEV_RENDER_PATH};
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (120000))
        process.kill();
    run.exitCode = (int) process.getExitCode();
    return run;
}

struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("klev-render-test");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return dir.getChildFile (name); }
    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
};

/** A file's samples as floats and as JUCE hands them over raw: left-justified 32-bit integers
    for integer formats, the floats' bits for float ones, so two files compare bit for bit. */
struct Audio
{
    juce::AudioBuffer<float> samples;
    std::vector<std::vector<int>> raw;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
    int length() const { return samples.getNumSamples(); }
};

inline std::optional<Audio> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return std::nullopt;
    Audio audio;
    const auto channels = static_cast<int> (reader->numChannels);
    const auto length = static_cast<int> (reader->lengthInSamples);
    audio.samples.setSize (channels, length);
    reader->read (&audio.samples, 0, length, 0, true, true);
    audio.raw.assign (static_cast<size_t> (channels), std::vector<int> (static_cast<size_t> (length)));
    std::vector<int*> destination;
    for (auto& channel : audio.raw)
        destination.push_back (channel.data());
    reader->read (destination.data(), channels, 0, length, false);
    audio.sampleRate = reader->sampleRate;
    audio.bits = static_cast<int> (reader->bitsPerSample);
    audio.isFloat = reader->usesFloatingPointData;
    return audio;
}

/** Writes WAV (8, 16, 24 bits, 32 = float), AIFF (8, 16, 24) or FLAC (16, 24), by extension. */
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileName();
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName() << " at " << bits << " bits";
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

/** Uniform noise, a different sequence per seed. */
inline juce::AudioBuffer<float> noise (int channels, int length, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

/** Whether two files hold the same samples, bit for bit (a mono one against each channel of a
    stereo one, as the renderer makes stereo from mono). */
inline ::testing::AssertionResult sameSamples (const Audio& expected, const Audio& actual)
{
    if (expected.length() != actual.length())
        return ::testing::AssertionFailure() << "lengths " << expected.length() << " and " << actual.length();
    for (size_t ch = 0; ch < actual.raw.size(); ++ch)
    {
        const auto& want = expected.raw[std::min (ch, expected.raw.size() - 1)];
        for (size_t i = 0; i < want.size(); ++i)
            if (want[i] != actual.raw[ch][i])
                return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << ": " << want[i]
                                                     << " != " << actual.raw[ch][i];
    }
    return ::testing::AssertionSuccess();
}
} // namespace render_test
