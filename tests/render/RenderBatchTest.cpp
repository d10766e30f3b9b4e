// Many files in one command, and settings saved as the plug-in saves them.
#include "plugin/Processor.h"
#include "tests/RenderTestSupport.h"
#include "tests/TestHelpers.h"

using namespace render_test;

// Runs the renderer on files made in a temporary folder and checks exit codes, messages and the
// audio written. Batch output is compared sample by sample with single renders of the same inputs,
// and a clash of names or formats must stop a command before any output. The last test passes
// settings from a processor through state files and back, then compares parameters and sound. Exit
// code 1 marks a file that failed, 2 a command that was refused.
TEST (RenderBatch, rendersEveryGoodFileAndFailsForTheBadOne)
{
    TempFolder temp;
    writeAudio (temp / "a.wav", noise (2, 20000, 0.4f, 1), 48000.0, 24);
    writeAudio (temp / "c.flac", noise (1, 15000, 0.4f, 2), 44100.0, 16);
    writeAudio (temp / "d.aif", noise (2, 9000, 0.4f, 3), 96000.0, 24);
    (temp / "bad.wav").replaceWithText ("not audio at all");
    const juce::StringArray settings{"--type", "Tape", "--flutter", "40", "--drive", "15"};

    auto args = settings;
    args.addArray ({temp.path ("a.wav"),
                    temp.path ("bad.wav"),
                    temp.path ("c.flac"),
                    temp.path ("d.aif"),
                    "-d",
                    temp.path ("out"),
                    "--jobs",
                    "2"});
    const auto run = runRenderer (args);
    // One bad file makes the whole command exit with 1, yet the other three are still rendered.
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("bad.wav: cannot read")) << run.output;
    EXPECT_TRUE (run.output.contains ("3 of 4 files rendered")) << run.output;
    // Each finished file has a line with its count, such as [2/4] rendered. Counting these lines
    // avoids relying on the order in which the two workers finish.
    int finishedLines = 0;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        finishedLines += line.contains ("/4] rendered ") ? 1 : 0;
    EXPECT_EQ (finishedLines, 3) << run.output;

    const auto out = temp / "out";
    juce::StringArray written;
    for (const auto& file : out.findChildFiles (juce::File::findFiles, false))
        written.add (file.getFileName());
    // Directory listings come in no fixed order. After sorting, one comparison checks the names,
    // the kept extensions and that bad.wav left no output.
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (" "), "a-klev.wav c-klev.flac d-klev.aif");

    // Each file sounds as it does rendered alone, whichever worker took it and whatever it did before.
    for (const auto* name : {"a.wav", "c.flac", "d.aif"})
    {
        const auto input = temp / name;
        // Kept outside the batch folder, with the input's extension so that both renders have the
        // same file type.
        const auto alone = temp.dir.getChildFile ("alone" + input.getFileExtension());
        auto single = settings;
        single.addArray ({input.getFullPathName(), "-o", alone.getFullPathName()});
        ASSERT_EQ (runRenderer (single).exitCode, 0);
        const auto batch = readAudio (
            out.getChildFile (input.getFileNameWithoutExtension() + "-klev" + input.getFileExtension()));
        const auto reference = readAudio (alone);
        ASSERT_TRUE (batch && reference) << name;
        EXPECT_TRUE (sameSamples (*reference, *batch)) << name;
    }
}

