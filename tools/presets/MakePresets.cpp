// klev-presets: writes the factory presets into the built LV2 bundle and as VST3 preset files.
#include <cstdio>

#include "presets/FactoryPresets.h"
#include "presets/Vst3PresetFile.h"
#include "tools/presets/PresetFiles.h"

namespace
{
// Returns the exit code as well, so that main can print and leave in one statement.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "klev-presets: %s\n", message.toRawUTF8());
    return 1;
}

const char* const usage = "usage: klev-presets PRESETS.json --lv2-bundle BUNDLE --vst3-dir FOLDER\n"
                          "Checks the preset data, writes presets.ttl into the LV2 bundle and declares the\n"
                          "presets in its manifest, and writes FOLDER/NAME.vstpreset.\n";

/** Names that must be unique for the files not to overwrite each other. */
std::optional<juce::String> findClash (const std::vector<FactoryPresets::Preset>& presets)
{
    // Each preset is compared with those before it, so the message names the later one of a pair.
    // Different names can still clash, because lv2PresetUri drops punctuation and turns spaces
    // into hyphens: "Big Bass!" and "big-bass" both end in "preset-big-bass".
    juce::StringArray uris, files;
    for (const auto& preset : presets)
    {
        const auto uri = PresetFiles::lv2PresetUri (preset);
        // Compared in lower case because some file systems ignore case: "Pad" and "PAD" would be
        // one file there.
        const auto file = PresetFiles::fileNameFor (preset).toLowerCase();
        if (uris.contains (uri) || files.contains (file))
            return "\"" + preset.name + "\" would share its LV2 URI or its file with another preset";
        uris.add (uri);
        files.add (file);
    }
    return std::nullopt;
}

// The manifest is patched in memory before anything is written, so one of unexpected shape leaves
// the bundle as it was.
juce::Result writeLv2 (const std::vector<FactoryPresets::Preset>& presets, const juce::File& bundle)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    // A missing file loads as an empty string, so this one test covers both a missing and an empty
    // manifest.
    auto manifest = manifestFile.loadFileAsString();
    if (manifest.isEmpty())
        return juce::Result::fail ("no manifest in " + bundle.getFullPathName());
    if (const auto patched = PresetFiles::patchLv2Manifest (manifest, presets); patched.failed())
        return patched;
    // Plain UTF-8 without a byte order mark, and with "\n" line ends on every platform.
    // presets.ttl comes first: if it can't be written, the manifest isn't changed to point to it.
    if (! bundle.getChildFile ("presets.ttl")
              .replaceWithText (PresetFiles::lv2PresetsTtl (presets), false, false, "\n")
        || ! manifestFile.replaceWithText (manifest, false, false, "\n"))
        return juce::Result::fail ("cannot write into " + bundle.getFullPathName());
    return juce::Result::ok();
}

// Deletes the folder with all it holds before the first write, so the folder must be one kept for
// these files alone. A failure part of the way leaves just the presets written so far.
juce::Result writeVst3 (const std::vector<FactoryPresets::Preset>& presets, const juce::File& folder)
{
    // The folder holds nothing but generated files, so a renamed preset leaves no stale file.
    folder.deleteRecursively();
    // All in one folder: some hosts (Ardour 7) look in the plug-in's preset folder but not below.
    for (const auto& preset : presets)
    {
        const auto file = folder.getChildFile (PresetFiles::fileNameFor (preset) + ".vstpreset");
        const auto data = Vst3PresetFile::write (PresetFiles::stateFor (preset));
        // The folder was deleted above, so the first preset creates it again; for later ones it
        // exists, which counts as success.
        if (! file.getParentDirectory().createDirectory()
            || ! file.replaceWithData (data.getData(), data.getSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }
    return juce::Result::ok();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // the parameter tree runs a timer
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto lv2Index = args.indexOf ("--lv2-bundle"), vst3Index = args.indexOf ("--vst3-dir");
    // Five arguments are the data file and two options with a value each, the options in either
    // order. An index of -1 means the option is missing, and 0 is the data file's place, so both
    // are refused.
    if (args.size() != 5 || lv2Index < 1 || vst3Index < 1)
        return fail (juce::String ("bad command line\n") + usage);
    const auto data = here.getChildFile (args[0]);
    const auto bundle = here.getChildFile (args[lv2Index + 1]);
    const auto vst3Folder = here.getChildFile (args[vst3Index + 1]);

    std::vector<FactoryPresets::Preset> presets;
    // Parsing and the clash check come before any writing, so bad preset data leaves the bundle
    // and the VST3 folder untouched.
    if (const auto read = FactoryPresets::parse (data.loadFileAsString(), presets); read.failed())
        return fail (data.getFullPathName() + ": " + read.getErrorMessage());
    if (const auto clash = findClash (presets))
        return fail (data.getFullPathName() + ": " + *clash);
    // The bundle goes first: if it fails, the old VST3 files haven't been deleted yet.
    if (const auto written = writeLv2 (presets, bundle); written.failed())
        return fail (written.getErrorMessage());
    if (const auto written = writeVst3 (presets, vst3Folder); written.failed())
        return fail (written.getErrorMessage());
    std::printf ("klev-presets: %d presets written to %s and %s\n",
                 static_cast<int> (presets.size()),
                 bundle.getFullPathName().toRawUTF8(),
                 vst3Folder.getFullPathName().toRawUTF8());
    return 0;
}
