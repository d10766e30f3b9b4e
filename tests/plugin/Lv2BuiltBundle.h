#pragma once

#include <lilv/lilv.h>

#include <juce_core/juce_core.h>

/** The build's LV2 bundle alone in a lilv world of its own, as an LV2 host finds the plug-in. */
class Lv2BuiltBundle
{
public:
    Lv2BuiltBundle()
    {
        lilv_world_load_bundle (world, bundleUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    }

    ~Lv2BuiltBundle()
    {
        lilv_node_free (pluginUri);
        lilv_node_free (bundleUri);
        lilv_world_free (world);
    }

    Lv2BuiltBundle (const Lv2BuiltBundle&) = delete;
    Lv2BuiltBundle& operator= (const Lv2BuiltBundle&) = delete;

    /** The bundle's folder, ending in a slash, as LV2 passes it to a plug-in or its editor. */
    static juce::String path() { return juce::File (KLEV_LV2_PATH).getFullPathName() + "/"; }

    LilvWorld* const world = lilv_world_new();
    /** The plug-in, or nullptr if the bundle does not describe it. */
    const LilvPlugin* plugin = nullptr;

private:
    LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, path().toRawUTF8());
    LilvNode* pluginUri = lilv_new_uri (world, JucePlugin_LV2URI);
};
