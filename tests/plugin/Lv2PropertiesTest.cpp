// The built LV2 as generic LV2 hosts run it, through lilv. Such a host shows the eight parameters
// (LV2 patch properties) only with the values the plug-in sends it as patch:Set messages on its
// notify port, so every value must arrive after instantiation and after each restored state. And a
// simple host may offer no bound on its block lengths, no options, no features at all, or leave
// the event ports unconnected.
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include <lilv/lilv.h>
// The SDK's iteration macros (its header's functions, and this file's loops over a sequence)
// put parentheses round a declared name.
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/Processor.h"
#include "presets/FactoryPresets.h"
#include "tests/TestHelpers.h"
#include "tests/plugin/Lv2BuiltBundle.h"
#include "tests/plugin/Lv2HostFeatures.h"

using testing_support::joined;
using testing_support::slice;

namespace
{
/** The built bundle in a lilv world, one instance of it with every port connected, and the
    values the plug-in has told the host so far. */
class Lv2Host
{
public:
    explicit Lv2Host (bool boundedBlockLength = true)
        : Lv2Host (Lv2HostProfile{.boundedBlockLength = boundedBlockLength})
    {
    }

    /** A host as the profile describes it; one that connects only audio and control ports (as
        PipeWire's filter-chain does) leaves the event ports unconnected. */
    explicit Lv2Host (const Lv2HostProfile& profile, bool connectsEventPorts = true)
        : features (profile)
        , eventPortsConnected (connectsEventPorts)
    {
        if (plugin != nullptr)
            instance = lilv_plugin_instantiate (plugin, 48000.0, features.list());
        if (instance != nullptr)
            connectPorts();
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isRunning() const { return instance != nullptr; }

    /** Runs the input from its start in blocks of at most blockSize samples (one call for all of
        it by default) and returns the output. */
    testing_support::Stereo process (const testing_support::Stereo& input, int blockSize = 8192)
    {
        testing_support::Stereo output = input;
        for (int start = 0; start < input.size(); start += blockSize)
        {
            const auto n = (size_t) std::min (blockSize, input.size() - start);
            std::copy_n (input.left.data() + start, n, inputs[0].data());
            std::copy_n (input.right.data() + start, n, inputs[1].data());
            run ((uint32_t) n);
            std::copy_n (outputs[0].data(), n, output.left.data() + start);
            std::copy_n (outputs[1].data(), n, output.right.data() + start);
        }
        return output;
    }

    /** Runs one block and reads the patch:Set messages the plug-in sent. */
    void run (uint32_t numSamples)
    {
        notify.sequence.atom.size = sizeof (notify.bytes) - sizeof (LV2_Atom);
        notify.sequence.atom.type = features.map (LV2_ATOM__Chunk);
        lilv_instance_run (instance, numSamples);
        if (! eventPortsConnected)
            return;

        const auto patchSet = features.map (LV2_PATCH__Set);
        const auto patchProperty = features.map (LV2_PATCH__property);
        const auto patchValue = features.map (LV2_PATCH__value);
        LV2_ATOM_SEQUENCE_FOREACH (&notify.sequence, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->atom.type != features.map (LV2_ATOM__Object) || object->body.otype != patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
            ASSERT_NE (property, nullptr);
            ASSERT_NE (value, nullptr);
            ASSERT_EQ (property->type, features.map (LV2_ATOM__URID));
            ASSERT_EQ (value->type, features.map (LV2_ATOM__Float));
            const auto uri = features.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            told[uri.substr (uri.rfind (':') + 1)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }

    void restorePreset (const juce::String& name)
    {
        auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        auto* labelProperty = lilv_new_uri (world, LILV_NS_RDFS "label");
        auto* related = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, i, related)
        {
            const auto* preset = lilv_nodes_get (related, i);
            lilv_world_load_resource (world, preset);
            auto* label = lilv_world_get (world, preset, labelProperty, nullptr);
            if (label != nullptr && name == juce::String::fromUTF8 (lilv_node_as_string (label)))
                if (auto* state = lilv_state_new_from_world (world, features.mapFeature(), preset))
                {
                    lilv_state_restore (state, instance, nullptr, nullptr, 0, features.list());
                    lilv_state_free (state);
                    restored = true;
                }
            lilv_node_free (label);
        }
        lilv_nodes_free (related);
        lilv_node_free (labelProperty);
        lilv_node_free (presetClass);
    }

    /** Sets a control port by its symbol, as a host does before a block. */
    void setControl (const char* symbol, float value)
    {
        auto* node = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        ASSERT_NE (port, nullptr) << symbol;
        controls.at (lilv_port_get_index (plugin, port)) = value;
    }

    /** The value the plug-in wrote to an output control port, by its symbol. */
    float controlOutput (const char* symbol)
    {
        auto* node = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        return port != nullptr ? controls.at (lilv_port_get_index (plugin, port)) : -1.0f;
    }

    /** Restores a state that a host saved to a file (a session's plug-in state). */
    void restoreStateFile (const juce::File& file)
    {
        auto* state = lilv_state_new_from_file (world,
                                                features.mapFeature(),
                                                nullptr,
                                                file.getFullPathName().toRawUTF8());
        ASSERT_NE (state, nullptr) << file.getFullPathName();
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.list());
        lilv_state_free (state);
        restored = true;
    }

    /** The last value the plug-in told the host, by parameter ID. */
    std::map<std::string, float> told;
    bool restored = false;

private:
    void connectPorts()
    {
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        size_t audioInputs = 0, audioOutputs = 0;
        for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance,
                                            index,
                                            lilv_port_is_a (plugin, port, inputClass)
                                                ? inputs.at (audioInputs++).data()
                                                : outputs.at (audioOutputs++).data());
            else if (lilv_port_is_a (plugin, port, controlClass))
                lilv_instance_connect_port (instance, index, &controls[index]);
            else if (! eventPortsConnected)
                continue;
            else if (lilv_port_is_a (plugin, port, inputClass))
                lilv_instance_connect_port (instance, index, &control);
            else
                lilv_instance_connect_port (instance, index, &notify);
        }
        // Every control port at its default: enabled, not freewheeling.
        std::vector<float> defaults (lilv_plugin_get_num_ports (plugin));
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (auto& [index, value] : controls)
            value = std::isnan (defaults[index]) ? 0.0f : defaults[index];
        lilv_node_free (inputClass);
        lilv_node_free (controlClass);
        lilv_node_free (audioClass);

