#pragma once

#include <array>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "state/Parameters.h"

class SaturationProcessor;

/** What the display shows, read once per paint: four raw parameter values (plain units) and two
    values the engine publishes. */
struct SatScreenValues
{
    float type = 0.0f;
    float driveDb = 0.0f;
    float autogain = 0.0f;
    float bypass = 0.0f;
    float driveLevel = 0.0f; // the block's input peak times the drive gain
    float autoGainDb = 0.0f;
};

/** Where everything sits in a strip of the given size, in float pixels. */
struct SatScreenLayout
{
    static SatScreenLayout forSize (float width, float height) noexcept;

    /** The track of bar i (2 to 8) and the cell of its number below it. */
    juce::Rectangle<float> barTrack (int harmonic) const noexcept;
    juce::Rectangle<float> barNumber (int harmonic) const noexcept;

    juce::Rectangle<float> panel, header, graph, plot, caption;
    float cx = 0.0f, cy = 0.0f;
    float harmonicsX = 0.0f, barTop = 0.0f, barHeight = 0.0f, slotWidth = 0.0f, barWidth = 0.0f;
    float barBottom() const noexcept { return barTop + barHeight; }
};

/** The numbers behind the picture: drive gain, zoom, harmonics, bar levels and texts. */
namespace SatAnalysis
{
inline constexpr int harmonicsShown = 8;
inline constexpr int analysisLength = 256;
inline constexpr int curvePoints = 161;

/** 10^(dB / 20), and exactly 0 at or below -100 dB. */
float driveGain (float driveDb) noexcept;

/** The plot's horizontal zoom: its edges stand for curve inputs of plus or minus min(G, 3). */
float zoom (float driveGainG) noexcept;

/** Amplitudes a(1)..a(8) of the harmonics a sine of amplitude 0.5 G makes through the curve
    (index 0 unused). */
std::array<double, harmonicsShown + 1> harmonics (Character character, float driveGainG);

/** A bar's fill, 0 at -60 dB relative to the fundamental, 1 at 0 dB; below 0 for silence. */
double barLevel (double ratio) noexcept;

/** "TAPE  -  DRIVE 9.0 dB". */
juce::String headerText (float typeRaw, float driveDb);

/** "AUTO GAIN -6.0 dB". */
juce::String autoGainText (float autoGainDb);

/** The transfer curve at drive G, scaled into the layout's plot. */
juce::Path curvePath (Character character, float driveGainG, const SatScreenLayout& layout);

/** The input band's width as a fraction of the plot (0..1). */
float inputBandFraction (float driveLevel, float driveGainG) noexcept;
} // namespace SatAnalysis

/** The 200 px strip at the top of the editor: the character's transfer curve at the current drive
    with the input range it reaches, a harmonics chart, the auto-gain readout and a bypass mark.
    Recomputed from scratch on every paint (bounded cost, nothing cached). Its timer repaints it
    when what it shows has changed, and only while it is showing. */
class SatScreen final : public juce::Component, public juce::Timer
{
public:
    static constexpr int stripHeight = 200;
    static constexpr int refreshPeriodMs = 33;

    explicit SatScreen (const SaturationProcessor& processor);
    ~SatScreen() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** One load of each atomic: the values the next paint shows. */
    SatScreenValues readValues() const noexcept;

    /** Whether two readings draw different pictures: the same parameters, the input band's edge
        on the same tenth of a pixel, the same auto-gain readout. */
    static bool drawsDifferently (const SatScreenValues& a, const SatScreenValues& b, float width);

    /** One timer tick: repaints if the values drawn have changed since the last one. Returns
        whether it did. */
    bool repaintIfChanged();

    /** Paints the strip for the given values into a width x height area at the origin. */
    static void paintValues (juce::Graphics& g, const SatScreenValues& values, float width, float height);

private:
    const SaturationProcessor& processor;
    std::optional<SatScreenValues> drawn; // as of the last repaint asked for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SatScreen)
};
