// Loads the built plug-in binaries through JUCE's own hosting code, as a host would, and checks
// what a host sees: name, parameters, latency, state round trip and the delayed pass-through.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/plugin/HostScaleCases.h"

namespace
{
struct Format
{
    const char* name;
    // JUCE's LV2 host sorts parameters (LV2 gives them no order), prints values its own way, ignores
    // the latency port and applies parameter changes only while processing, so only VST3 is held
    // to the host-order, text, latency, state and bypass checks.
    bool fullyHosted;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    const char* path;
};

std::unique_ptr<juce::AudioPluginInstance> load (const Format& format, double rate, int blockSize)
{
    auto pluginFormat = format.make();
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, format.path);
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

/** JUCE's LV2 host loads ~/.lv2 and the system folders before anything else, and lilv keeps the
    first bundle it finds for a plug-in URI unless a later one declares a newer version. So an
    installed copy would hide the build's bundle: the tests load a copy of it (the same binary and
    files) that declares itself newer than any release. */
class Lv2BundleForTests
{
public:
    Lv2BundleForTests()
    {
        const juce::File built (KLEV_LV2_PATH);
        built.copyDirectoryTo (bundle);
        const auto description = bundle.getChildFile ("dsp.ttl");
        const auto text = description.loadFileAsString();
        juce::String newer;
        for (const auto& line : juce::StringArray::fromLines (text))
            newer << (line.trim().startsWith ("lv2:minorVersion") ? "\tlv2:minorVersion 999999 ;" : line)
                  << "\n";
        description.replaceWithText (newer);
    }

    ~Lv2BundleForTests() { folder.deleteRecursively(); }

    juce::String path() const { return bundle.getFullPathName(); }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("klev-host-test", "");
    juce::File bundle = folder.getChildFile (juce::File (KLEV_LV2_PATH).getFileName());
};

const char* lv2Path()
{
    static const Lv2BundleForTests bundle;
    static const auto path = bundle.path();
    return path.toRawUTF8();
}

const std::vector<Format>& formats()
{
    static const std::vector<Format> all{
        {"VST3", true, [] { return std::make_unique<juce::VST3PluginFormat>(); }, KLEV_VST3_PATH},
        {"LV2", false, [] { return std::make_unique<juce::LV2PluginFormat>(); }, lv2Path()},
    };
    return all;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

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
    seen.removeString ("Bypass", false); // the wrapper's own host-bypass, if any, may follow ours
    seen.insert (0, "Bypass");
    ASSERT_GE (seen.size(), 8) << format.name;
    seen.removeRange (8, seen.size());
    auto expected = names;
    if (! format.fullyHosted)
    {
        seen.sort (false);
        expected.sort (false);
    }
    EXPECT_EQ (seen.joinIntoString (","), expected.joinIntoString (",")) << format.name;
    if (! format.fullyHosted)
        return;
    EXPECT_EQ (findParameter (*instance, "Drive")->getCurrentValueAsText(), "9.0") << format.name;

    instance->prepareToPlay (48000.0, 512);
    EXPECT_EQ (instance->getLatencySamples(), 78) << format.name;
    instance->releaseResources();
}

TEST_P (HostTest, stateRoundTripsThroughTheHost)
{
    const auto& format = formats()[GetParam()];
    if (! format.fullyHosted)
        GTEST_SKIP() << "JUCE's LV2 host applies parameter changes only while processing";
    auto source = load (format, 48000.0, 512);
    auto target = load (format, 48000.0, 512);
    ASSERT_TRUE (source != nullptr && target != nullptr);

    auto* drive = findParameter (*source, "Drive");
    auto* type = findParameter (*source, "Type");
    ASSERT_TRUE (drive != nullptr && type != nullptr);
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
    findParameter (*instance, "Bypass")->setValueNotifyingHost (1.0f);
    instance->prepareToPlay (48000.0, 256);

    juce::Random random (11);
    std::vector<float> input (4096);
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;

    std::vector<float> output;
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += 256)
    {
        juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), 256);
        buffer.clear();
        buffer.copyFrom (0, 0, input.data() + start, 256);
        buffer.copyFrom (1, 0, input.data() + start, 256);
        instance->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }

    const auto latency = 78;
    for (size_t i = 0; i < output.size(); ++i)
    {
        const auto expected = i >= (size_t) latency ? input[i - (size_t) latency] : 0.0f;
        ASSERT_NEAR (output[i], expected, 1.0e-7f) << format.name << " sample " << i;
    }
    instance->releaseResources();
}

