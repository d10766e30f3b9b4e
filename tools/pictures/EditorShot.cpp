// klev-editor-shot: renders the plug-in's real editor to a PNG without a display. A few seconds of
// the demo signal run through the processor first, so the curve's input band, the harmonics, the
// auto-gain readout and the output meter show live values.
#include <cstdio>

#include "editor/SatEditor.h"
#include "klev/ScaledEditor.h"
#include "plugin/Processor.h"
#include "presets/PresetLibrary.h"
#include "tools/render/DemoSignal.h"
#include "tools/render/RenderOptions.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Hands the code back so that main can report an error and leave in one return statement. The
// callers pass 2 for bad arguments and 1 when the PNG cannot be written.
int fail (const juce::String& message, int code)
{
    std::fprintf (stderr, "klev-editor-shot: %s\n", message.toRawUTF8());
    return code;
}

const char* const usage =
    "usage: klev-editor-shot [-o OUTPUT.png] [--scale 100|85|75] [--desktop-scale 1..4]\n"
    "                        [--preset NAME] [--PARAM VALUE ...]\n"
    "\n"
    "Runs the built-in demo signal through Klev Saturation with the given settings (a factory\n"
    "preset, chosen as in the preset bar, and the parameters of klev-render --help on top), then\n"
    "renders the plug-in's editor as a host would show it, top strip included, to a PNG (default:\n"
    "klev-editor.png). --desktop-scale draws it as at that desktop scale (default 1, whatever the\n"
    "desktop running the tool says).\n";

/** Plays the demo through the processor, stopping in a loud passage so the meters are lit. */
void playDemo (SaturationProcessor& processor)
{
    auto demo = makeDemoSignal (sampleRate);
    // prepareToPlay() does not store the rate and block size in the JUCE base class; this call
    // does, so getSampleRate() is right from the start.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    const auto stopAt = std::min (demo.getNumSamples(), static_cast<int> (3.9 * sampleRate));
    // Only whole blocks are played. With 3.9 s at 48 kHz, stopAt is at most 187200 frames, which
    // gives 365 blocks of 512 (186880 frames) and leaves the last 320 out.
    for (int start = 0; start + blockSize <= stopAt; start += blockSize)
    {
        // The block refers to the demo's own samples at this offset, without a copy, so the
        // processor overwrites the demo in place.
        juce::AudioBuffer<float> block (demo.getArrayOfWritePointers(), 2, start, blockSize);
        processor.processBlock (block, midi);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE components need the message manager this sets up. Declared first, it is destroyed last,
    // after the editor and the processor.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    auto output = juce::File::getCurrentWorkingDirectory().getChildFile ("klev-editor.png");
    auto scalePercent = 100;
    auto desktopScale = 1.0f;
    juce::StringArray parameterArgs;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "-h" || args[i] == "--help")
        {
            std::printf ("%s", usage);
            return 0;
        }
        // Checked before the branches below step on with ++i, so an option at the very end is
        // reported rather than given an empty value.
        if ((args[i] == "-o" || args[i] == "--output" || args[i] == "--scale" || args[i] == "--desktop-scale")
            && i + 1 >= args.size())
            return fail (args[i] + " needs a value", 2);
        if (args[i] == "-o" || args[i] == "--output")
            output = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i] == "--scale")
        {
            // "85" and "85%" both give 85. Text without a number gives 0, which the check below
            // turns down.
            scalePercent = args[++i].trimCharactersAtEnd ("%").getIntValue();
            if (scalePercent != 100 && scalePercent != 85 && scalePercent != 75)
                return fail ("--scale takes 100, 85 or 75", 2);
        }
        else if (args[i] == "--desktop-scale")
        {
            desktopScale = args[++i].getFloatValue();
            if (desktopScale < 1.0f || desktopScale > 4.0f)
                return fail ("--desktop-scale takes 1 to 4", 2);
        }
        else
            parameterArgs.add (args[i]);
    }

    RenderOptions options;
    if (const auto error = parseRenderOptions (parameterArgs, options))
        return fail (*error, 2);
    // The parser also collects input files, but the signal here is always the demo, so the first
    // one found is reported as an error.
    if (! options.inputs.isEmpty())
        return fail ("unexpected argument " + options.inputs.getFirst().getFileName() + " (see --help)", 2);

    SaturationProcessor processor;
    // The preset goes in before the single settings, so a value typed on the command line
    // overrides the preset's, wherever the two stand among the arguments.
    if (options.preset)
    {
        const auto* preset = FactoryPresets::find (*options.preset);
        if (preset == nullptr)
            return fail ("no factory preset is called \"" + *options.preset + "\"", 2);
        processor.presetSession.loadPreset (preset->name, PresetLibrary::valuesOf (*preset));
    }
    for (const auto& [id, typed] : options.settings)
        if (const auto error = applySetting (*processor.parameters.getParameter (id), typed))
            return fail (*error, 2);

    playDemo (processor);

    // The caller owns the editor. It is declared after the processor it refers to, so it is
    // deleted first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& wrapper = dynamic_cast<klev::ScaledEditor&> (*editor);
    wrapper.setScale (static_cast<float> (scalePercent) / 100.0f);
    wrapper.setDesktopScale (desktopScale);
    auto& panel = dynamic_cast<SatEditor&> (wrapper.getInner()).getPanel();
    // No message loop runs here, so timers do not fire and the refreshes are made by hand, after
    // the audio has been played.
    for (int tick = 0; tick < 3; ++tick)
        panel.refresh(); // enable rules and meter ballistics, as the panel's timer would

    // At a snapshot scale of 1.0 the picture has one pixel per unit of the editor's bounds, so its
    // size follows from the scale calls above, which must come first.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // A JUCE file stream opens an existing file at its end, so without this the new PNG would be
    // appended to an old one.
    output.deleteFile();
    juce::PNGImageFormat png;
    auto stream = output.createOutputStream();
    if (stream == nullptr || ! png.writeImageToStream (image, *stream))
        return fail ("cannot write " + output.getFullPathName(), 1);
    std::printf ("wrote %s (%d x %d)\n",
                 output.getFullPathName().toRawUTF8(),
                 image.getWidth(),
                 image.getHeight());
    return 0;
}
