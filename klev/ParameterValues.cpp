/*
 * Moves a processor's settings between its live parameters, a plain vector of normalised floats
 * and a ValueTree for saved states. In a vector a value belongs to a parameter by position alone,
 * while in a tree it is found by ID and stored in the parameter's own units. Capturing, applying
 * and comparing work on vectors, and the two tree functions convert at the edge of a saved state.
 */
#include "klev/ParameterValues.h"

#include <cmath>

namespace klev
{
namespace
{
const juce::Identifier valueType{"VALUE"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    // A parameter without an ID of its own is keyed by its index, so its saved value follows its
    // position in the list.
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;
    return juce::String (parameter.getParameterIndex());
}
} // namespace

ParameterValues captureValues (juce::AudioProcessor& processor)
{
    ParameterValues values;
    for (const auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void applyValues (juce::AudioProcessor& processor, const ParameterValues& values)
{
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < values.size() && i < (size_t) parameters.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        // Skipping unchanged values keeps the host from receiving an empty gesture for every
        // parameter the change leaves alone.
        if (juce::exactlyEqual (parameter->getValue(), values[i]))
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (values[i]);
        parameter->endChangeGesture();
    }
}

ParameterValues defaultValues (juce::AudioProcessor& processor)
{
    ParameterValues values;
    for (const auto* parameter : processor.getParameters())
        values.push_back (parameter->getDefaultValue());
    return values;
}

bool sameValues (const ParameterValues& a, const ParameterValues& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            return false;
    return true;
}

juce::ValueTree valuesToTree (juce::AudioProcessor& processor,
                              const ParameterValues& values,
                              const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < values.size() && i < (size_t) parameters.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        // With a linear range of 0 to 10, a normalised 0.5 is stored as 5. A parameter that has no
        // range is stored normalised.
        const auto plain = ranged != nullptr ? ranged->convertFrom0to1 (values[i]) : values[i];
        tree.appendChild (
            juce::ValueTree (valueType, {{idProperty, idOf (*parameter)}, {valueProperty, (double) plain}}),
            nullptr);
    }
    return tree;
}

ParameterValues
    valuesFromTree (juce::AudioProcessor& processor, const juce::ValueTree& tree, ParameterValues fallback)
{
    const auto& parameters = processor.getParameters();
    // From here fallback has one entry per parameter: a shorter vector is padded with 0, a longer
    // one cut.
    fallback.resize ((size_t) parameters.size(), 0.0f);
    for (size_t i = 0; i < fallback.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        const auto child = tree.getChildWithProperty (idProperty, idOf (*parameter));
        if (! child.isValid() || ! child.hasType (valueType))
            continue;
        // Reading through text treats a double set in memory and an attribute parsed from XML
        // alike.
        const auto plain = child[valueProperty].toString().getDoubleValue();
        if (! std::isfinite (plain))
            continue;
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            // The clamp runs in double, before the cast, so 1e300 becomes the range's end rather
            // than overflowing a float. Snapping then moves the value to a step: with steps of 0.5
            // from 0, 3.3 becomes 3.5.
            const auto legal = range.snapToLegalValue (
                (float) juce::jlimit ((double) range.start, (double) range.end, plain));
            fallback[i] = ranged->convertTo0to1 (legal);
        }
        else
        {
            fallback[i] = (float) juce::jlimit (0.0, 1.0, plain);
        }
    }
    return fallback;
}
} // namespace klev
