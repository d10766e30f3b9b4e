// Editor painting cost, software renderer: one full repaint of the plug-in's editor at 100 %, the
// saturation display alone (it repaints 30 times a second in every open editor), and the neon
// backdrop: its one-time render and a repaint of the panel once it is cached.
#include <benchmark/benchmark.h>

#include "klev/NeonBackdrop.h"
#include "klev/ScaledEditor.h"
#include "plugin/Processor.h"
#include "editor/SatEditor.h"

namespace
{
/** A processor with live published values, as after some loud audio. */
struct Fixture
{
    Fixture()
    {
        auto& type = *processor.parameters.getParameter ("type");
        type.setValueNotifyingHost (type.convertTo0to1 (1.0f)); // Tube: odd and even harmonics
        auto& drive = *processor.parameters.getParameter ("drive");
        drive.setValueNotifyingHost (drive.convertTo0to1 (18.0f));
        processor.published.driveLevel.store (2.5f);
        processor.published.outputLevelDb.store (-8.0f);
        processor.published.autoGainDb.store (-4.2f);
    }
    SaturationProcessor processor;
};

void fullEditorRepaint (benchmark::State& state)
{
    Fixture f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (f.processor.createEditor());
    dynamic_cast<klev::ScaledEditor&> (*editor).setScale (1.0f);
    juce::Image image (juce::Image::ARGB,
                       editor->getWidth(),
                       editor->getHeight(),
                       true,
                       juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

void saturationDisplayPaint (benchmark::State& state)
{
    Fixture f;
    SatScreen screen (f.processor);
    screen.setBounds (0, 0, 676, SatScreen::stripHeight);
    juce::Image image (juce::Image::ARGB, 676, SatScreen::stripHeight, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        screen.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
/** Argument: 0 the plain variant, 1 the vivid one. */
void neonBackdropFirstRender (benchmark::State& state)
{
    const juce::Rectangle<int> panel (0, 0, 676, 308);
    juce::Image image (juce::Image::ARGB,
                       panel.getWidth(),
                       panel.getHeight(),
                       true,
                       juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Image picture, oneToOne; // a new panel size: rendered from scratch at 1352 x 616
        juce::Graphics g (image);
        klev::paintCachedNeonBackdrop (g, panel, picture, oneToOne, state.range (0) == 1, 0);
        benchmark::ClobberMemory();
    }
}

/** Argument: 0 without a backdrop, 1 with the plain neon backdrop (cached after the first paint). */
void panelRepaint (benchmark::State& state)
{
    Fixture f;
    auto panel = SaturationEditor::createPanel (f.processor);
    if (state.range (0) == 1)
        panel->setNeonBackdrop (false);
    juce::Image image (juce::Image::ARGB,
                       panel->getWidth(),
                       panel->getHeight(),
                       true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (fullEditorRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (saturationDisplayPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (neonBackdropFirstRender)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (panelRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Benchmarks must not read or write the user's window-size file.
    const auto config = juce::File::createTempFile ("klev-bench-config");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    config.deleteRecursively();
    return 0;
}
