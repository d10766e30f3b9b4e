/*
 * Turns a JSON list of presets into checked Preset records, looks them up by name and sets the
 * plug-in's parameters from them. Text goes through parse, which checks each entry against the
 * ranges and choices of a scratch parameter set and stops at the first bad one. The built-in list
 * is parsed once, on first use, and is shared by the exact and the approximate name search. Values
 * are stored in plain units in the order of ParamID::hostOrder, so reading, looking up and
 * applying must all index by that order.
 */
#include "presets/FactoryPresets.h"

#include <algorithm>
#include <cmath>

#include "state/ScratchParameters.h"

namespace FactoryPresets
{
// Must end in a zero byte: all() passes it on as UTF-8 without a length.
extern const char* const builtInData;

namespace
{
std::optional<LevelWindow> readWindow (const juce::var& pair)
{
    const auto isNumber = [] (const juce::var& v) { return v.isDouble() || v.isInt(); };
    const auto* items = pair.getArray();
    if (items == nullptr || items->size() != 2 || ! isNumber (items->getReference (0))
        || ! isNumber (items->getReference (1)))
        return std::nullopt;
    LevelWindow window{static_cast<double> (items->getReference (0)),
                       static_cast<double> (items->getReference (1))};
    // Negated so that an empty window such as [-12, -12] is refused along with a reversed one.
    if (! (window.lowest < window.highest))
        return std::nullopt;
    return window;
}

/** A setting's plain value: a choice by its name, a number within the parameter's range and on its
    steps. */
std::optional<float>
    readSetting (juce::RangedAudioParameter& parameter, const juce::var& typed, juce::String& error)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        const auto index = choice->choices.indexOf (typed.toString(), true);
        // The type check matters when a choice's name looks like a number: an unquoted 2 would
        // otherwise match a choice called "2".
        if (! typed.isString() || index < 0)
        {
            error = "takes one of " + choice->choices.joinIntoString ("|");
            return std::nullopt;
        }
        return static_cast<float> (index);
    }

    const auto& range = parameter.getNormalisableRange();
    if (! typed.isDouble() && ! typed.isInt())
    {
        error = "takes a number";
        return std::nullopt;
    }
    // Narrowed to float before the checks, so the value tested is the very one stored.
    const auto value = static_cast<float> (static_cast<double> (typed));
    // Off-step values are refused, not rounded: with steps of 0.5 from 0, 1.3 snaps to 1.5,
    // differs and fails.
    if (! (value >= range.start && value <= range.end)
        || ! juce::exactlyEqual (range.snapToLegalValue (value), value))
    {
        error = "takes a number from " + juce::String (range.start) + " to " + juce::String (range.end)
                + " in steps of " + juce::String (range.interval);
        return std::nullopt;
    }
    return value;
}

// Fills preset as it goes, so after a failure it is only partly set. The name is read early so
// that parse can quote it in its message.
juce::Result
    readPreset (const juce::var& entry, juce::AudioProcessorValueTreeState& parameters, Preset& preset)
{
    if (! entry.isObject())
        return juce::Result::fail ("is not an object");
    preset.name = entry["name"].toString().trim();
    preset.category = entry["category"].toString().trim();
    preset.description = entry["description"].toString().trim();
    if (preset.name.isEmpty() || preset.category.isEmpty() || preset.description.isEmpty())
        return juce::Result::fail ("needs a name, a category and a description");

    const auto settings = entry["settings"];
    if (! settings.isObject())
        return juce::Result::fail ("needs its settings");
    // Has to come before the loop below: once each setting is known to have a parameter, and
    // hasProperty has found the id, getParameter (id) can be dereferenced there.
    for (const auto& property : settings.getDynamicObject()->getProperties())
        if (! parameters.getParameter (property.name.toString()))
            return juce::Result::fail ("has a setting for no parameter: " + property.name.toString());
    for (size_t i = 0; i < ParamID::hostOrder.size(); ++i)
    {
        const auto* id = ParamID::hostOrder[i];
        if (! settings.hasProperty (id))
            return juce::Result::fail ("leaves out \"" + juce::String (id) + "\"");
        juce::String error;
        const auto value = readSetting (*parameters.getParameter (id), settings[id], error);
        if (! value)
            return juce::Result::fail ("\"" + juce::String (id) + "\" " + error);
        preset.values[i] = *value;
    }

    // A missing "levels" needs no check of its own: indexing it gives a void value, which
    // readWindow refuses.
    const auto levels = entry["levels"];
    const auto noise = readWindow (levels["noise"]);
    const auto sweep = readWindow (levels["sweep"]);
    if (! noise || ! sweep)
        return juce::Result::fail (
            "needs level windows \"noise\" and \"sweep\", each [lowest, highest] in dBFS");
    preset.noiseLevel = *noise;
    preset.sweepLevel = *sweep;
    return juce::Result::ok();
}

