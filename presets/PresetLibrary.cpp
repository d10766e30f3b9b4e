/*
 * Joins factory presets and user preset files into one list and turns either kind into parameter
 * values. The values come from a fresh ScratchParameters each time: a preset or state block is
 * applied to it and captureValues reads the result. The class keeps nothing between calls. The
 * isUser flag picks the path in load, rename and remove, and a user preset is looked up again by
 * name in each of them, since its file may have gone since list ran.
 */
#include "presets/PresetLibrary.h"

#include "klev/PresetSession.h"
#include "presets/UserPresets.h"
#include "state/ScratchParameters.h"
#include "state/StateBlock.h"

std::vector<klev::PresetInfo> PresetLibrary::list (juce::StringArray& problems)
{
    // Factory presets come first, then the user's in the order UserPresets::list sorts them. User
    // presets have an empty category.
    std::vector<klev::PresetInfo> presets;
    for (const auto& preset : FactoryPresets::all())
        presets.push_back ({preset.name, preset.category, false});
    for (const auto& entry : UserPresets::list (problems))
        presets.push_back ({entry.name, {}, true});
    return presets;
}

klev::ParameterValues PresetLibrary::valuesOf (const FactoryPresets::Preset& preset)
{
    ScratchParameters scratch;
    FactoryPresets::apply (preset, scratch.parameters);
    return klev::captureValues (scratch);
}

std::optional<klev::ParameterValues> PresetLibrary::valuesOf (const juce::MemoryBlock& state)
{
    // A new holder starts at the defaults, and StateBlock::read keeps the current value of a
    // parameter the block omits, so a block without "drive" gives 9 dB.
    ScratchParameters scratch;
    if (! StateBlock::read (scratch.parameters, state.getData(), (int) state.getSize()))
        return std::nullopt;
    return klev::captureValues (scratch);
}

juce::MemoryBlock PresetLibrary::stateFor (const juce::String& name, const klev::ParameterValues& values)
{
    ScratchParameters scratch;
    klev::PresetSession session{scratch};
    // Must come before the write below, which takes the values from the scratch tree and the name
    // from the session.
    session.loadPreset (name, values);
    juce::MemoryBlock state;
    StateBlock::write (scratch.parameters, state, session.toTree()); // as the plug-in saves itself
    return state;
}

std::optional<klev::ParameterValues> PresetLibrary::load (const klev::PresetInfo& preset, juce::String& error)
{
    if (! preset.isUser)
    {
        if (const auto* factory = FactoryPresets::find (preset.name))
            return valuesOf (*factory);
        error = "There is no factory preset \"" + preset.name + "\".";
        return std::nullopt;
    }
    const auto entry = UserPresets::find (preset.name);
    if (! entry)
    {
        error = "The preset \"" + preset.name + "\" is no longer in "
                + UserPresets::folder().getFullPathName() + ".";
        return std::nullopt;
    }
    // Stays empty when readState accepts the file but valuesOf refuses its state; the message then
    // ends after the file name.
    juce::String why;
    auto values = [&]() -> std::optional<klev::ParameterValues>
    {
        if (const auto state = UserPresets::readState (entry->file, why))
            return valuesOf (*state);
        return std::nullopt;
    }();
    if (! values)
        error = "Cannot load " + entry->file.getFileName() + (why.isNotEmpty() ? ": " + why + "." : ".");
    return values;
}

juce::Result PresetLibrary::save (const juce::String& name, const klev::ParameterValues& values)
{
    // The name is trimmed here because it also goes into the state; writeState trims its own copy
    // for the file name and refuses a bad name before touching the disk.
    return UserPresets::writeState (name, stateFor (name.trim(), values));
}

juce::Result PresetLibrary::rename (const klev::PresetInfo& preset, const juce::String& newName)
{
    if (! preset.isUser)
        return juce::Result::fail ("Factory presets cannot be renamed.");
    const auto entry = UserPresets::find (preset.name);
    if (! entry)
        return juce::Result::fail ("The preset \"" + preset.name + "\" is no longer there.");
    // The lookup ignores case, so renaming "warm" to "Warm" finds the preset itself; comparing the
    // files lets that through.
    if (const auto other = UserPresets::find (newName); other && other->file != entry->file)
        return juce::Result::fail ("A preset named \"" + other->name + "\" exists already.");
    juce::String error;
    // The values are saved anew rather than the file moved, because the state inside also carries
    // the name.
    const auto values = load (preset, error);
    if (! values)
        return juce::Result::fail (error);
    // The new file is complete before the old one goes, so a failure loses nothing.
    if (const auto saved = save (newName, *values); saved.failed())
        return saved;
    // When old and new name lead to the same file, save has just replaced it, and deleting it
    // would lose the preset.
    if (UserPresets::fileFor (newName) != entry->file && ! entry->file.deleteFile())
        return juce::Result::fail ("Saved as \"" + newName.trim() + "\", but cannot remove "
                                   + entry->file.getFullPathName());
    return juce::Result::ok();
}

juce::Result PresetLibrary::remove (const klev::PresetInfo& preset)
{
    if (! preset.isUser)
        return juce::Result::fail ("Factory presets cannot be deleted.");
    const auto entry = UserPresets::find (preset.name);
    if (! entry)
        return juce::Result::fail ("The preset \"" + preset.name + "\" is no longer there.");
    // The desktop's trash where there is one, so a wrong click can be taken back.
    if (! entry->file.moveToTrash() && ! entry->file.deleteFile())
        return juce::Result::fail ("Cannot delete " + entry->file.getFullPathName());
    return juce::Result::ok();
}
