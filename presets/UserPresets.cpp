/*
 * Maps preset names to files in one folder and moves state blocks in and out of them. Nothing is
 * cached: find goes through list, which reads and checks the folder's preset files on each call,
 * so results follow changes made outside the program. Names are compared trimmed and without
 * regard to case. Writing goes through problemWithName first, which keeps out names that list
 * would later hide.
 */
#include "presets/UserPresets.h"

#include "presets/FactoryPresets.h"
#include "presets/Vst3PresetFile.h"
#include "state/StateBlock.h"

namespace UserPresets
{
namespace
{
// A saved state is under a kilobyte; anything far larger is not one of ours.
constexpr juce::int64 largestFile = 256 * 1024;
// Counted in characters after trimming, without the extension.
constexpr int longestName = 64;
} // namespace

juce::File folder()
{
    // A relative or empty value is ignored. An absolute one is used as it stands, without the two
    // subfolders added below.
    if (const auto* chosen = std::getenv ("KLEV_USER_PRESETS");
        chosen != nullptr && juce::File::isAbsolutePath (chosen))
        return juce::File (chosen);
#if JUCE_MAC
    const auto root =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Presets");
#elif JUCE_WINDOWS
    const auto root =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
#else
    const auto root =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets");
#endif
    return root.getChildFile ("Tarnwick").getChildFile ("Klev Saturation");
}

juce::File fileFor (const juce::String& name)
{
    // getChildFile would follow separators in the name, so the name must have passed
    // problemWithName first, as it has in writeState and in rename after its save. The extension
    // is appended, not substituted: "Warm 1.5" becomes "Warm 1.5.vstpreset".
    return folder().getChildFile (name.trim() + Vst3PresetFile::extension);
}

juce::String problemWithName (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return "A preset needs a name.";
    if (trimmed.length() > longestName)
        return "A preset name has at most " + juce::String (longestName) + " characters.";
    auto control = false;
    for (auto c = trimmed.getCharPointer(); ! c.isEmpty(); ++c)
        control = control || *c < 0x20 || *c == 0x7f;
    if (control || trimmed.startsWithChar ('.') || trimmed.containsAnyOf ("/\\:*?\"<>|"))
        return "A preset name cannot start with a dot or hold / \\ : * ? \" < > |.";
    // list leaves out files with a factory preset's name, so a preset saved under one would never
    // show up.
    if (FactoryPresets::find (trimmed) != nullptr)
        return "\"" + trimmed + "\" is a factory preset's name.";
    return {};
}

std::optional<juce::MemoryBlock> readState (const juce::File& file, juce::String& error)
{
    // Checked before loading, so a huge file is never brought into memory. Exactly 262144 bytes
    // still passes. A missing file has size 0 and fails at the load instead.
    if (file.getSize() > largestFile)
    {
        error = "too large to be a preset";
        return std::nullopt;
    }
    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
    {
        error = "cannot be read";
        return std::nullopt;
    }
    auto state = Vst3PresetFile::read (content, error);
    // When Vst3PresetFile::read finds nothing, error is already set and the empty result falls
    // through to the return.
    if (state && ! StateBlock::isWellFormed (state->getData(), (int) state->getSize()))
    {
        error = "its state is damaged";
        return std::nullopt;
    }
    return state;
}

std::vector<Entry> list (juce::StringArray& problems)
{
    std::vector<Entry> entries;
    for (const auto& file : folder().findChildFiles (juce::File::findFiles,
                                                     false,
                                                     juce::String ("*") + Vst3PresetFile::extension))
    {
        const auto name = file.getFileNameWithoutExtension();
        // Comes before readState, so a factory preset's file is neither read nor reported as a
        // problem.
        if (FactoryPresets::find (name) != nullptr)
            continue;
        juce::String error;
        if (! readState (file, error))
        {
            problems.add ("Skipped " + file.getFileName() + ": " + error + ".");
            continue;
        }
        entries.push_back ({name, file});
    }
    // Natural order puts "Warm 2" before "Warm 10".
    std::sort (entries.begin(),
               entries.end(),
               [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    return entries;
}

std::optional<Entry> find (const juce::String& name)
{
    // Unreadable files count as absent here; only callers of list learn why.
    juce::StringArray ignored;
    for (auto& entry : list (ignored))
        if (entry.name.equalsIgnoreCase (name.trim()))
            return entry;
    return std::nullopt;
}

juce::Result writeState (const juce::String& name, const juce::MemoryBlock& state)
{
    if (const auto problem = problemWithName (name); problem.isNotEmpty())
        return juce::Result::fail (problem);
    const auto target = fileFor (name.trim());
    // The folder must exist before the temporary file can be made beside the target.
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
        return juce::Result::fail ("Cannot make the presets folder "
                                   + target.getParentDirectory().getFullPathName() + ": "
                                   + made.getErrorMessage());
    // Replaces an existing preset of that name without asking, so a caller that must not overwrite
    // checks first, as rename does. On failure the old target stays and the destructor removes the
    // temporary file.
    juce::TemporaryFile temporary (target);
    const auto data = Vst3PresetFile::write (state);
    if (! temporary.getFile().replaceWithData (data.getData(), data.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot write " + target.getFullPathName());
    return juce::Result::ok();
}
} // namespace UserPresets
