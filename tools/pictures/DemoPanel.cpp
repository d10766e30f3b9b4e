// klev-demo-panel: renders a demo control panel (every widget kind, sections, a group, extra
// meters, a dormant and a linked knob, the knob overlays) to a PNG, so the framework's look can be
// checked without a host or a display. --neon and --vivid paint the neon backdrop behind it.
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/pictures/PanelDemo.h"

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    enum class Backdrop
    {
        none,
        neon,
        vivid
    } backdrop = Backdrop::none;
    const char* name = "klev-demo-panel.png";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--neon") == 0)
            backdrop = Backdrop::neon;
        else if (std::strcmp (argv[i], "--vivid") == 0)
            backdrop = Backdrop::vivid;
        else if (argv[i][0] == '-')
        {
            std::fprintf (stderr, "usage: klev-demo-panel [--neon | --vivid] [out.png]\n");
            return 2;
        }
        else
            name = argv[i];
    }
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (name);

    PanelDemoProcessor processor (PanelDemoProcessor::demoLayout());
    processor.setLatencySamples (141);
    processor.setRateAndBufferSizeDetails (48000.0, 512);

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
    reduction.lo = -24.0f;
    reduction.hi = 0.0f;
    reduction.hangsFromTop = true;
    reduction.tickStep = 6.0f;
    editor->meters.push_back (reduction);
    // Draggable: pressing or dragging on it moves its marker.
    auto thresholdLevel = std::make_shared<float> (-12.0f);
    klev::Editor::Meter threshold;
    threshold.name = "Thresh";
    threshold.value = [] { return -18.0f; };
    threshold.lo = -60.0f;
    threshold.hi = 0.0f;
    threshold.marker = [thresholdLevel] { return *thresholdLevel; };
    threshold.setter = [thresholdLevel] (float v) { *thresholdLevel = v; };
    threshold.band = [] { return std::pair<float, float> (-30.0f, -20.0f); };
    threshold.bandTag = "RMS";
    editor->meters.push_back (threshold);
    editor->setSize (editor->getWidth() + 152, editor->getHeight()); // room for the two extra meters
    editor->enableRules.push_back ({"out", [] { return false; }, -1});
    klev::Editor::ButtonStatus clip;
    clip.paramID = "sw";
    clip.text = [] { return juce::String ("!CLIP"); };
    editor->buttonStatuses.push_back (clip);
    editor->clock = [] { return juce::uint32 (0); }; // the alert blink in its bright phase

    // Live values on the knobs: a level on Gain's track, a threshold beyond Amount's value, a
    // meter ring around Mix.
    editor->knobLevels.push_back ({"gain", [] { return 0.35f; }});
    editor->knobThresholds.push_back ({"amount", [] { return 62.0f; }});
    editor->knobMeters.push_back ({"mix", [] { return 0.55f; }, 1.0f});

    if (backdrop != Backdrop::none)
        editor->setNeonBackdrop (backdrop == Backdrop::vivid);
    editor->refresh();
    editor->refresh();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    juce::PNGImageFormat png;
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
