// klev-demo-panel: renders a demo control panel (every widget kind, sections, a group, extra
// meters) to a PNG, so the framework's look can be checked without a host or a display.
#include <cstdio>

#include "tools/PanelDemo.h"

// The readings come from lambdas that return constants and no audio is processed, so the meters do
// not depend on a running signal. The exit code is 1 when the PNG cannot be opened or encoded,
// otherwise 0.
int main (int argc, char* argv[])
{
    // Declared first so that it is destroyed last: JUCE's GUI and message systems must be up
    // before the editor is built and stay up until it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute one as it stands.
    const auto path =
        juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "klev-demo-panel.png");

    PanelDemoProcessor processor (PanelDemoProcessor::demoLayout());
    // Latency, rate and block size are set by hand because no host is there to do it and
    // prepareToPlay is not called here.
    processor.setLatencySamples (141);
    processor.setRateAndBufferSizeDetails (48000.0, 512);

    // The editor is handed the processor and its parameters, so it is created after the processor
    // and, by scope order, destroyed before it.
    auto editor = std::make_unique<klev::Editor> (
        processor,
        processor.parameters,
        PanelDemoProcessor::demoSpecs(),
        "Demo",
        "Out",
        [] { return 42.0f; },
        60.0f);
    editor->meterFromBottom = true;
    editor->meterTickStep = 10.0f;
    editor->meterMarker = [] { return 50.0f; };
    klev::Editor::Meter reduction;
    reduction.name = "GR";
    reduction.value = [] { return -6.0f; };
    // On this scale the constant -6 lies a quarter of the way down from 0 to -24, and a tick step
    // of 6 splits the range into four.
    reduction.lo = -24.0f;
    reduction.hi = 0.0f;
    reduction.hangsFromTop = true;
    reduction.tickStep = 6.0f;
    editor->meters.push_back (reduction);
    klev::Editor::Meter threshold;
    threshold.name = "Thresh";
    threshold.value = [] { return -18.0f; };
    threshold.lo = -60.0f;
    threshold.hi = 0.0f;
    threshold.marker = [] { return -12.0f; };
    // The setter discards what it is given, so the meter's value stays at -18.
    threshold.setter = [] (float) {};
    threshold.band = [] { return std::pair<float, float> (-30.0f, -20.0f); };
    threshold.bandTag = "RMS";
    editor->meters.push_back (threshold);
    editor->setSize (editor->getWidth() + 152, editor->getHeight()); // room for the two extra meters
    editor->enableRules.push_back ({"out", [] { return false; }, -1});
    klev::Editor::ButtonStatus clip;
    clip.paramID = "sw";
    clip.text = [] { return juce::String ("!CLIP"); };
    editor->buttonStatuses.push_back (clip);
    editor->refresh();
    editor->refresh();

    // The snapshot paints the component straight into an image, so no window is needed. At scale
    // 1.0 the image has the editor's size in pixels, which is why setSize has to come before it.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    juce::PNGImageFormat png;
    // A JUCE file output stream opens an existing file at its end, so without this delete a second
    // run would append its PNG after the old one.
    path.deleteFile();
    auto stream = path.createOutputStream();
    if (stream == nullptr || ! png.writeImageToStream (image, *stream))
    {
        std::fprintf (stderr, "klev-demo-panel: cannot write %s\n", path.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("wrote %s (%d x %d)\n",
                 path.getFullPathName().toRawUTF8(),
                 image.getWidth(),
                 image.getHeight());
    return 0;
}
