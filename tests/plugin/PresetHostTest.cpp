// The factory presets as hosts find them: the VST3 preset files loaded into the built VST3 through
// JUCE's VST3 host, and the LV2 presets listed and restored through lilv into the built LV2.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/Processor.h"
#include "state/StateBlock.h"
#include "presets/FactoryPresets.h"
#include "tests/plugin/Lv2BuiltBundle.h"
#include "tests/plugin/Lv2HostFeatures.h"

namespace
{
/** The preset's values as a host holds them: normalised 0 to 1, by parameter name. */
std::map<juce::String, float> normalisedValues (const FactoryPresets::Preset& preset)
{
    SaturationProcessor reference;
    std::map<juce::String, float> values;
    for (const auto* id : ParamID::hostOrder)
    {
        auto* parameter = reference.parameters.getParameter (id);
        values[parameter->getName (100)] = parameter->convertTo0to1 (preset.valueOf (id));
    }
    return values;
}

/** Plain values from a state block, by parameter ID. */
std::map<juce::String, float> valuesInState (const juce::MemoryBlock& state)
{
    SaturationProcessor p;
    std::map<juce::String, float> values;
    if (! StateBlock::read (p.parameters, state.getData(), static_cast<int> (state.getSize())))
        return values;
    for (const auto* id : ParamID::hostOrder)
        values[id] = p.parameters.getRawParameterValue (id)->load();
    return values;
}

/** The state an LV2 instance saves through its state interface: the value stored under the
    plug-in's state key, decoded. */
juce::MemoryBlock savedLv2State (LilvInstance* instance, Lv2HostFeatures& host)
{
    struct Store
    {
        LV2_URID key;
        juce::String text;
    } store{host.map (JucePlugin_LV2URI ":StateString"), {}};

    const auto* interface = static_cast<const LV2_State_Interface*> (
        lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (interface == nullptr)
        return {};
    interface->save (
        lilv_instance_get_handle (instance),
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
            -> LV2_State_Status
        {
            auto* into = static_cast<Store*> (handle);
            if (key == into->key)
                into->text = juce::String::fromUTF8 (
                    static_cast<const char*> (value),
                    static_cast<int> (strnlen (static_cast<const char*> (value), size)));
            return LV2_STATE_SUCCESS;
        },
        &store,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
        host.list());
    juce::MemoryBlock state;
    state.fromBase64Encoding (store.text);
    return state;
}
/** Loads a .vstpreset file into a hosted VST3, as a host's preset browser does. */
bool loadVst3Preset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& file;
        bool loaded = false;
        explicit Visitor (const juce::MemoryBlock& f)
            : file (f)
        {
        }
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (file); }
    } visitor (file);
    instance.getExtensions (visitor);
    return visitor.loaded;
}
} // namespace

TEST (PresetHost, everyVst3PresetFileLoadsItsValuesIntoTheVst3)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, KLEV_VST3_PATH);
    ASSERT_FALSE (found.isEmpty());
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    // Every file right in the plug-in's preset folder, where every host looks (some not below).
    const juce::File folder{KLEV_VST3_PRESET_DIR};
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(),
               static_cast<int> (FactoryPresets::all().size()));
    EXPECT_EQ (folder.findChildFiles (juce::File::findDirectories, false).size(), 0);
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto file = folder.getChildFile (juce::File::createLegalFileName (preset.name) + ".vstpreset");
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
        ASSERT_TRUE (loadVst3Preset (*instance, data));

        // The plug-in tells the host to re-read its values from the message loop, after the load
        // has returned (a host may hold a lock during it that its handler needs): let it run.
        const auto expected = normalisedValues (preset);
        const auto mismatches = [&]
        {
            // The first parameter of each name: the wrapper's own host-bypass may follow ours.
            std::set<juce::String> matched;
            std::vector<std::string> wrong;
            for (auto* parameter : instance->getParameters())
                if (const auto wanted = expected.find (parameter->getName (100));
                    wanted != expected.end() && matched.insert (wanted->first).second
                    && std::abs (parameter->getValue() - wanted->second) > 1.0e-6f)
                    wrong.push_back (wanted->first.toStdString() + " "
                                     + std::to_string (parameter->getValue()) + " instead of "
                                     + std::to_string (wanted->second));
            if (matched.size() != 8u)
                wrong.push_back (std::to_string (matched.size()) + " parameters matched by name");
            return wrong;
        };
        for (int wait = 0; wait < 100 && ! mismatches().empty(); ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (mismatches(), std::vector<std::string>{});

        // The preset bar names the preset the host loaded: JUCE's host keeps the component's state,
        // the plug-in's block, in base64 inside its own XML.
        juce::MemoryBlock hostState, component;
        instance->getStateInformation (hostState);
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {})));
        const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
        EXPECT_NE (bytes.find ("<PRESET_BAR preset=\"" + preset.name.toStdString() + "\""), std::string::npos);
    }
}

TEST (PresetHost, lilvListsEveryLv2PresetAndRestoresItIntoTheLv2)
{
    const Lv2BuiltBundle bundle;
    auto* world = bundle.world;
    const auto* plugin = bundle.plugin;
    ASSERT_NE (plugin, nullptr);

    Lv2HostFeatures host;
    auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    auto* labelProperty = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* related = lilv_plugin_get_related (plugin, presetClass);
    std::map<juce::String, const LilvNode*> byLabel;
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        lilv_world_load_resource (world, preset);
        auto* label = lilv_world_get (world, preset, labelProperty, nullptr);
        byLabel[label != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (label)) : juce::String()] =
            preset;
        lilv_node_free (label);
    }
    // Exactly the factory presets: no blank entry for the plug-in's unnamed program.
    EXPECT_EQ (byLabel.size(), FactoryPresets::all().size());
    EXPECT_EQ (byLabel.count ({}), 0u);

    auto* instance = lilv_plugin_instantiate (plugin, 48000.0, host.list());
    ASSERT_NE (instance, nullptr);
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto found = byLabel.find (preset.name);
        ASSERT_NE (found, byLabel.end());
        auto* state = lilv_state_new_from_world (world, host.mapFeature(), found->second);
        ASSERT_NE (state, nullptr);
        lilv_state_restore (state, instance, nullptr, nullptr, 0, host.list());
        lilv_state_free (state);

        const auto values = valuesInState (savedLv2State (instance, host));
        ASSERT_EQ (values.size(), 8u);
        for (const auto* id : ParamID::hostOrder)
            EXPECT_FLOAT_EQ (values.at (id), preset.valueOf (id)) << id;
    }
    lilv_instance_free (instance);
    lilv_nodes_free (related);
    for (LilvNode* node : std::initializer_list<LilvNode*>{presetClass, labelProperty})
        lilv_node_free (node);
}
