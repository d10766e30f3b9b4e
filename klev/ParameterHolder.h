#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace klev
{
/** A processor that does nothing but hold a parameter tree: for panels, presets and tools that
    need a processor's parameters with no audio behind them. Message thread. */
class ParameterHolder : public juce::AudioProcessor
{
public:
    ParameterHolder (const juce::Identifier& rootTag,
                     juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : juce::AudioProcessor (
            BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , parameters (*this, nullptr, rootTag, std::move (layout))
    {
    }

    juce::AudioProcessorValueTreeState parameters;

    // An audio processor only in name: nothing below is ever asked of it.
    const juce::String getName() const override { return parameters.state.getType().toString(); }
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
} // namespace klev
