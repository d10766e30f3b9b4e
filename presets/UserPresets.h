#pragma once

#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

/** The user's own presets: one VST3 preset file each, named after the preset, in the folder where
    VST3 hosts look for this plug-in's presets, so that they list them in their own browsers too:
    "~/.vst3/presets/Tarnwick/Klev Saturation" on Linux, "~/Library/Audio/Presets/Tarnwick/Klev
    Saturation" on macOS, "Documents/VST3 Presets/Tarnwick/Klev Saturation" on Windows. */
namespace UserPresets
{
/** The folder (not created until a preset is saved). KLEV_USER_PRESETS, when set to an absolute
    path, takes its place: for tests and for keeping presets elsewhere. */
juce::File folder();

/** The file a preset of this name is saved in. */
juce::File fileFor (const juce::String& name);

/** Why a typed name cannot name a preset (empty, too long, a character file systems refuse, a
    factory preset's name), or an empty string when it can. */
juce::String problemWithName (const juce::String& name);

struct Entry
{
    juce::String name;
    juce::File file;
};

/** The readable presets in the folder, by name. A file that is not one of this plug-in's presets,
    or is damaged, is left out with a line in `problems`. Files named after a factory preset are
    the factory presets installed into the same folder, and are left out silently. */
std::vector<Entry> list (juce::StringArray& problems);

/** The user preset of this name (ignoring case), when it exists and is readable. */
std::optional<Entry> find (const juce::String& name);

/** The state block a preset file holds, checked as a restore would check it (size, the VST3 file's
    structure and class ID, the state's envelope and text), or nothing with the reason. */
std::optional<juce::MemoryBlock> readState (const juce::File& file, juce::String& error);

/** Writes a preset file for the state under this name: a temporary file beside it, renamed over
    it, so that a preset is never left half written. */
juce::Result writeState (const juce::String& name, const juce::MemoryBlock& state);
} // namespace UserPresets
