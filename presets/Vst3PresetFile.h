#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

/** The VST3 preset file (".vstpreset") holding the plug-in's state: the "VST3" header with the
    component's class ID, the state as the component's chunk ("Comp") and the chunk list. The one
    format for the factory presets' VST3 files and the user's own presets. */
namespace Vst3PresetFile
{
inline constexpr const char* extension = ".vstpreset";

/** A file holding this state. */
juce::MemoryBlock write (const juce::MemoryBlock& state);

/** The state inside a file, or nothing with the reason in `error`: not a VST3 preset, made for
    another plug-in, or cut short or damaged (every offset and size is checked against the file). */
std::optional<juce::MemoryBlock> read (const juce::MemoryBlock& file, juce::String& error);

/** The class ID of the plug-in's VST3 component, as the 32 hexadecimal digits preset files use. */
juce::String classId();
} // namespace Vst3PresetFile
