/*
 * Builds the parameter layout through two local helpers, one for ranges and one for choices. Each
 * call makes new parameter objects, which the tree built from the layout then owns.
 */
#include "state/Parameters.h"

juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout()
{
    constexpr int versionHint = 1;

    auto floatAttributes = [] (const char* label)
    { return juce::AudioParameterFloatAttributes().withLabel (label); };

    auto floatParam = [&] (const char* id,
                           const char* name,
                           float start,
                           float end,
                           float step,
                           float defaultValue,
                           const char* label)
    {
        // The last range argument is a skew of 1, so host positions map linearly: 0.5 on Drive is
        // 18 dB. Values snap to the step, so 9.04 dB becomes 9.0.
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{id, versionHint},
            name,
            juce::NormalisableRange<float> (start, end, step, 1.0f),
            defaultValue,
            floatAttributes (label));
    };

    auto choiceParam = [&] (const char* id, const char* name, juce::StringArray choices, int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{id, versionHint},
                                                             name,
                                                             std::move (choices),
                                                             defaultIndex);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout params;
    // The order of these calls must match ParamID::hostOrder, which also indexes the values of
    // factory presets.
    params.add (choiceParam (ParamID::bypass, "Bypass", {"Active", "Bypass"}, 0));
    // Saved states hold the index, and RawValue::toCharacter casts 1 to 3 straight to Character,
    // so the names must keep their places.
    params.add (choiceParam (ParamID::type, "Type", {"Tape", "Tube", "Transistor", "Fuzz"}, 0));
    params.add (floatParam (ParamID::drive, "Drive", 0.0f, 36.0f, 0.1f, 9.0f, "dB"));
    params.add (floatParam (ParamID::tone, "Tone", -100.0f, 100.0f, 1.0f, 0.0f, "%"));
    params.add (floatParam (ParamID::flutter, "Flutter", 0.0f, 100.0f, 1.0f, 0.0f, "%"));
    params.add (choiceParam (ParamID::autogain, "Auto Gain", {"Off", "On"}, 1));
    params.add (floatParam (ParamID::mix, "Mix", 0.0f, 100.0f, 1.0f, 100.0f, "%"));
    params.add (floatParam (ParamID::out, "Output", -24.0f, 12.0f, 0.1f, 0.0f, "dB"));
    return params;
}
