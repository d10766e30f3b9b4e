// Runs the klev-render executable as a user would: the demo, a plain render, the command line.
#include "tests/RenderTestSupport.h"

using namespace render_test;

TEST (RenderTool, rendersTheDemoWithoutAnInputAs24BitWav)
{
    TempFolder temp;
    const auto run = runRenderer ({"-o", temp.path ("demo.wav"), "--type", "Fuzz", "--drive", "20"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto audio = readAudio (temp / "demo.wav");
    ASSERT_TRUE (audio);
    EXPECT_EQ (audio->sampleRate, 48000.0);
    EXPECT_EQ (audio->bits, 24);
    EXPECT_FALSE (audio->isFloat);
    EXPECT_EQ (audio->samples.getNumChannels(), 2);
    // More than one second at 48 kHz, and the magnitude check below rules out a file of silence.
    EXPECT_GT (audio->length(), 48000);
    EXPECT_GT (audio->samples.getMagnitude (0, audio->length()), 0.05f);
    // The summary says what was done, in words a bypass choice's name ("Active") would muddle.
    EXPECT_TRUE (run.output.contains ("processing, type Fuzz, drive 20.0dB")) << run.output;
    EXPECT_FALSE (run.output.contains ("bypass")) << run.output;
}

TEST (RenderTool, bypassedRenderLinesUpWithAMonoInputAtItsOwnRate)
{
    TempFolder temp;
    // The input is 24-bit and the renders name no format, so a bypassed pass has no coarser grid
    // to round to.
    writeAudio (temp / "in.wav", noise (1, 10000, 0.25f, 5), 44100.0, 24);

    // At every quality: each has a latency of its own, which the renderer takes off.
    for (const auto* quality : {"4", "8", "16"})
    {
        // With no -o the result lands beside the input as in-klev.wav. The next quality writes to
        // the same name, so each result is compared before the loop goes on.
        const auto run = runRenderer ({temp.path ("in.wav"), "--bypass", "Bypass", "--quality", quality});
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("; bypassed, type Tape")) << run.output;
        const auto output = readAudio (temp / "in-klev.wav");
        const auto input = readAudio (temp / "in.wav");
        ASSERT_TRUE (output && input);
        EXPECT_EQ (output->sampleRate, 44100.0);
        // A mono input still gives a stereo file.
        EXPECT_EQ (output->samples.getNumChannels(), 2);
        EXPECT_TRUE (sameSamples (*input, *output)) << "--quality " << quality;
    }

    // The quality goes into a saved state, and comes back from it.
    const auto saved =
        runRenderer ({temp.path ("in.wav"), "--quality", "16", "--save-state", temp.path ("hq.state")});
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_TRUE (saved.output.contains ("quality 16x")) << saved.output;
    // This run passes no --quality, so the 16x in its summary has to come from the state file.
    const auto reloaded = runRenderer ({temp.path ("in.wav"), "--state", temp.path ("hq.state")});
    EXPECT_TRUE (reloaded.output.contains ("quality 16x")) << reloaded.output;
}

// Exit code 1 stands for a file or folder that cannot be used, 2 for a command line that is
// refused. Each row also fixes a piece of the message, so rewording an error in the renderer can
// fail here.
TEST (RenderTool, badInputsFailClearlyAndLeaveNoFile)
{
    TempFolder temp;
    const auto garbage = temp / "garbage.wav";
    // Named like a WAV but holding plain text, so it exists and fails only when its content is
    // read. It serves as a bad state file as well.
    garbage.replaceWithText ("this is not audio");
    writeAudio (temp / "a.wav", noise (2, 100, 0.1f, 1), 48000.0, 24);
    // 2.4 MHz and 900 Hz lie on either side of the accepted rates; the files themselves are valid,
    // so it is the rate that gets them refused.
    writeAudio (temp / "fast.wav", noise (2, 100, 0.1f, 1), 2400000.0, 24);
    writeAudio (temp / "slow.wav", noise (2, 100, 0.1f, 1), 900.0, 24);
    // Most rows share this path. As no run may create it, finding it after a row points to that
    // row.
    const auto out = temp.path ("out.wav");

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        // A fragment to look for in the output, not the whole message.
        const char* message;
    };
    // The row with two inputs and one -o names garbage.wav yet expects 2, not 1: the command line
    // must be refused before the inputs are judged. The row with the missing folder has no input,
    // so there it is the demo that cannot be written.
    const Case cases[] = {
        {{temp.path ("missing.wav"), "-o", out}, 1, "no such file"},
        {{temp.path ("fast.wav"), "-o", out}, 1, "2400000 Hz is outside the sample rates"},
        {{temp.path ("slow.wav"), "-o", out}, 1, "900 Hz is outside the sample rates"},
        {{garbage.getFullPathName(), "-o", out}, 1, "cannot read"},
        {{"--drive", "50", "-o", out}, 2, "from 0 to 36"},
        {{"--drive", "loud", "-o", out}, 2, "takes a number"},
        {{"--type", "Valve", "-o", out}, 2, "Tape|Tube|Transistor|Fuzz"},
        {{"--volume", "3", "-o", out}, 2, "unknown option"},
        {{"-o", temp.path ("no/such/folder/x.wav")}, 1, "does not exist"},
        {{temp.path ("a.wav"), temp.path ("garbage.wav"), "-o", out}, 2, "use -d FOLDER"},
        {{temp.path ("a.wav"), "-o", out, "-d", temp.path ("dir")}, 2, "not both"},
        {{temp.path ("a.wav"), "-o", temp.path ("out.mp3")}, 2, "which file type"},
        {{temp.path ("a.wav"), "-o", temp.path ("a.wav")}, 2, "overwrite an input"},
        {{temp.path ("a.wav"), "-o", temp.path ("out.flac"), "--bits", "32f"}, 2, "FLAC holds integers"},
        {{temp.path ("a.wav"), "-o", out, "--format", "flac"}, 2, "does not match"},
        {{temp.path ("a.wav"), "-o", out, "--format", "mp3"}, 2, "--format takes"},
        {{temp.path ("a.wav"), "-o", out, "--bits", "20"}, 2, "--bits takes"},
        {{temp.path ("a.wav"), "-o", out, "--block", "0"}, 2, "--block takes"},
        {{temp.path ("a.wav"), "-o", out, "--quality", "2"}, 2, "--quality takes 4, 8 or 16"},
        {{temp.path ("a.wav"), "-o", out, "--quality", "high"}, 2, "--quality takes 4, 8 or 16"},
        {{temp.path ("a.wav"), "-o", out, "--jobs", "two"}, 2, "--jobs takes"},
        {{temp.path ("a.wav"), "-o", out, "--state"}, 2, "needs a value"},
        {{temp.path ("a.wav"), "-o", out, "--state", temp.path ("none.state")}, 1, "no such state file"},
        {{temp.path ("a.wav"), "-o", out, "--state", garbage.getFullPathName()},
         1,
         "not a Klev Saturation state"},
    };
    // The checks in this loop are not fatal, so one wrong row does not hide the rows after it.
    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.message << "\n" << run.output;
        EXPECT_FALSE (juce::File (out).exists()) << c.args.joinIntoString (" ");
    }
    // garbage.wav, a.wav, fast.wav and slow.wav. Counting also catches leftovers under other
    // names, such as out.flac, out.mp3 or a temporary file, which the check on out.wav misses.
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles), 4); // the inputs
    // The count above takes in files only, so a folder created for the refused -d needs a check of
    // its own.
    EXPECT_FALSE ((temp / "dir").exists());
}

