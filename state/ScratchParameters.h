#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's eight parameters in a processor that does nothing else: what the preset code and
    the tools restore a state into, read values from or write a state from, with no engine behind
    it. Its parameter tree is the plug-in's own (the same layout and root tag), so a state written
    from here is the block the plug-in writes for the same values. Message thread. */
class ScratchParameters final : public juce::AudioProcessor
{
public:
    ScratchParameters();

    juce::AudioProcessorValueTreeState parameters;

    // An audio processor only in name: nothing below is ever asked of it.
    const juce::String getName() const override { return "Klev Saturation parameters"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