        control.atom.size = sizeof (LV2_Atom_Sequence_Body);
        control.atom.type = features.map (LV2_ATOM__Sequence);
        lilv_instance_activate (instance);
    }

    Lv2HostFeatures features;
    const bool eventPortsConnected;
    const Lv2BuiltBundle bundle;
    LilvWorld* const world = bundle.world;
    const LilvPlugin* const plugin = bundle.plugin;
    LilvInstance* instance = nullptr;

    std::array<std::vector<float>, 2> inputs{std::vector<float> (16384, 0.0f),
                                             std::vector<float> (16384, 0.0f)};
    std::array<std::vector<float>, 2> outputs = inputs;
    std::map<uint32_t, float> controls;
    LV2_Atom_Sequence control{};
    union
    {
        LV2_Atom_Sequence sequence;
        uint8_t bytes[8192];
    } notify{};
};

std::map<std::string, float> valuesOf (const FactoryPresets::Preset& preset)
{
    std::map<std::string, float> values;
    for (const auto* id : ParamID::hostOrder)
        values[id] = preset.valueOf (id);
    return values;
}

/** The values travel normalised inside the plug-in and plain on the wire, so they may differ from
    the plain ones in the last bits: 1e-4 of a unit (dB, %, choice index). */
void expectSameValues (const std::map<std::string, float>& told, const std::map<std::string, float>& expected)
{
    ASSERT_EQ (told.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (told.count (id), 1u) << id;
        EXPECT_NEAR (told.at (id), value, 1e-4) << id;
    }
}
/** What the processor gives for the input in blocks of 512, with the first values set before it
    was prepared and the later ones at the start of the given block, as a host's ports set them. */
testing_support::Stereo renderedDirectly (const std::map<std::string, float>& first,
                                          const testing_support::Stereo& input,
                                          int laterBlock = -1,
                                          const std::map<std::string, float>& later = {})
{
    SaturationProcessor direct;
    for (const auto& [id, value] : first)
        testing_support::set (direct, id.c_str(), value);
    direct.prepareToPlay (48000.0, 512);
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0, block = 0; start < input.size(); start += 512, ++block)
    {
        if (block == laterBlock)
            for (const auto& [id, value] : later)
                testing_support::set (direct, id.c_str(), value);
        const auto n = std::min (512, input.size() - start);
        float* channels[] = {output.left.data() + start, output.right.data() + start};
        juce::AudioBuffer<float> buffer (channels, 2, n);
        direct.processBlock (buffer, midi);
    }
    return output;
}

