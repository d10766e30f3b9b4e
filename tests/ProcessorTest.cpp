/*
 * Checks what a SaturationProcessor tells its host without running any audio through it: its fixed
 * properties, its single unnamed program, its two buses and the channel layouts it takes. Each
 * test builds its own processor, so no state passes between them, and parameters are reached
 * through the set and get helpers.
 */
#include "tests/TestHelpers.h"

using namespace testing_support;
using Set = juce::AudioChannelSet;

TEST (Processor, answersTheHostLikeAPlainAudioEffect)
{
    SaturationProcessor p;
    EXPECT_EQ (p.getName(), "Klev Saturation");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());

    EXPECT_EQ (p.getNumPrograms(), 1);
    // Drive is set before the program calls so that the last check shows they leave parameters
    // alone. Program 3 does not exist, and asking for it must leave the current index at 0.
    set (p, ParamID::drive, 20.0f);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 20.0f);

    // These assert rather than expect because the bus pointers fetched next are dereferenced at
    // once.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, acceptsMonoOrStereoInWithStereoOutOnly)
{
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::mono(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::create5point1(), Set::stereo(), false},
        {Set::stereo(), Set::create5point1(), false},
        {Set::stereo(), Set::disabled(), false},
    };

    SaturationProcessor p;
    for (const auto& c : cases)
    {
        // A disabled bus is still added, as an empty channel set, so each case has exactly one bus
        // per direction.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}
