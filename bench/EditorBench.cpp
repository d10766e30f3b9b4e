// Editor painting cost, software renderer: one full repaint of the plug-in's editor at 100 %, and
// the saturation display alone (it repaints 30 times a second in every open editor).
#include <benchmark/benchmark.h>

#include "klev/ScaledEditor.h"
#include "plugin/Processor.h"
#include "plugin/SatEditor.h"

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
} // namespace

BENCHMARK (fullEditorRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (saturationDisplayPaint)->Unit (benchmark::kMicrosecond);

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
