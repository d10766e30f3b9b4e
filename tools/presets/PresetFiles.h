#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/FactoryPresets.h"

/** The factory presets in the forms hosts read, each holding the plug-in's own state block. */
namespace PresetFiles
{
/** The saved state of a processor set to the preset, with the preset bar naming it: exactly what a
    host would store. */
juce::MemoryBlock stateFor (const FactoryPresets::Preset& preset);

/** A file name for the preset: its name without characters that file systems refuse. */
juce::String fileNameFor (const FactoryPresets::Preset& preset);

/** The URI of a preset in the LV2 bundle. */
juce::String lv2PresetUri (const FactoryPresets::Preset& preset);

/** presets.ttl: every preset with its label, comment and state, as the plug-in's LV2 state
    interface restores it. */
juce::String lv2PresetsTtl (const std::vector<FactoryPresets::Preset>& presets);

/** The bundle's manifest with the framework's unnamed-program preset replaced by declarations of
    the factory presets. Fails when the manifest does not have the expected shape. */
juce::Result patchLv2Manifest (juce::String& manifest, const std::vector<FactoryPresets::Preset>& presets);
} // namespace PresetFiles
