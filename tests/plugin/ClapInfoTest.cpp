// What clap-info, the community's CLAP scanner, reports of the built CLAP. It runs when
// scripts/clap-info.sh names the scanner in KLEV_CLAP_INFO, and skips otherwise.
#include <cstdlib>

#include "tests/TestHelpers.h"
#include "tests/plugin/ClapPinnedParameters.h"

namespace
{
/** clap-info's JSON for the built CLAP (it activates an instance at 48 kHz), or a void var. */
juce::var scan (juce::String& problem, const juce::String& option = {})
{
    const auto* scanner = std::getenv ("KLEV_CLAP_INFO");
    // An empty variable is treated like a missing one: the result is a void var and problem stays
    // empty.
    if (scanner == nullptr || *scanner == '\0')
        return {};
    juce::StringArray command{scanner};
    if (option.isNotEmpty())
        command.add (option);
    // The path goes last, after the option when there is one: scanner, --preset-discovery, path.
    command.add (KLEV_CLAP_PATH);
    juce::ChildProcess process;
    // Only standard output is captured, so what the scanner writes to standard error cannot end up
    // inside the JSON.
    if (! process.start (command, juce::ChildProcess::wantStdOut))
    {
        problem = "could not start " + juce::String (scanner);
        return {};
    }
    // The output is drained before the wait, because a process that fills its pipe blocks until
    // somebody reads it. The exit code is asked for once the process has ended.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    if (process.getExitCode() != 0)
        problem = "clap-info exited with " + juce::String (process.getExitCode());
    // After a bad exit code the output is still parsed, so a caller may get both a problem and a
    // value. Text that is not JSON gives a void var.
    return juce::JSON::parse (output);
}

// The scan runs once, on the first call, and every later call returns the same cached value.
// problem is declared before json because the scan that initialises json writes to it.
const juce::var& report()
{
    static juce::String problem;
    static const auto json = scan (problem);
    // The stored problem is reported on each call, so every test that reaches this point shows the
    // reason and not just the first one.
    if (problem.isNotEmpty())
        ADD_FAILURE() << problem;
    return json;
}

// A value that is not an array, such as a missing key, gives an empty list, so a check on it fails
// without a crash.
juce::StringArray strings (const juce::var& array)
{
    juce::StringArray result;
    if (const auto* items = array.getArray())
        for (const auto& item : *items)
            result.add (item.toString());
    return result;
}
} // namespace

// Holds the parts of the cached report that the tests read. A skip or a failed assertion in SetUp
// keeps the test body from running, so the bodies can rely on both members being filled.
class ClapInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before report() is called, so that no scan is tried without a scanner.
        if (std::getenv ("KLEV_CLAP_INFO") == nullptr)
            GTEST_SKIP() << "no clap-info: scripts/clap-info.sh runs these checks";
        ASSERT_TRUE (report().isObject()) << "clap-info printed no JSON";
        ASSERT_EQ ((int) report()["plugin_count"], 1);
        plugin = report()["plugins"][0];
        extensions = plugin["extensions"];
        ASSERT_TRUE (extensions.isObject()) << "no instance was created";
    }

    // Copies of a juce::var share the object behind them, here with the cached report. Tests must
    // only read these, as a change would show up in later tests.
    juce::var plugin, extensions;
};

TEST_F (ClapInfo, loadsTheDescriptor)
{
    const auto descriptor = plugin["descriptor"];
    EXPECT_EQ (descriptor["id"].toString(), "com.tarnwick.klevsaturation");
    EXPECT_EQ (descriptor["name"].toString(), "Klev Saturation");
    EXPECT_EQ (descriptor["vendor"].toString(), "Tarnwick");
    const auto features = strings (descriptor["features"]);
    // The descriptor may list further features; these two must be among them.
    EXPECT_TRUE (features.contains ("audio-effect")) << features.joinIntoString (",");
    EXPECT_TRUE (features.contains ("distortion")) << features.joinIntoString (",");
}

