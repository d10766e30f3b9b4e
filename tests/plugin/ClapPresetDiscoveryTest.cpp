// CLAP preset discovery, indexed the way CLAP hosts index a plug-in's presets: the factory found
// through the entry, its provider declaring the file type and locations, every preset's metadata
// read without an instance, then each loaded into an instance through preset-load.
#include <cstring>

#include <gtest/gtest.h>

#include <clap/ext/preset-load.h>
#include <clap/factory/preset-discovery.h>

#include "plugin/Processor.h"
#include "presets/PresetLibrary.h"
#include "presets/UserPresets.h"
#include "presets/Vst3PresetFile.h"
#include "tests/plugin/ClapHost.h"

using clap_test_host::bundle;
constexpr auto pluginId = clap_test_host::klevPluginId;

namespace
{
/** What an indexer keeps: the provider's declarations and the presets a receiver was given. */
struct Index
{
    // One entry per begin-preset call. The fields after loadKey keep their defaults unless the
    // provider makes the matching call.
    struct Preset
    {
        std::string name, loadKey, description;
        std::vector<std::string> features, pluginIds;
        uint32_t flags = 0;
    };
    std::vector<std::string> fileExtensions;
    // Each location is copied as it stands, so its pointers still refer to the provider's memory.
    // The path is kept as a string of its own in locationPaths, at the same index; read the text
    // from there.
    std::vector<clap_preset_discovery_location> locations;
    std::vector<std::string> locationPaths;
    std::vector<Preset> presets;
    std::vector<std::string> errors;

    // The fields are filled by position, in the order of the CLAP struct. C callbacks cannot
    // capture, so the lambdas reach this object through the data pointer, which holds its address.
    // An Index must therefore not be copied or moved: the copy's callbacks would still write to
    // the original.
    clap_preset_discovery_indexer indexer{
        CLAP_VERSION,
        "klev tests",
        "Tarnwick",
        nullptr,
        nullptr,
        this,
        [] (const clap_preset_discovery_indexer* i, const clap_preset_discovery_filetype* type)
        {
            self (i).fileExtensions.emplace_back (type->file_extension);
            return true;
        },
        [] (const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* location)
        {
            // A plug-in location has no path, and building a string from null is undefined, so
            // "(null)" stands in for it.
            self (i).locations.push_back (*location);
            self (i).locationPaths.emplace_back (location->location != nullptr ? location->location
                                                                               : "(null)");
            return true;
        },
        [] (const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) { return true; },
        [] (const clap_preset_discovery_indexer*, const char*) -> const void* { return nullptr; },
    };

    // Also filled by position. Every setter after begin-preset writes to presets.back(), so the
    // provider has to begin a preset before describing it; with an empty list back() is undefined.
    // The callbacks with empty bodies drop metadata that the tests do not compare.
    clap_preset_discovery_metadata_receiver receiver{
        this,
        [] (const clap_preset_discovery_metadata_receiver* r, int32_t, const char* message)
        { self (r).errors.emplace_back (message); },
        [] (const clap_preset_discovery_metadata_receiver* r, const char* name, const char* loadKey)
        {
            Preset preset;
            preset.name = name != nullptr ? name : "";
            // A null load key becomes "(null)", which keeps it distinct from an empty one. A null
            // name becomes an empty string.
            preset.loadKey = loadKey != nullptr ? loadKey : "(null)";
            self (r).presets.push_back (preset);
            return true;
        },
        [] (const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id)
        { self (r).presets.back().pluginIds.push_back (std::string (id->abi) + ":" + id->id); },
        [] (const clap_preset_discovery_metadata_receiver*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver* r, uint32_t flags)
        { self (r).presets.back().flags = flags; },
        [] (const clap_preset_discovery_metadata_receiver*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver* r, const char* description)
        { self (r).presets.back().description = description; },
        [] (const clap_preset_discovery_metadata_receiver*, clap_timestamp, clap_timestamp) {},
        [] (const clap_preset_discovery_metadata_receiver* r, const char* feature)
        { self (r).presets.back().features.emplace_back (feature); },
        [] (const clap_preset_discovery_metadata_receiver*, const char*, const char*) {},
    };

