// The preset data's checks, the built-in library, and the renderer's --preset and --list-presets.
#include <gtest/gtest.h>

#include "state/StateBlock.h"
#include "presets/FactoryPresets.h"
#include "tests/RenderTestSupport.h"
#include "tests/TestHelpers.h"

namespace
{
// Builds a document with one preset around the given text. Nothing is escaped or checked: settings
// and levels go in as raw JSON, which lets a case pass broken ones, and a quote in the name would
// break the document. The default levels are valid windows, lowest first.
juce::String presetJson (const juce::String& name,
                         const juce::String& settings,
                         const juce::String& levels = R"("noise": [-20, -16], "sweep": [-14, -10])")
{
    return R"({"presets": [{"name": ")" + name
           + R"(", "category": "Drums", "description": "For tests.", "settings": {)" + settings
           + R"(}, "levels": {)" + levels + "}}]}";
}

// The refusal cases cut and replace pieces of this text literally, so a change of spacing or
// number here can make their replace find nothing and leave the settings valid.
const juce::String goodSettings =
    R"("bypass": "Active", "type": "Tube", "drive": 12.5, "tone": -30, "flutter": 0, "autogain": "Off", "mix": 70, "out": -1.5)";

/** Checks that a state file the renderer saved holds the preset's values, but for one parameter
    given on the command line. */
void expectPresetInStateFile (const juce::File& file,
                              const FactoryPresets::Preset& preset,
                              const char* changedId,
                              float changedValue)
{
    // A failed ASSERT leaves only this helper; the calling test carries on, marked as failed.
    juce::MemoryBlock block;
    ASSERT_TRUE (file.loadFileAsData (block));
    SaturationProcessor p;
    ASSERT_TRUE (StateBlock::read (p.parameters, block.getData(), (int) block.getSize()));
    // The ids are compared as text, not as pointers. With mix changed to 55, mix must read 55 and
    // the others the preset's own values; a changedId outside hostOrder would leave the change
    // unchecked.
    for (const auto* id : ParamID::hostOrder)
        EXPECT_FLOAT_EQ (testing_support::get (p, id),
                         juce::String (id) == changedId ? changedValue : preset.valueOf (id))
            << id;
}
} // namespace

TEST (FactoryPresets, readsAllEightValuesWithChoicesByName)
{
    std::vector<FactoryPresets::Preset> presets;
    ASSERT_TRUE (FactoryPresets::parse (presetJson ("Test", goodSettings), presets).wasOk());
    ASSERT_EQ (presets.size(), 1u);
    const auto& p = presets[0];
    EXPECT_EQ (p.name, "Test");
    // A choice is held as its position in the parameter's list, so "Tube" in
    // Tape|Tube|Transistor|Fuzz becomes 1. The numbers here are exact in binary, which lets
    // EXPECT_EQ compare floats.
    EXPECT_EQ (p.valueOf (ParamID::type), 1.0f);
    EXPECT_EQ (p.valueOf (ParamID::drive), 12.5f);
    EXPECT_EQ (p.valueOf (ParamID::tone), -30.0f);
    EXPECT_EQ (p.valueOf (ParamID::autogain), 0.0f);
    EXPECT_EQ (p.valueOf (ParamID::out), -1.5f);
    EXPECT_EQ (p.noiseLevel.lowest, -20.0);
    EXPECT_EQ (p.sweepLevel.highest, -10.0);
}

TEST (FactoryPresets, refusesDataThatIsNotAFullPresetAndSaysWhy)
{
    const auto withSetting = [] (const juce::String& replaced, const juce::String& by)
    { return presetJson ("Test", goodSettings.replace (replaced, by)); };
    // Pairs spoiled data with a piece of the message it must bring: 40 lies above drive's 36,
    // 12.55 falls between steps of 0.1, a quoted "70" is text, and a window from -16 to -20 runs
    // backwards. The last case takes the preset objects out of two documents, between the first
    // "[" and the last "]", and joins them in one list, where Twin and twin must clash although
    // their case differs.
    const std::vector<std::pair<juce::String, const char*>> cases{
        {"{\"presets\": [", "not JSON"},
        {"{\"presets\": []}", "no \"presets\" list"},
        {presetJson ("", goodSettings), "needs a name"},
        {withSetting (R"("drive": 12.5, )", ""), "leaves out \"drive\""},
        {withSetting (R"("type": "Tube")", R"("type": "Valve")"),
         "\"type\" takes one of Tape|Tube|Transistor|Fuzz"},
        {withSetting (R"("drive": 12.5)", R"("drive": 40)"), "\"drive\" takes a number from 0 to 36"},
        {withSetting (R"("drive": 12.5)", R"("drive": 12.55)"), "in steps of 0.1"},
        {withSetting (R"("mix": 70)", R"("mix": "70")"), "\"mix\" takes a number"},
        {withSetting (R"("out": -1.5)", R"("out": -1.5, "gain": 3)"), "setting for no parameter: gain"},
        {presetJson ("Test", goodSettings, R"("noise": [-16, -20], "sweep": [-14, -10])"), "level windows"},
        {R"({"presets": [)"
             + presetJson ("Twin", goodSettings)
                   .fromFirstOccurrenceOf ("[", false, false)
                   .upToLastOccurrenceOf ("]", false, false)
             + ","
             + presetJson ("twin", goodSettings)
                   .fromFirstOccurrenceOf ("[", false, false)
                   .upToLastOccurrenceOf ("]", false, false)
             + "]}",
         "preset 2 (\"twin\") has the name of an earlier one"},
    };
    for (const auto& [json, expected] : cases)
    {
        std::vector<FactoryPresets::Preset> presets;
        const auto result = FactoryPresets::parse (json, presets);
        EXPECT_TRUE (result.failed()) << expected;
        EXPECT_TRUE (result.getErrorMessage().contains (expected))
            << result.getErrorMessage() << "\nexpected: " << expected;
    }
}

