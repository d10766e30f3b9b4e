// Loads the built plug-in binaries through JUCE's own hosting code, as a host would, and checks
// what a host sees: name, parameters, latency, state round trip and the delayed pass-through.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// One row of the table the tests run over: what to load, how to make its host and which checks
// apply.
struct Format
{
    const char* name;
    // JUCE's LV2 host sorts parameters (LV2 gives them no order), prints values its own way, ignores
    // the latency port and applies parameter changes only while processing, so only VST3 is held
    // to the host-order, text, latency, state and bypass checks.
    bool fullyHosted;
    // A maker and not a ready object, so that each load() works with a format of its own.
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    const char* path;
};

std::unique_ptr<juce::AudioPluginInstance> load (const Format& format, double rate, int blockSize)
{
    auto pluginFormat = format.make();
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, format.path);
    // A function that returns a value cannot use ASSERT macros, so failures are recorded here and
    // callers must check for null themselves.
    if (found.isEmpty())
    {
        ADD_FAILURE() << format.name << ": nothing found in " << format.path;
        return nullptr;
    }
    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*found[0], rate, blockSize, error);
    EXPECT_NE (instance, nullptr) << format.name << ": " << error;
    return instance;
}

// Built on first use and then shared by the tests and the name generator, so an index means the
// same format everywhere: 0 is VST3, 1 is LV2.
const std::vector<Format>& formats()
{
    static const std::vector<Format> all{
        {"VST3", true, [] { return std::make_unique<juce::VST3PluginFormat>(); }, KLEV_VST3_PATH},
        {"LV2", false, [] { return std::make_unique<juce::LV2PluginFormat>(); }, KLEV_LV2_PATH},
    };
    return all;
}

// The parameter belongs to the instance and must not outlive it; an unknown name gives null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

// The test parameter is an index into formats().
class HostTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P (HostTest, hostSeesNameParametersAndLatency)
{
    const auto& format = formats()[GetParam()];
    auto instance = load (format, 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Klev Saturation") << format.name;

    const juce::StringArray names{"Bypass", "Type", "Drive", "Tone", "Flutter", "Auto Gain", "Mix", "Output"};
    juce::StringArray seen;
    for (auto* p : instance->getParameters())
        seen.add (p->getName (100));
    // This removes each "Bypass" in the list, ours included, which is why one is put back in
    // front. "Bypass, Type, ..., Output, Bypass" thus shrinks to the eight expected names.
    seen.removeString ("Bypass", false); // the wrapper's own host-bypass, if any, may follow ours
    seen.insert (0, "Bypass");
    ASSERT_GE (seen.size(), 8) << format.name;
    // Parameters that follow the eight are left out of the comparison. removeRange stops at the
    // end of the array, so the too large count does no harm.
    seen.removeRange (8, seen.size());
    auto expected = names;
    // With both lists sorted, the comparison still catches a missing or misspelt name but no
    // longer depends on order.
    if (! format.fullyHosted)
    {
        seen.sort (false);
        expected.sort (false);
    }
    EXPECT_EQ (seen.joinIntoString (","), expected.joinIntoString (",")) << format.name;
    if (! format.fullyHosted)
        return;
    // Nothing has been changed yet, so this is the value a new instance starts with.
    EXPECT_EQ (findParameter (*instance, "Drive")->getCurrentValueAsText(), "9.0") << format.name;

    // The latency is read after preparing, at the sample rate and block size the plug-in will run
    // with.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_EQ (instance->getLatencySamples(), 78) << format.name;
    instance->releaseResources();
}

TEST_P (HostTest, stateRoundTripsThroughTheHost)
{
    const auto& format = formats()[GetParam()];
    if (! format.fullyHosted)
        GTEST_SKIP() << "JUCE's LV2 host applies parameter changes only while processing";
    // The target is never touched directly, so the new values can reach it only through the state.
    auto source = load (format, 48000.0, 512);
    auto target = load (format, 48000.0, 512);
    ASSERT_TRUE (source != nullptr && target != nullptr);

    auto* drive = findParameter (*source, "Drive");
    auto* type = findParameter (*source, "Type");
    ASSERT_TRUE (drive != nullptr && type != nullptr);
    // Half the normalised range reads as "18.0", well away from the starting "9.0", so a state
    // that was not restored would show.
    drive->setValueNotifyingHost (0.5f); // 18 dB
    type->setValueNotifyingHost (1.0f);  // Fuzz

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (findParameter (*target, "Drive")->getCurrentValueAsText(), "18.0") << format.name;
    EXPECT_EQ (findParameter (*target, "Type")->getCurrentValueAsText(), "Fuzz") << format.name;
}

TEST_P (HostTest, bypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    const auto& format = formats()[GetParam()];
    if (! format.fullyHosted)
        GTEST_SKIP() << "JUCE's LV2 host applies parameter changes only while processing";
    auto instance = load (format, 48000.0, 256);
    ASSERT_NE (instance, nullptr);
    // The comparison starts at the very first sample, so bypass has to be on before any block is
    // processed.
    findParameter (*instance, "Bypass")->setValueNotifyingHost (1.0f);
    instance->prepareToPlay (48000.0, 256);

    // A fixed seed repeats the same signal in each run. Noise does not repeat itself as a sine
    // would, so a wrong delay cannot match by chance.
    juce::Random random (11);
    std::vector<float> input (4096);
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;

    std::vector<float> output;
    juce::MidiBuffer midi;
    // 4096 samples make exactly 16 blocks of 256, so no block is cut short.
    for (size_t start = 0; start < input.size(); start += 256)
    {
        // Channels 0 and 1 are both written below, so the buffer needs two even if the plug-in
        // reports fewer outputs.
        juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), 256);
        buffer.clear();
        buffer.copyFrom (0, 0, input.data() + start, 256);
        buffer.copyFrom (1, 0, input.data() + start, 256);
        instance->processBlock (buffer, midi);
        // Both channels get the same input, but only the first one's output is kept and compared.
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }

    const auto latency = 78;
    // The first 78 samples must be silent; after that, output 78 must equal input 0 and output 100
    // must equal input 22. Testing i first keeps the unsigned subtraction from wrapping round.
    for (size_t i = 0; i < output.size(); ++i)
    {
        const auto expected = i >= (size_t) latency ? input[i - (size_t) latency] : 0.0f;
        // The tolerance leaves room for little more than float rounding at this level. The
        // assertion stops at the first wrong sample instead of reporting thousands.
        ASSERT_NEAR (output[i], expected, 1.0e-7f) << format.name << " sample " << i;
    }
    instance->releaseResources();
}

// The values must be valid rows of formats(); a new row is tested only when its index is added
// here. The generator puts the format's name, in place of a number, into each test's name.
INSTANTIATE_TEST_SUITE_P (Formats,
                          HostTest,
                          ::testing::Values (0u, 1u),
                          [] (const auto& testInfo) { return std::string (formats()[testInfo.param].name); });
