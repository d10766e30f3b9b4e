// Runs the klev-render executable as a user would.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
struct Run
{
    // Stays at -1 when the process cannot be started, which matches none of the codes the tests
    // expect.
    int exitCode = -1;
    juce::String output;
};

Run runRenderer (const juce::StringArray& args)
{
    juce::StringArray command{KLEV_RENDER_PATH};
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Reading comes before waiting: it drains the pipe until the renderer closes it, whereas a
    // renderer with much to say could block on a full pipe while the test waited for it to finish.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

// On an unreadable file it returns an empty buffer and leaves sampleRate untouched. Callers start
// the rate at 0.0, so their rate check then fails.
juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream, hence the release; the true makes JUCE delete the stream
    // if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 24, {}, 0));
    // Until a writer exists the unique_ptr still owns the stream, so a failure here frees it. Once
    // there is one, it owns the stream and release prevents a double delete. The writer completes
    // the file when it is destroyed on return.
    ASSERT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

struct TempFolder
{
    // createTempFile only picks an unused name, so the constructor still has to create the
    // directory.
    juce::File dir = juce::File::createTempFile ("klev-render-test");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};
} // namespace

TEST (RenderTool, rendersTheDemoWithoutAnInput)
{
    TempFolder temp;
    const auto out = temp.dir.getChildFile ("demo.wav");
    const auto run = runRenderer ({"-o", out.getFullPathName(), "--type", "Fuzz", "--drive", "20"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    double rate = 0.0;
    const auto audio = readWav (out, rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (audio.getNumChannels(), 2);
    // Rules out an empty or token result: the demo must last over a second, and the next check
    // requires it to be audible.
    EXPECT_GT (audio.getNumSamples(), 48000);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.05f);
}

TEST (RenderTool, bypassedRenderLinesUpWithAMonoInputAtItsOwnRate)
{
    TempFolder temp;
    const auto in = temp.dir.getChildFile ("in.wav");
    juce::AudioBuffer<float> input (1, 10000);
    juce::Random random (5);
    // Noise between -0.25 and 0.25 has no repeating pattern, so a shift of even one sample would
    // show up as a mismatch.
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, 0.5f * (random.nextFloat() - 0.5f));
    writeWav (in, input, 44100.0);

    const auto run = runRenderer ({in.getFullPathName(), "--bypass", "Bypass"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    double rate = 0.0;
    // No -o was given, so the output is expected beside the input, with -klev added to its name.
    const auto output = readWav (temp.dir.getChildFile ("in-klev.wav"), rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    double reread = 0.0;
    const auto original = readWav (in, reread); // the same 24-bit quantisation as the output
    // Both output channels are compared with the input's only channel, since mono is rendered to
    // stereo.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (output.getSample (ch, i), original.getSample (0, i))
                << "channel " << ch << " sample " << i;
}

TEST (RenderTool, badInputsFailClearlyAndLeaveNoFile)
{
    TempFolder temp;
    const auto garbage = temp.dir.getChildFile ("garbage.wav");
    garbage.replaceWithText ("this is not audio");
    const auto out = temp.dir.getChildFile ("out.wav");

    // In the table, exit code 1 goes with files and folders that cannot be used, and 2 with
    // mistakes on the command line.
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{temp.dir.getChildFile ("missing.wav").getFullPathName(), "-o", out.getFullPathName()},
         1,
         "no such file"},
        {{garbage.getFullPathName(), "-o", out.getFullPathName()}, 1, "cannot read"},
        {{"--drive", "50", "-o", out.getFullPathName()}, 2, "from 0 to 36"},
        {{"--drive", "loud", "-o", out.getFullPathName()}, 2, "takes a number"},
        {{"--type", "Valve", "-o", out.getFullPathName()}, 2, "Tape|Tube|Transistor|Fuzz"},
        {{"--volume", "3", "-o", out.getFullPathName()}, 2, "unknown option"},
        {{"-o", temp.dir.getChildFile ("no/such/folder/x.wav").getFullPathName()}, 1, "does not exist"},
    };
    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (out.exists()) << c.args.joinIntoString (" ");
    }
    // Also catches leftovers under names other than out.wav, which the check inside the loop would
    // miss.
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles), 1); // only the garbage input
}