/** Edit distance between two names, ignoring case. */
int distance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    // One row of the edit-distance table, starting as the cost of building each prefix of y from
    // nothing. The extra cell is for the empty prefix, so row.back() is valid even when y is
    // empty.
    std::vector<int> row (static_cast<size_t> (y.length() + 1));
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int> (j);
    for (int i = 1; i <= x.length(); ++i)
    {
        auto diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= y.length(); ++j)
        {
            // Still the previous row's value here; it is saved before being overwritten because
            // the next column needs it as its diagonal. For "ab" against "b" the row goes {0, 1},
            // {1, 1}, {2, 1}, giving 1.
            const auto above = row[(size_t) j];
            row[(size_t) j] =
                std::min ({above + 1, row[(size_t) j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}
} // namespace

// The id must match exactly, case included; an unknown one asserts in debug builds and otherwise
// reads as 0.
float Preset::valueOf (const juce::String& id) const
{
    for (size_t i = 0; i < ParamID::hostOrder.size(); ++i)
        if (id == ParamID::hostOrder[i])
            return values[i];
    jassertfalse;
    return 0.0f;
}

// Replaces whatever presets held. On failure it keeps the entries accepted before the bad one, so
// callers must look at the result. Messages count presets from 1.
juce::Result parse (const juce::String& json, std::vector<Preset>& presets)
{
    presets.clear();
    juce::var root;
    if (const auto parsed = juce::JSON::parse (json, root); parsed.failed())
        return juce::Result::fail ("the preset data is not JSON: " + parsed.getErrorMessage());
    const auto* entries = root["presets"].getArray();
    if (entries == nullptr || entries->isEmpty())
        return juce::Result::fail ("the preset data has no \"presets\" list");

    // The parameters' ranges and choices, from the plug-in itself.
    ScratchParameters scratch;
    for (int i = 0; i < entries->size(); ++i)
    {
        Preset preset;
        const auto read = readPreset (entries->getReference (i), scratch.parameters, preset);
        const auto where = "preset " + juce::String (i + 1)
                           + (preset.name.isNotEmpty() ? " (\"" + preset.name + "\")" : juce::String());
        if (read.failed())
            return juce::Result::fail (where + " " + read.getErrorMessage());
        // Compared without case because find ignores case too and would only ever return the first
        // of two such names.
        for (const auto& earlier : presets)
            if (earlier.name.equalsIgnoreCase (preset.name))
                return juce::Result::fail (where + " has the name of an earlier one");
        presets.push_back (std::move (preset));
    }
    return juce::Result::ok();
}

// The list is never changed after it is built, so references and pointers into it, such as those
// find returns, stay valid until static destruction.
const std::vector<Preset>& all()
{
    static const auto presets = []
    {
        std::vector<Preset> read;
        const auto result = parse (juce::String::fromUTF8 (builtInData), read);
        // The build checks the data (the preset generator refuses it), so this cannot fail in a
        // program that was built.
        jassert (result.wasOk());
        juce::ignoreUnused (result);
        return read;
    }();
    return presets;
}

const Preset* find (const juce::String& name)
{
    for (const auto& preset : all())
        if (preset.name.equalsIgnoreCase (name.trim()))
            return &preset;
    return nullptr;
}

juce::StringArray closestNames (const juce::String& name, int count)
{
    std::vector<std::pair<int, juce::String>> ranked;
    for (const auto& preset : all())
    {
        // A name that contains what was typed counts as close, whatever its length.
        const auto contains = name.trim().isNotEmpty() && preset.name.containsIgnoreCase (name.trim());
        // Lower is closer. Typing "tape" scores 0 against a preset called "Warm Tape Bus", where
        // the edit distance would be 9.
        ranked.emplace_back (contains ? 0 : distance (name.trim(), preset.name), preset.name);
    }
    // Stable, so presets with equal scores stay in list order.
    std::stable_sort (ranked.begin(),
                      ranked.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    juce::StringArray names;
    for (const auto& [score, presetName] : ranked)
        if (names.size() < count)
            names.add (presetName);
    return names;
}

void apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters)
{
    for (size_t i = 0; i < ParamID::hostOrder.size(); ++i)
    {
        auto* parameter = parameters.getParameter (ParamID::hostOrder[i]);
        // The stored value is in plain units but the host call takes 0 to 1: on a linear 0 to 100
        // range, 25 is sent as 0.25. A choice is converted from its index.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.values[i]));
    }
}
} // namespace FactoryPresets
