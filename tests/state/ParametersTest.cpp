/*
 * Checks the parameters as a host meets them: first their order, identity and default text, then
 * how a requested value is clamped and snapped, and last how values map to the 0 to 1 range and to
 * typed text. Each test builds its own SaturationProcessor, so none depends on values another has
 * left behind.
 */
#include "tests/TestHelpers.h"

using namespace testing_support;

TEST (Parameters, hostSeesEightInOrderWithNamesAndLabels)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* label;
        const char* defaultText;
    };
    // Rows are matched by index, so a parameter that moves in the processor's list fails here even
    // if nothing else about it changed.
    const Expected expected[] = {
        {"bypass", "Bypass", "", "Active"},
        {"type", "Type", "", "Tape"},
        {"drive", "Drive", "dB", "9.0"},
        {"tone", "Tone", "%", "0"},
        {"flutter", "Flutter", "%", "0"},
        {"autogain", "Auto Gain", "", "On"},
        {"mix", "Mix", "%", "100"},
        {"out", "Output", "dB", "0.0"},
    };

    SaturationProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        // Stops the test here, since every check below dereferences the pointer.
        ASSERT_NE (withId, nullptr);
        const auto& e = expected[i];
        EXPECT_EQ (withId->paramID, e.id);
        EXPECT_EQ (withId->getName (100), e.name);
        EXPECT_EQ (withId->getLabel(), e.label);
        EXPECT_EQ (withId->getCurrentValueAsText(), e.defaultText) << e.id;
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
    }
}

TEST (Parameters, valuesAreClampedAndSnappedToTheirSteps)
{
    struct Case
    {
        const char* id;
        float requested, expected;
        const char* text;
    };
    // Requests off the grid go to the nearest step: 9.04 becomes 9.0, 12.4 becomes 12 and 55.6
    // becomes 56.
    const Case cases[] = {
        {"drive", 40.0f, 36.0f, "36.0"},
        {"drive", 9.04f, 9.0f, "9.0"},
        {"drive", -1.0f, 0.0f, "0.0"},
        {"out", -30.0f, -24.0f, "-24.0"},
        {"out", -3.5f, -3.5f, "-3.5"},
        {"tone", 12.4f, 12.0f, "12"},
        {"tone", -100.0f, -100.0f, "-100"},
        {"tone", 100.0f, 100.0f, "100"},
        {"mix", 55.6f, 56.0f, "56"},
        {"flutter", 150.0f, 100.0f, "100"},
    };

    for (const auto& c : cases)
    {
        SaturationProcessor p;
        set (p, c.id, c.requested);
        EXPECT_NEAR (get (p, c.id), c.expected, 1.0e-4f) << c.id << " " << c.requested;
        EXPECT_EQ (param (p, c.id).getCurrentValueAsText(), c.text) << c.id << " " << c.requested;
    }
}

TEST (Parameters, normalisedValuesAndTextEntry)
{
    SaturationProcessor p;
    set (p, ParamID::type, 2.0f);
    // The choices run from 0 to 3, so index 2 normalises to 2/3 and the last one, "Fuzz", to 1.
    EXPECT_NEAR (param (p, ParamID::type).getValue(), 2.0f / 3.0f, 1.0e-6f);
    EXPECT_EQ (param (p, ParamID::type).getCurrentValueAsText(), "Transistor");
    EXPECT_EQ (param (p, ParamID::autogain).getValue(), 1.0f);
    EXPECT_NEAR (param (p, ParamID::drive).getValue(), 9.0f / 36.0f, 1.0e-6f);

    auto& type = param (p, ParamID::type);
    EXPECT_NEAR (type.getValueForText ("Fuzz"), 1.0f, 1.0e-6f);
    auto& drive = param (p, ParamID::drive);
    // getValueForText gives a normalised value, so it is converted back to dB first; 12.34 with
    // its unit ends on the 12.3 step.
    EXPECT_NEAR (drive.convertFrom0to1 (drive.getValueForText ("12.34 dB")), 12.3f, 1.0e-4f);
}