TEST (RenderBatch, outputNamesAreCheckedBeforeAnythingIsRendered)
{
    TempFolder temp;
    (temp / "sub").createDirectory();
    for (const auto* name : {"a.wav", "sub/a.wav", "b.flac"})
        writeAudio (temp / name, noise (2, 500, 0.4f, 1), 48000.0, 16);

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // Both a.wav inputs would become out/a-klev.wav; 32f asks for floating point, which FLAC
    // cannot hold; -o names one file while two inputs are given.
    const Case cases[] = {
        {{temp.path ("a.wav"), temp.path ("sub/a.wav"), "-d", temp.path ("out")}, "would both be written"},
        {{temp.path ("a.wav"), temp.path ("b.flac"), "-d", temp.path ("out"), "--bits", "32f"},
         "FLAC holds integers"},
        {{temp.path ("a.wav"), temp.path ("b.flac"), "-o", temp.path ("x.wav")}, "use -d FOLDER"},
    };
    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Not even the output folder may exist, so a.wav, which could be rendered in the second
        // case, was not started either.
        EXPECT_FALSE ((temp / "out").exists());
    }

    // --format picks the file type of the names the renderer makes.
    const auto run = runRenderer (
        {temp.path ("a.wav"), temp.path ("b.flac"), "-d", temp.path ("out"), "--format", "aiff"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE ((temp / "out/a-klev.aiff").existsAsFile());
    EXPECT_TRUE ((temp / "out/b-klev.aiff").existsAsFile());
}

TEST (RenderBatch, stateFilesRoundTripThroughThePluginsOwnStateBlock)
{
    using namespace testing_support;
    TempFolder temp;

    // Bypass and flutter are not set, so they keep their defaults; the loops over hostOrder
    // compare them as well.
    SaturationProcessor saved;
    set (saved, ParamID::type, 1.0f); // Tube
    set (saved, ParamID::drive, 15.5f);
    set (saved, ParamID::tone, -20.0f);
    set (saved, ParamID::autogain, 0.0f);
    set (saved, ParamID::mix, 65.0f);
    set (saved, ParamID::out, -3.0f);
    juce::MemoryBlock block;
    saved.getStateInformation (block);
    (temp / "project.state").replaceWithData (block.getData(), block.getSize());

    // Loaded, then written back: the same values as the processor that saved it.
    auto run = runRenderer ({"--state",
                             temp.path ("project.state"),
                             "--save-state",
                             temp.path ("used.state"),
                             "-o",
                             temp.path ("a.wav")});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The state was saved with type as 1, and the renderer must report it by name.
    EXPECT_TRUE (run.output.contains ("type Tube")) << run.output;
    juce::MemoryBlock used;
    ASSERT_TRUE ((temp / "used.state").loadFileAsData (used));
    // A new processor, so the values compared come from the block and not from the processor that
    // saved it.
    SaturationProcessor restored;
    restored.setStateInformation (used.getData(), (int) used.getSize());
    for (const auto* id : ParamID::hostOrder)
        EXPECT_FLOAT_EQ (get (restored, id), get (saved, id)) << id;

    // The command line applies on top of the state.
    run = runRenderer ({"--state",
                        temp.path ("project.state"),
                        "--drive",
                        "3",
                        "--save-state",
                        temp.path ("over.state"),
                        "-o",
                        temp.path ("b.wav")});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::MemoryBlock over;
    ASSERT_TRUE ((temp / "over.state").loadFileAsData (over));
    // Drive must be 3 and not the saved 15.5, while the others stay as saved: the option replaces
    // one value, not the state.
    SaturationProcessor overridden;
    overridden.setStateInformation (over.getData(), (int) over.getSize());
    for (const auto* id : ParamID::hostOrder)
        EXPECT_FLOAT_EQ (get (overridden, id), juce::String (id) == ParamID::drive ? 3.0f : get (saved, id))
            << id;

    // Rendering from the saved block sounds the same as from the state it came from.
    run = runRenderer ({"--state", temp.path ("used.state"), "-o", temp.path ("c.wav")});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // a.wav came from project.state and c.wav from used.state, the block the renderer wrote
    // itself. Neither run names an input file or a sound setting of its own, so the state file is
    // the only difference that could be heard.
    const auto a = readAudio (temp / "a.wav");
    const auto c = readAudio (temp / "c.wav");
    ASSERT_TRUE (a && c);
    EXPECT_TRUE (sameSamples (*a, *c));
}