TEST (RenderTool, versionIsTheProjectsAndRendersNothing)
{
    TempFolder temp;
    for (const auto* flag : {"--version", "-V"})
    {
        // The -o is there to show that the version flag wins: without it the same command would
        // render the demo.
        const auto run = runRenderer ({flag, "-o", temp.path ("demo.wav")});
        EXPECT_EQ (run.exitCode, 0) << flag;
        // Compared whole, so an extra line or a missing newline fails. KLEV_PROJECT_VERSION must
        // be a string literal, since it is joined to its neighbours at compile time.
        EXPECT_EQ (run.output, juce::String ("klev-render " KLEV_PROJECT_VERSION "\n")) << flag;
    }
    EXPECT_FALSE ((temp / "demo.wav").exists());
}

TEST (RenderTool, helpDescribesFormatsBatchesStateAndDither)
{
    const auto run = runRenderer ({"--help"});
    ASSERT_EQ (run.exitCode, 0);
    // Literal pieces of the help text: changing an option's spelling or these words means changing
    // this list too.
    for (const auto* topic : {"--bits 16|24|32f",
                              "TPDF dither",
                              "-d, --dir FOLDER",
                              "--state FILE",
                              "--save-state FILE",
                              "--jobs",
                              "bit-identical",
                              "clips",
                              "Examples:"})
        EXPECT_TRUE (run.output.contains (topic)) << topic;
}