TEST_F (ClapInfo, instanceImplementsStateLatencyAudioPortsAndGui)
{
    // An extension absent from the report reads as a void var, which converts to false and fails
    // here under its name.
    for (const auto* name : {"clap.state", "clap.latency", "clap.audio-ports", "clap.gui", "clap.params"})
        EXPECT_TRUE ((bool) extensions[name]["implemented"]) << name;

    // CLAP counts latency in samples. The number is pinned, so a change in the latency the plug-in
    // reports has to be made here too.
    EXPECT_EQ ((int) extensions["clap.latency"]["latency"], 78);

    // The saved state is the plug-in's own state block, byte for byte as long.
    SaturationProcessor processor;
    // The report gives only a byte count, so sizes are compared and not contents. The local
    // processor is left at its defaults to match the newly created instance.
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    EXPECT_EQ ((int) extensions["clap.state"]["bytes-written"], (int) own.getSize());

    const auto ports = extensions["clap.audio-ports"];
    // Both counts are asserted first, since the loop below indexes the first port on each side.
    ASSERT_EQ ((int) ports["input-port-count"], 1);
    ASSERT_EQ ((int) ports["output-port-count"], 1);
    for (const auto* side : {"input-ports", "output-ports"})
        EXPECT_EQ ((int) ports[side][0]["channel-count"], 2) << side;

    EXPECT_TRUE (strings (extensions["clap.gui"]["api_supported"]).contains ("x11"));
}

TEST_F (ClapInfo, showsTheEightParametersWithRealRangesAndSteps)
{
    const auto params = extensions["clap.params"];
    // A fatal check, because the loop indexes the reported array by the size of the pinned one.
    ASSERT_EQ ((int) params["param-count"], (int) clap_test_host::pinned.size());
    for (size_t i = 0; i < clap_test_host::pinned.size(); ++i)
    {
        const auto& want = clap_test_host::pinned[i];
        const auto seen = params["param-info"][(int) i];
        // The ID is widened to 64 bits so that one with its top bit set stays positive. The text
        // has no padding: 0xae186ce8 gives "0xae186ce8", but 0x00368f3a gives "0x368f3a".
        EXPECT_EQ (seen["id"].toString(), "0x" + juce::String::toHexString ((juce::int64) want.clapId))
            << want.id;
        EXPECT_EQ (seen["name"].toString(), want.name) << want.id;
        // Exact comparison of doubles works because the pinned values are whole numbers, which a
        // double holds without rounding.
        EXPECT_EQ ((double) seen["values"]["min"], want.min) << want.id;
        EXPECT_EQ ((double) seen["values"]["max"], want.max) << want.id;
        EXPECT_EQ ((double) seen["values"]["default"], want.defaultValue) << want.id;
        EXPECT_EQ ((double) seen["values"]["current"], want.defaultValue) << want.id;
        const auto flags = strings (seen["flags"]);
        // Compared in both directions: Type, with 0 to 3, must be stepped, and Drive, with 0 to
        // 36, must not be.
        EXPECT_EQ (flags.contains ("stepped"), want.stepped) << want.id << ": " << flags.joinIntoString (",");
        EXPECT_TRUE (flags.contains ("auto")) << want.id;
    }
}

TEST_F (ClapInfo, itsPresetIndexerListsTheFactoryPresetsAndTheUserFolder)
{
    juce::String problem;
    // The option asks for a different report, so this test scans again and does not use the cached
    // one for its data.
    const auto json = scan (problem, "--preset-discovery");
    ASSERT_TRUE (problem.isEmpty()) << problem;
    const auto discovery = json["preset-discovery"];
    ASSERT_TRUE ((bool) discovery["implements-preset-discovery"]);
    const auto locations = discovery["providers"][0]["locations"];
    ASSERT_EQ (locations.size(), 2);
    EXPECT_EQ (locations[0]["name"].toString(), "Factory presets");
    // An exact count, so adding or removing a factory preset means changing it.
    EXPECT_EQ (locations[0]["presets"].size(), 20);
    juce::StringArray names;
    for (int i = 0; i < locations[0]["presets"].size(); ++i)
        names.add (locations[0]["presets"][i]["name"].toString());
    EXPECT_TRUE (names.contains ("Drum Bus Glue")) << names.joinIntoString (", ");
    // Only the end of the path is compared, since what comes before it depends on the machine and
    // the user.
    EXPECT_TRUE (locations[1]["location"].toString().endsWith ("presets/Tarnwick/Klev Saturation"))
        << locations[1]["location"].toString();
}
