#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// JUCE objects with timers (the parameter tree, editors) need a message manager.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
