#pragma once

#include <memory>

#include "editor/SatScreen.h"
#include "klev/Editor.h"

class SaturationProcessor;

/** The plug-in's editor inside the size wrapper: the saturation display in a 200 px strip on top,
    the configured control panel below it. */
class SatEditor final : public juce::AudioProcessorEditor
{
public:
    SatEditor (SaturationProcessor& processor, std::unique_ptr<klev::Editor> panel);
    ~SatEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    klev::Editor& getPanel() noexcept { return *panel; }
    SatScreen& getScreen() noexcept { return screen; }

private:
    std::unique_ptr<klev::Editor> panel;
    SatScreen screen; // declared after the panel, so it stops its timer and goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SatEditor)
};

namespace SaturationEditor
{
inline constexpr juce::uint32 driveOrange = 0xffff9f43;

/** The control panel for the eight parameters: the orange drive knob, the flutter knob enabled
    for "Tape" only and the output meter. */
std::unique_ptr<klev::Editor> createPanel (SaturationProcessor& processor);

/** What the host gets: the panel and the display in a SatEditor, wrapped for the UI scale. */
juce::AudioProcessorEditor* create (SaturationProcessor& processor);

/** The readout above the output meter: the held output peak, "-inf dB" below the meter's range. */
juce::String outputPeakText (float outputLevelDb);
} // namespace SaturationEditor
