// The CLAP preset-discovery factory: how CLAP hosts (their preset browsers, their indexers) find
// the plug-in's presets without loading an instance. One provider declares the factory presets,
// held inside the plug-in and loaded by name, and the user's preset folder with its file type; an
// instance loads either through the preset-load extension (SaturationProcessor). Built into the
// CLAP alone, behind clap-juce-extensions' custom-factory hook.
#include <cstring>
#include <string>

#include <clap/factory/preset-discovery.h>

#include "presets/FactoryPresets.h"
#include "presets/UserPresets.h"
#include "presets/Vst3PresetFile.h"

namespace
{
const clap_preset_discovery_provider_descriptor providerDescriptor{
    CLAP_VERSION,
    "com.tarnwick.klevsaturation.presets",
    "Klev Saturation presets",
    "Tarnwick",
};

const clap_universal_plugin_id pluginId{"clap", CLAP_ID};

/** Sends one preset's metadata; false when the receiver asks to stop. */
bool describe (const clap_preset_discovery_metadata_receiver& receiver,
               const juce::String& name,
               const char* loadKey,
               uint32_t flags)
{
    if (! receiver.begin_preset (&receiver, name.toRawUTF8(), loadKey))
        return false;
    receiver.add_plugin_id (&receiver, &pluginId);
    receiver.set_flags (&receiver, flags);
    receiver.add_creator (&receiver, "Tarnwick");
    return true;
}

bool describeFactoryPresets (const clap_preset_discovery_metadata_receiver& receiver)
{
    for (const auto& preset : FactoryPresets::all())
    {
        // The load key is the name: it stays the same from one version to the next.
        if (! describe (receiver,
                        preset.name,
                        preset.name.toRawUTF8(),
                        CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT))
            break;
        receiver.set_description (&receiver, preset.description.toRawUTF8());
        receiver.add_feature (&receiver, preset.category.toLowerCase().toRawUTF8());
    }
    return true;
}

bool describeUserPreset (const clap_preset_discovery_metadata_receiver& receiver, const char* path)
{
    const auto pathText = juce::String (juce::CharPointer_UTF8 (path));
    const auto file = juce::File::isAbsolutePath (pathText) ? juce::File (pathText) : juce::File();
    juce::String error;
    if (file == juce::File() || ! UserPresets::readState (file, error))
    {
        const auto message = "Skipped " + pathText.fromLastOccurrenceOf ("/", false, false) + ": "
                             + (error.isEmpty() ? "not an absolute path" : error) + ".";
        receiver.on_error (&receiver, 0, message.toRawUTF8());
        return false;
    }
    // A copy of a factory preset (installed into the same folder) is already listed as one.
    if (FactoryPresets::find (file.getFileNameWithoutExtension()) == nullptr)
        describe (receiver,
                  file.getFileNameWithoutExtension(),
                  nullptr,
                  CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    return true;
}

struct Provider
{
    explicit Provider (const clap_preset_discovery_indexer* indexerToTell)
        : indexer (indexerToTell)
    {
    }

    // An indexer may run without any instance of the plug-in: reading the factory presets checks
    // them against a processor's parameters, whose tree needs JUCE's message system (as an
    // instance does, the wrapper's way).
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const clap_preset_discovery_indexer* indexer;
    std::string userFolder = UserPresets::folder().getFullPathName().toStdString();
    clap_preset_discovery_provider clap{
        &providerDescriptor,
        this,
        [] (const clap_preset_discovery_provider* p)
        { return static_cast<Provider*> (p->provider_data)->init(); },
        [] (const clap_preset_discovery_provider* p) { delete static_cast<Provider*> (p->provider_data); },
        [] (const clap_preset_discovery_provider*,
            uint32_t kind,
            const char* location,
            const clap_preset_discovery_metadata_receiver* receiver)
        {
            if (receiver == nullptr)
                return false;
            if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
                return describeFactoryPresets (*receiver);
            if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr)
                return describeUserPreset (*receiver, location);
            return false;
        },
        [] (const clap_preset_discovery_provider*, const char*) -> const void* { return nullptr; },
    };

    bool init()
    {
        const clap_preset_discovery_filetype fileType{
            "Klev Saturation preset",
            "A VST3 preset file holding the plug-in's settings",
            Vst3PresetFile::extension + 1,
        };
        const clap_preset_discovery_location factory{CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                     "Factory presets",
                                                     CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                     nullptr};
        const clap_preset_discovery_location user{CLAP_PRESET_DISCOVERY_IS_USER_CONTENT,
                                                  "User presets",
                                                  CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                  userFolder.c_str()};
        return indexer->declare_filetype (indexer, &fileType) && indexer->declare_location (indexer, &factory)
               && indexer->declare_location (indexer, &user);
    }
};

const clap_preset_discovery_factory discoveryFactory{
    [] (const clap_preset_discovery_factory*) -> uint32_t { return 1; },
    [] (const clap_preset_discovery_factory*,
        uint32_t index) -> const clap_preset_discovery_provider_descriptor*
    { return index == 0 ? &providerDescriptor : nullptr; },
    [] (const clap_preset_discovery_factory*,
        const clap_preset_discovery_indexer* indexer,
        const char* providerId) -> const clap_preset_discovery_provider*
    {
        if (indexer == nullptr || providerId == nullptr
            || std::strcmp (providerId, providerDescriptor.id) != 0)
            return nullptr;
        return &(new Provider (indexer))->clap;
    },
};
} // namespace

// Every factory but the plug-in factory comes here; hosts that predate the final ID ask for the
// draft's, which is the same interface.
const void* JUCE_CALLTYPE clapJuceExtensionCustomFactory (const char* factoryId)
{
    if (factoryId != nullptr
        && (std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
            || std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0))
        return &discoveryFactory;
    return nullptr;
}
