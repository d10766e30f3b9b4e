#include "tools/presets/PresetFiles.h"

#include "presets/PresetLibrary.h"
#include "presets/Vst3PresetFile.h"

namespace PresetFiles
{
namespace
{
const juce::String pluginUri{JucePlugin_LV2URI};

/** The key under which the plug-in's LV2 state interface keeps its state, as base64 text. */
const juce::String stateKey = pluginUri + ":StateString";

/** A Turtle string literal. */
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}
} // namespace

juce::MemoryBlock stateFor (const FactoryPresets::Preset& preset)
{
    // Named, so that a host loading the preset's file shows its name in the preset bar.
    return PresetLibrary::stateFor (preset.name, PresetLibrary::valuesOf (preset));
}

juce::String fileNameFor (const FactoryPresets::Preset& preset)
{
    return juce::File::createLegalFileName (preset.name);
}

juce::String lv2PresetUri (const FactoryPresets::Preset& preset)
{
    return pluginUri + ":preset-"
           + preset.name.toLowerCase()
                 .retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 -")
                 .replaceCharacter (' ', '-');
}

juce::String lv2PresetsTtl (const std::vector<FactoryPresets::Preset>& presets)
{
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
           "\n"
        << "<" << stateKey << ">\n"
        << "\ta rdf:Property ;\n"
           "\trdfs:label \"state\" ;\n"
           "\trdfs:comment \"The plug-in's whole saved state, as its LV2 state interface stores and restores "
           "it.\" ;\n"
           "\trdfs:range xsd:string .\n";
    for (const auto& preset : presets)
    {
        ttl << "\n<" << lv2PresetUri (preset) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            << "\trdfs:comment " << quoted (preset.category + ": " + preset.description) << " ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << stateKey << "> " << quoted (stateFor (preset).toBase64Encoding()) << "\n"
            << "\t]";
        // The same values for hosts that apply a preset through the control ports.
        for (const auto* id : ParamID::hostOrder)
            ttl << " ;\n\tlv2:port [\n"
                << "\t\tlv2:symbol \"" << id << "\" ;\n"
                << "\t\tpset:value " << juce::String (preset.valueOf (id), 6) << "\n"
                << "\t]";
        ttl << " .\n";
    }
    return ttl;
}

juce::Result patchLv2Manifest (juce::String& manifest, const std::vector<FactoryPresets::Preset>& presets)
{
    // The framework declares one preset per program, each restoring a program number; the plug-in
    // has a single unnamed program, which hosts would list as a blank preset. Every preset
    // statement goes (so patching twice gives the same file) and the factory presets follow.
    juce::StringArray statements{""};
    for (const auto& line : juce::StringArray::fromLines (manifest))
    {
        if (line.trim().isEmpty())
            statements.add ({});
        else
            statements.getReference (statements.size() - 1) << line << "\n";
    }
    statements.trim();
    statements.removeEmptyStrings();
    auto declaresPlugin = false;
    for (int i = statements.size(); --i >= 0;)
    {
        if (statements[i].contains ("a pset:Preset"))
            statements.remove (i);
        else if (statements[i].startsWith ("<" + pluginUri + ">") && statements[i].contains ("a lv2:Plugin"))
            declaresPlugin = true;
    }
    if (! declaresPlugin || ! manifest.contains ("@prefix pset:") || ! manifest.contains ("@prefix rdfs:"))
        return juce::Result::fail ("the manifest does not declare the plug-in as expected");

    for (const auto& preset : presets)
        statements.add ("<" + lv2PresetUri (preset) + ">\n" + "\ta pset:Preset ;\n" + "\tlv2:appliesTo <"
                        + pluginUri + "> ;\n" + "\trdfs:label " + quoted (preset.name) + " ;\n"
                        + "\trdfs:seeAlso <presets.ttl> .");
    manifest = statements.joinIntoString ("\n\n") + "\n";
    return juce::Result::ok();
}
} // namespace PresetFiles
