/*
 * Turns a preset location from the host into parameter values and hands them to presetSession,
 * taking them either from a built-in preset found by its load key or from a file at an absolute
 * path. The values must be complete before loadPreset runs, so a refused request reports its
 * reason and leaves the session as it was.
 */
#include "plugin/Processor.h"

#if HAS_CLAP_JUCE_EXTENSIONS
#include <clap/factory/preset-discovery.h>

#include "presets/PresetLibrary.h"
#include "presets/UserPresets.h"

bool SaturationProcessor::presetLoadFromLocation (uint32_t locationKind,
                                                  const char* location,
                                                  const char* loadKey) noexcept
{
    const auto fail = [&] (const juce::String& message)
    {
        reportPresetLoadError (locationKind, location, loadKey, 0, message.toRawUTF8());
        return false;
    };
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    {
        const auto* preset =
            FactoryPresets::find (juce::CharPointer_UTF8 (loadKey != nullptr ? loadKey : ""));
        if (preset == nullptr)
            return fail ("There is no factory preset \"" + juce::String (juce::CharPointer_UTF8 (loadKey))
                         + "\".");
        presetSession.loadPreset (preset->name, PresetLibrary::valuesOf (*preset));
        return true;
    }
    // The order matters: location is tested for null before the path check reads it.
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || location == nullptr
        || ! juce::File::isAbsolutePath (location))
        return fail ("Not a preset location of this plug-in.");
    const juce::File file{juce::String (juce::CharPointer_UTF8 (location))};
    juce::String error;
    const auto state = UserPresets::readState (file, error);
    // Both failures meet in the test below: a file that cannot be read and a state that yields no
    // values. If error is still empty by then, the message blames the state.
    const auto values = state ? PresetLibrary::valuesOf (*state) : std::nullopt;
    if (! values)
        return fail ("Cannot load " + file.getFileName() + ": "
                     + (error.isEmpty() ? "its state is damaged" : error) + ".");
    presetSession.loadPreset (file.getFileNameWithoutExtension(), *values);
    return true;
}
#endif