TEST (FactoryPresets, libraryCoversEveryCharacterAndIsFoundByAnyCase)
{
    const auto& all = FactoryPresets::all();
    EXPECT_GE (all.size(), 16u);
    EXPECT_LE (all.size(), 24u);
    std::set<float> characters;
    for (const auto& preset : all)
        characters.insert (preset.valueOf (ParamID::type));
    EXPECT_EQ (characters.size(), 4u);

    ASSERT_NE (FactoryPresets::find ("drum BUS glue"), nullptr);
    EXPECT_EQ (FactoryPresets::find ("drum BUS glue")->name, "Drum Bus Glue");
    // The start of a name is not enough for find, though it ignores case. Near misses are left to
    // closestNames, which must put the right name first for a missing letter or a single word.
    EXPECT_EQ (FactoryPresets::find ("Drum Bus"), nullptr);
    EXPECT_EQ (FactoryPresets::closestNames ("Drum Bus Glu")[0], "Drum Bus Glue");
    EXPECT_EQ (FactoryPresets::closestNames ("vocal")[0], "Vocal Warmth");
}

TEST (RenderPresets, presetSetsEveryParameterAndOptionsApplyOnTop)
{
    render_test::TempFolder temp;
    const auto* preset = FactoryPresets::find ("Worn Cassette");
    ASSERT_NE (preset, nullptr);
    const auto run = render_test::runRenderer ({"--preset",
                                                "worn cassette",
                                                "--mix",
                                                "55",
                                                "--save-state",
                                                temp.path ("s.state"),
                                                "-o",
                                                temp.path ("out.wav")});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    expectPresetInStateFile (temp / "s.state", *preset, ParamID::mix, 55.0f);
}

TEST (RenderPresets, listsThePresetsAndRefusesUnknownNamesWithTheClosest)
{
    const auto list = render_test::runRenderer ({"--list-presets"});
    EXPECT_EQ (list.exitCode, 0);
    for (const auto& preset : FactoryPresets::all())
    {
        EXPECT_TRUE (list.output.contains (preset.name)) << preset.name;
        EXPECT_TRUE (list.output.contains (preset.category + " ")) << preset.category;
    }

    render_test::TempFolder temp;
    const auto unknown = render_test::runRenderer ({"--preset", "Tape Woble", "-o", temp.path ("out.wav")});
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.contains ("no factory or user preset is called \"Tape Woble\""))
        << unknown.output;
    // The name asked for has one b, so this match can come only from the suggestion.
    EXPECT_TRUE (unknown.output.contains ("\"Tape Wobble\"")) << unknown.output;
    EXPECT_FALSE ((temp / "out.wav").exists());

    // This test writes no x.state, so the complaint has to be about the two options together and
    // not about a missing file.
    const auto both =
        render_test::runRenderer ({"--preset", "Tape Wobble", "--state", temp.path ("x.state")});
    EXPECT_EQ (both.exitCode, 2);
    EXPECT_TRUE (both.output.contains ("give one of them")) << both.output;
}

TEST (RenderPresets, savesAndFindsUserPresets)
{
    render_test::TempFolder temp;
    setenv ("KLEV_USER_PRESETS", temp.path ("user").toRawUTF8(), 1); // the renderer inherits it
    const auto* snare = FactoryPresets::find ("Snare Crack");
    ASSERT_NE (snare, nullptr);

    // What is saved is the preset with the options applied on top: Snare Crack's values, with
    // drive at 20.
    const auto saved = render_test::runRenderer (
        {"--preset", "snare crack", "--drive", "20", "--save-preset", "My Snare", "-o", temp.path ("a.wav")});
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_TRUE ((temp / "user/My Snare.vstpreset").existsAsFile()) << saved.output;

    // A file that is no preset must be reported by name without hiding My Snare or failing the
    // run.
    ASSERT_TRUE ((temp / "user/Broken.vstpreset").replaceWithText ("not a preset"));
    const auto list = render_test::runRenderer ({"--list-presets"});
    EXPECT_EQ (list.exitCode, 0);
    EXPECT_TRUE (list.output.contains ("My Snare")) << list.output;
    EXPECT_TRUE (list.output.contains ("Skipped Broken.vstpreset: not a VST3 preset")) << list.output;

    // Closes the circle: the user preset is found in another case, and the state it gives must
    // match the factory preset but for the drive saved with it.
    const auto used = render_test::runRenderer (
        {"--preset", "my snare", "--save-state", temp.path ("s.state"), "-o", temp.path ("b.wav")});
    ASSERT_EQ (used.exitCode, 0) << used.output;
    expectPresetInStateFile (temp / "s.state", *snare, ParamID::drive, 20.0f);

    // A slash in the name would point into a subfolder, so the name is refused with exit code 2,
    // like the other command lines turned down here.
    const auto refused = render_test::runRenderer ({"--save-preset", "a/b", "-o", temp.path ("c.wav")});
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_TRUE (refused.output.contains ("--save-preset: A preset name cannot")) << refused.output;
    // The environment belongs to the whole process: left set, the variable would send renderers
    // started by later tests to this test's folder.
    unsetenv ("KLEV_USER_PRESETS");
}