/** The settings the host checks use, away from the defaults on every parameter but flutter and
    bypass; the Ardour session of an earlier release (tests/hosts/fixtures) saved these. */
const std::map<std::string, float> awaySettings{
    {"type", 3.0f}, {"drive", 24.0f}, {"tone", -40.0f}, {"autogain", 0.0f}, {"mix", 70.0f}, {"out", -6.0f}};

void expectSameSound (const testing_support::Stereo& output, const testing_support::Stereo& expected)
{
    ASSERT_EQ (output.size(), expected.size());
    for (int i = 0; i < output.size(); ++i)
    {
        ASSERT_EQ (output.left[(size_t) i], expected.left[(size_t) i]) << "left sample " << i;
        ASSERT_EQ (output.right[(size_t) i], expected.right[(size_t) i]) << "right sample " << i;
    }
}
} // namespace

TEST (Lv2Properties, theHostLearnsEveryValueAtStartAndAfterEachPreset)
{
    Lv2Host host;
    ASSERT_TRUE (host.isRunning());

    host.run (256);
    SaturationProcessor defaults;
    std::map<std::string, float> expected;
    for (const auto* id : ParamID::hostOrder)
        expected[id] = defaults.parameters.getRawParameterValue (id)->load();
    {
        SCOPED_TRACE ("after instantiation");
        expectSameValues (host.told, expected);
    }

    // Each preset, including the values it shares with the one before.
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name.toStdString());
        host.told.clear();
        host.restored = false;
        host.restorePreset (preset.name);
        ASSERT_TRUE (host.restored);
        host.run (256);
        expectSameValues (host.told, valuesOf (preset));
    }

    // Nothing moved: nothing more to say.
    host.told.clear();
    host.run (256);
    EXPECT_TRUE (host.told.empty());
}

TEST (Lv2Properties, aHostWithoutBoundedBlocksRunsItAndALongBlockSoundsAsShortOnes)
{
    // No bound offered, as lv2file does: a block longer than the maximum block length (512 here)
    // runs in slices of the prepared size, sample for sample what the processor gives in blocks
    // of that size.
    Lv2Host host (false);
    ASSERT_TRUE (host.isRunning());
    const auto& preset = FactoryPresets::all().at (1); // steady settings, no flutter drift
    host.restorePreset (preset.name);
    ASSERT_TRUE (host.restored);

    const auto input = testing_support::sine (1500, 997.0, 48000.0, 0.8f);
    const auto output = host.process (input);

    // The host prepared it at instantiation and restored the preset before any audio, which
    // sounds as if it had been prepared with the preset's values.
    expectSameSound (output, renderedDirectly (valuesOf (preset), input));
}

TEST (Lv2Properties, everyKindOfHostRunsItAndHearsWhatTheProcessorGives)
{
    // Each host as it instantiates and runs the plug-in; the sound must be the processor's, in
    // blocks of the size the plug-in prepared for (the host's maximum, else a generous default).
    struct Case
    {
        Lv2HostProfile profile;
        bool connectsEventPorts;
        int hostBlockSize, preparedBlockSize;
    };
    const Case cases[] = {
        {{.name = "every feature, a 4-byte maximum block length"}, true, 512, 512},
        {{.name = "maximum block length as an 8-byte atom:Int (Audacity)", .optionBytes = 8}, true, 512, 512},
        {{.name = "no options, unbounded blocks (ffmpeg, mpv, GStreamer)",
          .options = false,
          .boundedBlockLength = false},
         true,
         12000,
         8192},
        {{.name = "no features at all (ecasound)",
          .uridMap = false,
          .options = false,
          .boundedBlockLength = false},
         false,
         3000,
         8192},
        {{.name = "event ports left unconnected (PipeWire's filter-chain)"}, false, 512, 512},
    };
    const auto input = testing_support::sine (20000, 997.0, 48000.0, 0.8f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile.name);
        Lv2Host host (c.profile, c.connectsEventPorts);
        ASSERT_TRUE (host.isRunning());
        const auto output = host.process (input, c.hostBlockSize);
        // The latency port is a control port, written whether or not the event output is connected.
        EXPECT_EQ (host.controlOutput ("latency"), 78.0f);

        SaturationProcessor direct;
        direct.prepareToPlay (48000.0, c.preparedBlockSize);
        auto expected = input;
        juce::MidiBuffer midi;
        for (int start = 0; start < input.size(); start += c.hostBlockSize)
            for (int slice = start; slice < std::min (start + c.hostBlockSize, input.size());
                 slice += c.preparedBlockSize)
            {
                const auto n =
                    std::min ({c.preparedBlockSize, input.size() - slice, start + c.hostBlockSize - slice});
                float* channels[] = {expected.left.data() + slice, expected.right.data() + slice};
                juce::AudioBuffer<float> buffer (channels, 2, n);
                direct.processBlock (buffer, midi);
            }
        expectSameSound (output, expected);
    }
}