    // Finds the Index behind either kind of callback. The branch has to be if constexpr: each
    // struct has only one of the two data members, and a plain if would not compile for the other.
    template <typename Interface>
    static Index& self (const Interface* i)
    {
        if constexpr (std::is_same_v<Interface, clap_preset_discovery_indexer>)
            return *static_cast<Index*> (i->indexer_data);
        else
            return *static_cast<Index*> (i->receiver_data);
    }
};

/** A user preset folder of the test's own, which the provider and the plug-in read. */
class ClapPresets : public ::testing::Test
{
protected:
    // The folder and the variable have to be in place before a test creates a provider or saves a
    // preset. The variable belongs to the whole process, so TearDown removes it again before other
    // tests run.
    void SetUp() override
    {
        ASSERT_TRUE (bundle().isLoaded()) << bundle().getError();
        // createTempFile only picks an unused name, so the directory still has to be made.
        ASSERT_TRUE (folder.createDirectory());
        setenv ("KLEV_USER_PRESETS", folder.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        unsetenv ("KLEV_USER_PRESETS");
        folder.deleteRecursively();
    }

    // Dereferences the pointer at once, so a test must first assert that the entry returns a
    // factory.
    const clap_preset_discovery_factory& factory() const
    {
        return *static_cast<const clap_preset_discovery_factory*> (
            bundle().getFactory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    }

    // GoogleTest builds a new fixture for each test, so each gets a folder of its own and sees no
    // presets saved by another.
    juce::File folder{juce::File::createTempFile ("klev-clap-presets")};
};

/** The values a state block restores. */
klev::ParameterValues restored (const void* data, size_t size)
{
    // A new processor for each call, so no value is left over from an earlier state. Comparing
    // values and not bytes lets two states match when they differ in other content, such as the
    // preset name.
    SaturationProcessor processor;
    processor.setStateInformation (data, (int) size);
    return klev::captureValues (processor);
}
} // namespace

TEST_F (ClapPresets, anIndexerFindsEveryFactoryPresetAndTheUserFolder)
{
    // This has to pass before factory() is used below.
    ASSERT_NE (bundle().getFactory (CLAP_PRESET_DISCOVERY_FACTORY_ID), nullptr);
    // Hosts that ask by the compatibility ID must get the very same factory object.
    EXPECT_EQ (bundle().getFactory (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT),
               bundle().getFactory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_EQ (factory().count (&factory()), 1u);
    const auto* descriptor = factory().get_descriptor (&factory(), 0);
    ASSERT_NE (descriptor, nullptr);
    // Without an indexer the provider would have nowhere to declare its locations, so creation
    // must return null.
    EXPECT_EQ (factory().create (&factory(), nullptr, descriptor->id), nullptr);

    Index index;
    // The provider is given a pointer into index, so index has to outlive it.
    const auto* provider = factory().create (&factory(), &index.indexer, descriptor->id);
    ASSERT_NE (provider, nullptr);
    // The declarations arrive through the indexer's callbacks during init, so the lists are
    // checked only after it.
    ASSERT_TRUE (provider->init (provider));
    EXPECT_EQ (index.fileExtensions, std::vector<std::string>{"vstpreset"});
    ASSERT_EQ (index.locations.size(), 2u);
    EXPECT_EQ (index.locations[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    // The pointer itself must be null: the factory presets live in the plug-in and have no path.
    EXPECT_EQ (index.locations[0].location, nullptr);
    EXPECT_EQ (index.locations[0].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    EXPECT_EQ (index.locations[1].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ (index.locationPaths[1], folder.getFullPathName().toStdString());
    EXPECT_EQ (index.locations[1].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);

    // One call with a null path reports all the factory presets, each opened by its own
    // begin-preset call.
    ASSERT_TRUE (
        provider->get_metadata (provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &index.receiver));
    const auto& factoryPresets = FactoryPresets::all();
    // Asserted because the loop walks both lists by one index, which also requires the provider to
    // keep the order of FactoryPresets::all().
    ASSERT_EQ (index.presets.size(), factoryPresets.size());
    EXPECT_GE (index.presets.size(), 20u);
    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& found = index.presets[i];
        EXPECT_EQ (found.name, factoryPresets[i].name.toStdString());
        // The load key is the preset's name, the same text the next test hands to from_location.
        EXPECT_EQ (found.loadKey, factoryPresets[i].name.toStdString());
        // The category in lower case has to be the only feature.
        EXPECT_EQ (found.features,
                   std::vector<std::string>{factoryPresets[i].category.toLowerCase().toStdString()});
        EXPECT_EQ (found.description, factoryPresets[i].description.toStdString());
        EXPECT_EQ (found.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        EXPECT_EQ (found.pluginIds, std::vector<std::string>{std::string ("clap:") + pluginId});
    }

    // The user's files, one by one as the host finds them in the declared folder.
    index.presets.clear();
    // The library saves into the folder named by KLEV_USER_PRESETS, under the preset's name, so
    // "Mine" becomes Mine.vstpreset.
    ASSERT_TRUE (PresetLibrary().save ("Mine", PresetLibrary::valuesOf (factoryPresets[1])).wasOk());
    const auto mine = folder.getChildFile ("Mine.vstpreset").getFullPathName();
    ASSERT_TRUE (provider->get_metadata (provider,
                                         CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                         mine.toRawUTF8(),
                                         &index.receiver));
    ASSERT_EQ (index.presets.size(), 1u);
    EXPECT_EQ (index.presets[0].name, "Mine");
    // The file holds a single preset, so its path is enough and no load key is given.
    EXPECT_EQ (index.presets[0].loadKey, "(null)");
    EXPECT_EQ (index.presets[0].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);

    // The text starts with "VST3" but no preset follows, so a reader that looked only at the first
    // four characters would accept it.
    ASSERT_TRUE (folder.getChildFile ("Broken.vstpreset").replaceWithText ("VST3 but not really"));
    const auto broken = folder.getChildFile ("Broken.vstpreset").getFullPathName();
    EXPECT_FALSE (provider->get_metadata (provider,
                                          CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                          broken.toRawUTF8(),
                                          &index.receiver));
    // Exactly one error in the whole run also shows that the factory presets and Mine.vstpreset
    // raised none.
    ASSERT_EQ (index.errors.size(), 1u);
    EXPECT_NE (index.errors[0].find ("Skipped Broken.vstpreset"), std::string::npos) << index.errors[0];
    // Still the one entry for Mine: a rejected file must not leave a half-described preset behind.
    EXPECT_EQ (index.presets.size(), 1u);
    provider->destroy (provider);
}

TEST_F (ClapPresets, eachLoadsIntoAnInstanceWithTheValuesOfItsVst3File)
{
    // One instance takes all the loads in turn, so each preset has to replace whatever the one
    // before it had set.
    clap_test_host::Instance instance (bundle(), pluginId);
    ASSERT_TRUE (instance.isCreated());
    const auto* presetLoad =
        static_cast<const clap_plugin_preset_load*> (instance.extension (CLAP_EXT_PRESET_LOAD));
    ASSERT_NE (presetLoad, nullptr);

    for (const auto& preset : FactoryPresets::all())
    {
        juce::MemoryBlock file;
        // Expects one VST3 file per factory preset, with the preset's name as its file name.
        const auto vst3File = juce::File (KLEV_VST3_PRESET_DIR).getChildFile (preset.name + ".vstpreset");
        ASSERT_TRUE (vst3File.loadFileAsData (file)) << vst3File.getFullPathName();
        juce::String error;
        const auto fileState = Vst3PresetFile::read (file, error);
        ASSERT_TRUE (fileState.has_value()) << error;

        // A plug-in location has a null path, so the load key alone selects the preset.
        ASSERT_TRUE (presetLoad->from_location (instance.get(),
                                                CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                nullptr,
                                                preset.name.toRawUTF8()));
        const auto state = instance.saveState();
        // Both states pass through restored(), so the CLAP load and the VST3 file are compared as
        // parameter values.
        EXPECT_EQ (restored (state.data(), state.size()),
                   restored (fileState->getData(), fileState->getSize()))
            << preset.name;
        // The name is read back from a new processor, which shows that it travels inside the saved
        // state and is not just kept by the running instance.
        SaturationProcessor shown;
        shown.setStateInformation (state.data(), (int) state.size());
        EXPECT_EQ (shown.presetSession.getPresetName(), preset.name) << "the bar names what the host loaded";
    }

    // at() throws if the list has fewer than eight presets. The loop left the instance on the last
    // one, so the values expected below have to come from the user file.
    const auto& preset = FactoryPresets::all().at (7);
    ASSERT_TRUE (PresetLibrary().save ("Mine", PresetLibrary::valuesOf (preset)).wasOk());
    const auto mine = folder.getChildFile ("Mine.vstpreset").getFullPathName();
    // The reverse of the factory case: the path selects the preset and the load key is null.
    ASSERT_TRUE (presetLoad->from_location (instance.get(),
                                            CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                            mine.toRawUTF8(),
                                            nullptr));
    const auto state = instance.saveState();
    EXPECT_EQ (restored (state.data(), state.size()), PresetLibrary::valuesOf (preset));

    // What cannot be loaded is refused, and leaves the values as they were.
    EXPECT_FALSE (presetLoad->from_location (instance.get(),
                                             CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                             nullptr,
                                             "No Such"));
    // A file location has to be an absolute path.
    EXPECT_FALSE (presetLoad->from_location (instance.get(),
                                             CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                             "relative.vstpreset",
                                             nullptr));
    // This path is absolute, but nothing was ever saved there.
    EXPECT_FALSE (
        presetLoad->from_location (instance.get(),
                                   CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                   folder.getChildFile ("Missing.vstpreset").getFullPathName().toRawUTF8(),
                                   nullptr));
    // Saved once after all three refusals, so a change made by any of them would show in this one
    // comparison.
    const auto after = instance.saveState();
    EXPECT_EQ (restored (after.data(), after.size()), PresetLibrary::valuesOf (preset));
}