TEST_P (HostTest, soundsTheSameBitForBitAtEveryBlockSize)
{
    // The default sound ("Tape" at 9 dB, auto gain on) through the wrapper, one, two, three, seven
    // samples at a time and in random blocks, against 512 at a time; each from a fresh instance.
    const auto& format = formats()[GetParam()];
    juce::Random random (5);
    std::vector<float> input (24000);
    for (auto& x : input)
        x = 0.6f * (random.nextFloat() - 0.5f);
    std::vector<int> randomSizes;
    for (size_t total = 0; total < input.size(); total += (size_t) randomSizes.back())
        randomSizes.push_back (1 + random.nextInt (4096));

    const auto render = [&] (const std::vector<int>& sizes)
    {
        const auto largest = *std::max_element (sizes.begin(), sizes.end());
        auto instance = load (format, 48000.0, std::max (512, largest));
        std::vector<float> output;
        if (instance == nullptr)
            return output;
        instance->prepareToPlay (48000.0, std::max (512, largest));
        juce::MidiBuffer midi;
        size_t next = 0;
        for (size_t start = 0; start < input.size();)
        {
            const auto n = std::min ((size_t) sizes[next++ % sizes.size()], input.size() - start);
            juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), (int) n);
            buffer.clear();
            buffer.copyFrom (0, 0, input.data() + start, (int) n);
            buffer.copyFrom (1, 0, input.data() + start, (int) n);
            instance->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            start += n;
        }
        instance->releaseResources();
        return output;
    };
    const auto reference = render ({512});
    ASSERT_EQ (reference.size(), input.size());
    const std::pair<const char*, std::vector<int>> blockings[] = {{"1", {1}},
                                                                  {"2", {2}},
                                                                  {"3", {3}},
                                                                  {"7", {7}},
                                                                  {"random", randomSizes}};
    for (const auto& [name, sizes] : blockings)
        EXPECT_EQ (render (sizes), reference) << format.name << ", blocks of " << name;
}

TEST_P (HostTest, aNonFiniteParameterValueLeavesSoundOnceTheHostSendsNumbersAgain)
{
    // Each parameter gets NaN, infinities or huge values for 100 blocks, then its default: a
    // second later the plug-in must sound again. The hosts pass a value on as they get it.
    const auto& format = formats()[GetParam()];
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f};
    const juce::StringArray names{"Bypass", "Type", "Drive", "Tone", "Flutter", "Auto Gain", "Mix", "Output"};
    auto instance = load (format, 48000.0, 256);
    ASSERT_NE (instance, nullptr);
    juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), 256);
    juce::MidiBuffer midi;
    const auto runBlock = [&]
    {
        buffer.clear();
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.13f * (float) i));
        buffer.copyFrom (1, 0, buffer, 0, 0, 256);
        instance->processBlock (buffer, midi);
    };
    for (const auto& name : names)
        for (const auto value : values)
        {
            SCOPED_TRACE (format.name + (" " + name) + " = " + juce::String (value));
            instance->prepareToPlay (48000.0, 256);
            auto* parameter = findParameter (*instance, name);
            ASSERT_NE (parameter, nullptr);
            const auto normalisedDefault = parameter->getDefaultValue();
            parameter->setValue (value);
            for (int block = 0; block < 100; ++block)
                runBlock();
            parameter->setValue (normalisedDefault);
            for (int block = 0; block < 188; ++block)
                runBlock();
            EXPECT_GT (buffer.getRMSLevel (0, 0, 256), 0.1f);
            instance->releaseResources();
        }
}