TEST (Lv2Properties, controlPortsSetTheParametersFromTheFirstBlockAndWhenTheyChange)
{
    // As PipeWire's filter-chain or ffmpeg set "drive=24" and the rest on the command line: the
    // render starts at those values, and a port the host moves later glides there.
    const auto& first = awaySettings;
    const std::map<std::string, float> later{{"drive", 12.0f}, {"type", 1.0f}};
    const auto input = testing_support::sine (512 * 12, 997.0, 48000.0, 0.8f);

    Lv2Host host (Lv2HostProfile{}, false);
    ASSERT_TRUE (host.isRunning());
    for (const auto& [id, value] : first)
        host.setControl (id.c_str(), value);
    const auto before = host.process (slice (input, 0, 512 * 6), 512);
    for (const auto& [id, value] : later)
        host.setControl (id.c_str(), value);
    const auto after = host.process (slice (input, 512 * 6, input.size()), 512);

    expectSameSound (joined (before, after), renderedDirectly (first, input, 6, later));
}

TEST (Lv2Properties, aNonFiniteControlPortValueLeavesSoundOnceTheHostSendsNumbersAgain)
{
    // Each control port holds NaN, infinities or huge values for 100 blocks, then its default: a
    // second later the plug-in must sound again.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f};
    const auto input = testing_support::sine (256, 997.0, 48000.0, 0.5f);
    for (const auto* id : ParamID::hostOrder)
        for (const auto value : values)
        {
            SCOPED_TRACE (std::string (id) + " = " + std::to_string (value));
            Lv2Host host;
            ASSERT_TRUE (host.isRunning());
            const auto defaultValue = host.controlOutput (id);
            host.setControl (id, value);
            for (int block = 0; block < 100; ++block)
                host.process (input);
            host.setControl (id, defaultValue);
            for (int block = 0; block < 187; ++block)
                host.process (input);
            const auto output = host.process (input);
            double sum = 0.0;
            for (const auto x : output.left)
                sum += (double) x * x;
            EXPECT_GT (std::sqrt (sum / (double) output.left.size()), 0.1);
        }
}

TEST (Lv2Properties, aSessionSavedBeforeTheControlPortsExistedReopensWithEveryValue)
{
    // Hosts saved these with an earlier build, whose LV2 had no control ports: each holds the
    // plug-in's state, and the host sets the new ports to their defaults. The state wins; a port
    // the host moves afterwards still takes effect.
    struct SavedSession
    {
        const char* stateFile;
        std::map<std::string, float> settings;
    };
    const SavedSession sessions[]{
        {"ardour-7.3-lv2/plugins/195/state1/state.ttl", awaySettings},
        // jalv.gtk3's File > Save after the "Fuzz Lead" preset, then Auto Gain, Mix and Output moved.
        {"jalv-1.6.6-lv2/state.ttl",
         {{"type", 3.0f},
          {"drive", 28.0f},
          {"tone", 20.0f},
          {"autogain", 0.0f},
          {"mix", 82.0f},
          {"out", -3.5f}}},
    };
    const auto input = testing_support::sine (512 * 8, 997.0, 48000.0, 0.8f);

    for (const auto& [stateFile, saved] : sessions)
    {
        SCOPED_TRACE (stateFile);
        Lv2Host host;
        ASSERT_TRUE (host.isRunning());
        host.restoreStateFile (juce::File (KLEV_HOST_FIXTURES).getChildFile (stateFile));
        auto output = host.process (input, 512);
        for (const auto& [id, value] : saved)
            EXPECT_NEAR (host.told.at (id), value, 1e-4) << id;
        expectSameSound (output, renderedDirectly (saved, input));

        host.setControl ("drive", 6.0f);
        output = host.process (input, 512);
        const auto direct = renderedDirectly (saved, joined (input, input), 8, {{"drive", 6.0f}});
        expectSameSound (output, slice (direct, input.size(), direct.size()));
    }
}
