#include <cstdlib>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// JUCE objects with timers (the parameter tree, editors) need a message manager.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // Editors read and write a per-user file: keep every test away from the real user's folder.
    const auto config = juce::File::createTempFile ("klev-test-config");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    const auto result = RUN_ALL_TESTS();
    config.deleteRecursively();
    return result;
}
