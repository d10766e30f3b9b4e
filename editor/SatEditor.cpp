/*
 * Stacks the saturation display above the control panel and gives the host the pair inside a
 * scaling wrapper. The path starts in create(), which has createPanel() configure the panel, moves
 * it into a SatEditor, wraps that and then adds the oversampling choice and the preset bar.
 * Visibility changes start and stop the display's timer and switch the panel's live state. The
 * callbacks read the processor's published levels and parameters directly, so the processor must
 * outlive the editor.
 */
#include "editor/SatEditor.h"

#include <algorithm>
#include <array>

#include "klev/ScaledEditor.h"
#include "plugin/Processor.h"
#include "presets/PresetLibrary.h"

namespace
{
// Both the meter's full scale and the shift that makes its reading positive: an output of -8 dB
// fills 52 of 60, and anything under -60 dB is held at 0.
constexpr float meterRangeDb = 60.0f;
} // namespace

SatEditor::SatEditor (SaturationProcessor& processorToShow, std::unique_ptr<klev::Editor> ownedPanel)
    : juce::AudioProcessorEditor (processorToShow)
    , panel (std::move (ownedPanel))
    , screen (processorToShow)
{
    screen.startTimer (SatScreen::refreshPeriodMs);
    addAndMakeVisible (*panel);
    addAndMakeVisible (screen);
    // Comes last because setSize() calls resized(), which lays out both children.
    setSize (panel->getWidth(), panel->getHeight() + SatScreen::stripHeight);
}

SatEditor::~SatEditor()
{
    screen.stopTimer();
}

void SatEditor::paint (juce::Graphics& g)
{
    g.fillAll (klev::kBg);
}

void SatEditor::visibilityChanged()
{
    // Hidden while the host's window cannot be seen: the display and the meters stop looking.
    panel->setLive (isVisible());
    if (isVisible())
        screen.startTimer (SatScreen::refreshPeriodMs);
    else
        screen.stopTimer();
}

void SatEditor::resized()
{
    screen.setBounds (0, 0, getWidth(), SatScreen::stripHeight);
    panel->setBounds (0, SatScreen::stripHeight, panel->getWidth(), panel->getHeight());
}

namespace SaturationEditor
{
juce::String outputPeakText (float outputLevelDb)
{
    // The negated comparison also catches NaN, which a plain <= would let through. Exactly -60
    // gives "-inf dB", -59.9 gives "-59.9 dB".
    if (! (outputLevelDb > -meterRangeDb))
        return "-inf dB";
    return juce::String (outputLevelDb, 1) + " dB";
}

std::unique_ptr<klev::Editor> createPanel (SaturationProcessor& processor)
{
    static const char* const specs[] =
        {"!bypass", "=type", "drive", "tone", "flutter", "autogain", "mix", "out"};

    const auto& published = processor.published;
    auto panel = std::make_unique<klev::Editor> (
        processor,
        processor.parameters,
        juce::StringArray (specs, static_cast<int> (std::size (specs))),
        "Saturation",
        "Out",
        [&published] { return std::max (0.0f, meterRangeDb + published.outputLevelDb.load()); },
        meterRangeDb,
        [&published] { return outputPeakText (published.outputLevelDb.load()); });

    panel->meterFromBottom = true;

    for (auto* control : panel->controls)
    {
        // The null test guards the slider calls below.
        if (control->paramID != ParamID::drive || control->slider == nullptr)
            continue;
        control->slider->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (driveOrange));
        control->label.setColour (juce::Label::textColourId, juce::Colour (driveOrange));
        control->slider->repaint();
    }

    // Flutter only moves the tape character; greyed out (never changed) for the others.
    const auto* type = processor.getRawParameters().type;
    // The parameter is stored as a float, so it is rounded before being compared with the
    // character's index.
    panel->enableRules.push_back (
        {ParamID::flutter,
         [type] { return juce::roundToInt (type->load()) == static_cast<int> (Character::tape); },
         -1});

    return panel;
}

juce::AudioProcessorEditor* create (SaturationProcessor& processor)
{
    auto editor = std::make_unique<SatEditor> (processor, createPanel (processor));
    auto* scaled = new klev::ScaledEditor (processor, editor.release());
    // The order must match the labels below, since the strip's index picks from this array.
    static constexpr std::array qualities{Oversampling::x4, Oversampling::x8, Oversampling::x16};
    scaled->setStripChoice (
        {{"4x", "8x", "16x"},
         "Oversampling: 8x and 16x fold less aliasing back, for more CPU (same latency)",
         [&processor]
         {
             const auto* found = std::find (qualities.begin(), qualities.end(), processor.getOversampling());
             // A setting not in the list gives distance 3, and 3 % 3 = 0 selects "4x" instead of
             // an index past the end.
             return (int) std::distance (qualities.begin(), found) % (int) qualities.size();
         },
         [&processor] (int index) { processor.setOversampling (qualities[(size_t) index]); }});
    scaled->setPresetBar (
        std::make_unique<klev::PresetBar> (processor.presetSession, std::make_unique<PresetLibrary>()));
    return scaled;
}
} // namespace SaturationEditor