TEST_P (HostTest, theHostsBypassKeepsTheTrackInTime)
{
    // The host's own bypass (VST3: the wrapper's bypass parameter, driven by processBlockBypassed;
    // LV2: the enabled port) must give what the plug-in's "Bypass" gives: the input delayed by the
    // reported latency, switched at the same block boundaries.
    const auto& format = formats()[GetParam()];
    constexpr int blockSize = 256;
    juce::Random random (5);
    std::vector<float> input (40 * blockSize);
    for (auto& x : input)
        x = 0.6f * (random.nextFloat() - 0.5f);
    const auto bypassedBlock = [] (int block) { return block >= 10 && block < 25; };

    const auto render = [&] (bool byHost)
    {
        std::vector<float> output;
        auto instance = load (format, 48000.0, blockSize);
        if (instance == nullptr)
            return output;
        // Hosts may name their own bypass "Bypass" too.
        auto* hostBypass = instance->getBypassParameter();
        juce::AudioProcessorParameter* ownBypass = nullptr;
        for (auto* p : instance->getParameters())
            if (p != hostBypass && p->getName (100) == "Bypass" && ownBypass == nullptr)
                ownBypass = p;
        EXPECT_NE (hostBypass, nullptr) << format.name;
        EXPECT_NE (hostBypass, ownBypass) << format.name;
        if (hostBypass == nullptr || hostBypass == ownBypass)
            return output;
        findParameter (*instance, "Drive")->setValueNotifyingHost (0.7f);
        instance->prepareToPlay (48000.0, blockSize);

        juce::MidiBuffer midi;
        for (int block = 0; block * blockSize < (int) input.size(); ++block)
        {
            juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), blockSize);
            buffer.clear();
            buffer.copyFrom (0, 0, input.data() + block * blockSize, blockSize);
            buffer.copyFrom (1, 0, input.data() + block * blockSize, blockSize);
            const auto bypassed = bypassedBlock (block);
            if (byHost && format.fullyHosted)
            {
                if (bypassed)
                    instance->processBlockBypassed (buffer, midi);
                else
                    instance->processBlock (buffer, midi);
            }
            else
            {
                (byHost ? hostBypass : ownBypass)->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
                instance->processBlock (buffer, midi);
            }
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        instance->releaseResources();
        return output;
    };

    const auto byHost = render (true);
    const auto byPlugin = render (false);
    ASSERT_EQ (byHost.size(), input.size()) << format.name;
    ASSERT_EQ (byPlugin.size(), input.size()) << format.name;
    constexpr size_t latency = 78;
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (byHost[i], byPlugin[i]) << format.name << " sample " << i;
        if (bypassedBlock ((int) i / blockSize))
        {
            ASSERT_EQ (byHost[i], i >= latency ? input[i - latency] : 0.0f) << format.name << " sample " << i;
        }
    }
}

TEST (HostTestLv2, anInstalledCopyDoesNotHideTheBuildsBundle)
{
    // A per-user install (here a copy without its binary in a stand-in home folder) is loaded
    // first; the test must still reach the build's bundle.
    const auto home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("klev-home", "");
    const juce::File built (KLEV_LV2_PATH);
    const auto installed = home.getChildFile (".lv2").getChildFile (built.getFileName());
    ASSERT_TRUE (installed.createDirectory());
    for (const auto* name : {"manifest.ttl", "dsp.ttl", "ui.ttl"})
        built.getChildFile (name).copyFileTo (installed.getChildFile (name));

    const auto* previousHome = std::getenv ("HOME");
    const std::string savedHome = previousHome != nullptr ? previousHome : "";
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    auto instance = load (formats()[1], 48000.0, 256);
    setenv ("HOME", savedHome.c_str(), 1);
    home.deleteRecursively();

    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Klev Saturation");
}

TEST (HostTestVst3, theEditorTakesTheHostsScaleTimesTheUsersSize)
{
    // A VST3 host on Linux gives the editor its display scale (IPlugViewContentScaleSupport); the
    // user's own size choice, kept per user, applies within it (tests/plugin/HostScaleCases.h).
    const host_scale::ScratchConfig config;
    auto instance = load (formats()[0], 48000.0, 512);
    ASSERT_NE (instance, nullptr);
    for (const auto& size : host_scale::userSizes)
    {
        ASSERT_TRUE (config.choose (size));
        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditor());
        ASSERT_NE (window, nullptr);
        for (const auto hostScale : host_scale::hostScales)
        {
            SCOPED_TRACE (host_scale::describe (size, hostScale));
            window->setScaleFactor (hostScale);
            EXPECT_NEAR (window->getWidth(), size.width * hostScale, host_scale::tolerancePixels);
            EXPECT_NEAR (window->getHeight(), size.height * hostScale, host_scale::tolerancePixels);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          HostTest,
                          ::testing::Values (0u, 1u),
                          [] (const auto& testInfo) { return std::string (formats()[testInfo.param].name); });
