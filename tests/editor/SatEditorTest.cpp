// The plug-in's own editor: the wrapped SatEditor the host receives, the panel's configuration and
// the editor coming and going while audio runs.
#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "editor/SatEditor.h"
#include "engine/AutoGain.h"
#include "klev/ScaledEditor.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
struct OpenEditor
{
    SaturationProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor{processor.createEditor()};

    klev::ScaledEditor& wrapper() { return dynamic_cast<klev::ScaledEditor&> (*editor); }
    SatEditor& sat() { return dynamic_cast<SatEditor&> (wrapper().getInner()); }
    klev::Editor& panel() { return sat().getPanel(); }

    klev::Editor::Control& control (const char* id)
    {
        for (auto* c : panel().controls)
            if (c->paramID == id)
                return *c;
        throw std::runtime_error (std::string ("no control ") + id);
    }
};

const juce::Colour orange{SaturationEditor::driveOrange};
} // namespace

TEST (SatEditor, hostGetsTheWrappedEditorWithDisplayAbovePanel)
{
    OpenEditor e;
    EXPECT_EQ (e.wrapper().getBounds(), juce::Rectangle<int> (0, 0, 676, 534));
    EXPECT_EQ (e.sat().getBounds(), juce::Rectangle<int> (0, 0, 676, 508));
    EXPECT_EQ (e.sat().getScreen().getBounds(), juce::Rectangle<int> (0, 0, 676, 200));
    EXPECT_EQ (e.panel().getBounds(), juce::Rectangle<int> (0, 200, 676, 308));
    EXPECT_EQ (e.panel().columns, 4);
    EXPECT_TRUE (e.sat().getScreen().isTimerRunning());
    EXPECT_TRUE (e.panel().meterFromBottom);
    EXPECT_TRUE (e.processor.hasEditor());

    std::vector<juce::String> ids;
    for (auto* c : e.panel().controls)
        ids.push_back (c->paramID);
    EXPECT_EQ (ids,
               (std::vector<juce::String>{"type", "drive", "tone", "flutter", "autogain", "mix", "out"}));
    EXPECT_NE (e.panel().powerButton, nullptr) << "bypass sits in the header";
}

TEST (SatEditor, theQualityButtonBesideTheSizeButtonSetsTheOversampling)
{
    // 4x, 8x, 16x and round again, as the size button steps; a restored state shows too.
    OpenEditor e;
    auto& button = e.wrapper().getChoiceButton();
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getButtonText(), "4x");
    for (const auto& [text, quality] : {std::pair{"8x", Oversampling::x8},
                                        std::pair{"16x", Oversampling::x16},
                                        std::pair{"4x", Oversampling::x4}})
    {
        button.onClick();
        EXPECT_EQ (button.getButtonText(), text);
        EXPECT_EQ (e.processor.getOversampling(), quality);
        EXPECT_EQ (e.processor.getEngine().getOversampling(), quality);
    }

    SaturationProcessor other;
    other.setOversampling (Oversampling::x16);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    e.processor.setStateInformation (state.getData(), (int) state.getSize());
    e.wrapper().refreshChoice();
    EXPECT_EQ (button.getButtonText(), "16x");
}

TEST (SatEditor, driveKnobAndLabelAreOrangeAndNothingElseIs)
{
    OpenEditor e;
    for (auto* c : e.panel().controls)
    {
        const auto isDrive = c->paramID == ParamID::drive;
        if (c->slider != nullptr)
        {
            EXPECT_EQ (c->slider->findColour (juce::Slider::rotarySliderFillColourId) == orange, isDrive)
                << c->paramID;
        }
        EXPECT_EQ (c->label.findColour (juce::Label::textColourId) == orange, isDrive) << c->paramID;
    }

    // The Look draws the value arc in the slider's fill colour.
    auto& slider = *e.control (ParamID::drive).slider;
    const auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    int orangePixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            orangePixels += image.getPixelAt (x, y).getPixelARGB().getNativeARGB()
                            == orange.getPixelARGB().getNativeARGB();
    EXPECT_GT (orangePixels, 30);
}

TEST (SatEditor, flutterKnobFollowsTheCharacterWithoutTouchingTheParameter)
{
    OpenEditor e;
    set (e.processor, ParamID::flutter, 40.0f);
    auto& flutter = *e.control (ParamID::flutter).slider;

    const struct
    {
        float type;
        bool enabled;
    } cases[] = {{1.0f, false}, {0.0f, true}, {2.0f, false}, {3.0f, false}, {0.0f, true}};
    for (const auto& c : cases)
    {
        set (e.processor, ParamID::type, c.type);
        e.panel().refresh();
        EXPECT_EQ (flutter.isEnabled(), c.enabled) << c.type;
        EXPECT_FLOAT_EQ (get (e.processor, ParamID::flutter), 40.0f);
    }
}

TEST (SatEditor, outputMeterAndItsReadout)
{
    OpenEditor e;
    const struct
    {
        float db, meter;
        const char* text;
    } cases[] = {
        {-100.0f, 0.0f, "-inf dB"},
        {-60.0f, 0.0f, "-inf dB"},
        {-59.96f, 0.04f, "-60.0 dB"},
        {-6.0f, 54.0f, "-6.0 dB"},
        {0.0f, 60.0f, "0.0 dB"},
        {2.5f, 62.5f, "2.5 dB"},
    };
    for (const auto& c : cases)
    {
        e.processor.published.outputLevelDb.store (c.db);
        EXPECT_NEAR (e.panel().meterValue(), c.meter, 1.0e-4f) << c.db;
        EXPECT_EQ (e.panel().meterText(), c.text) << c.db;
    }
    EXPECT_FLOAT_EQ (e.panel().meterRange, 60.0f);
}

TEST (SatEditor, screenReadsTheParametersAndPublishedValues)
{
    OpenEditor e;
    set (e.processor, ParamID::type, 3.0f);
    set (e.processor, ParamID::drive, 18.0f);
    set (e.processor, ParamID::autogain, 0.0f);
    set (e.processor, ParamID::bypass, 1.0f);
    e.processor.published.driveLevel.store (1.25f);
    e.processor.published.autoGainDb.store (-3.5f);

    const auto v = e.sat().getScreen().readValues();
    EXPECT_EQ (v.type, 3.0f);
    EXPECT_EQ (v.driveDb, 18.0f);
    EXPECT_EQ (v.autogain, 0.0f);
    EXPECT_EQ (v.bypass, 1.0f);
    EXPECT_EQ (v.driveLevel, 1.25f);
    EXPECT_EQ (v.autoGainDb, -3.5f);
}

namespace
{
/** An editor as a host holds one: opened through createEditorIfNeeded(), and the processor told
    before it goes. */
struct HostedEditor
{
    explicit HostedEditor (SaturationProcessor& p)
        : processor (p)
        , editor (p.createEditorIfNeeded())
    {
    }
    ~HostedEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    SatEditor& sat()
    {
        return dynamic_cast<SatEditor&> (dynamic_cast<klev::ScaledEditor&> (*editor).getInner());
    }

    SaturationProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** A host's audio thread: noise through the processor, block after block, until destroyed. */
class AudioThread
{
public:
    explicit AudioThread (SaturationProcessor& processor)
        : thread ([this, &processor] { run (processor); })
    {
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocks() const { return done.load(); }

private:
    void run (SaturationProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            done.fetch_add (1);
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::thread thread; // last: starts once the flags exist
};

/** What the editor reads from the audio thread, and what it shows from it, within the ranges the
    engine can produce (input peaks up to 0.5, drive up to 36 dB, the auto gain within its limits). */
void expectSaneReadings (const SaturationProcessor& processor, SatEditor& sat)
{
    const auto& published = processor.published;
    const auto drive = published.driveLevel.load();
    EXPECT_TRUE (drive >= 0.0f && drive <= 0.5f * juce::Decibels::decibelsToGain (36.0f) * 1.001f) << drive;
    const auto output = published.outputLevelDb.load();
    EXPECT_TRUE (output >= PublishedLevels::floorDb && output <= 40.0f) << output;
    const auto autoGain = published.autoGainDb.load();
    EXPECT_TRUE (autoGain >= juce::Decibels::gainToDecibels (AutoGain::minGain) - 0.01f
                 && autoGain <= juce::Decibels::gainToDecibels (AutoGain::maxGain) + 0.01f)
        << autoGain;

    auto& panel = sat.getPanel();
    panel.refresh();
    EXPECT_TRUE (panel.meterLevel >= 0.0f && panel.meterLevel <= 100.0f) << panel.meterLevel;
    EXPECT_TRUE (panel.meterText().endsWith (" dB")) << panel.meterText();

    const auto shown = sat.getScreen().readValues();
    for (const auto v :
         {shown.type, shown.driveDb, shown.autogain, shown.bypass, shown.driveLevel, shown.autoGainDb})
    {
        EXPECT_TRUE (std::isfinite (v)) << v;
    }
}
} // namespace

TEST (SatEditor, opensAndClosesWhileAudioRuns)
{
    // The editor and the audio thread share only atomics: what the editor reads stays finite and in
    // range while blocks run under it, and each close leaves nothing behind on the processor (a
    // parameter listener left by an editor would be called on freed memory below).
    auto processor = std::make_unique<SaturationProcessor>();
    processor->prepareToPlay (48000.0, 256);
    {
        AudioThread audio (*processor);
        for (int round = 0; round < 12; ++round)
        {
            set (*processor, ParamID::type, (float) (round % 4));
            set (*processor, ParamID::drive, (float) (round * 3));
            set (*processor, ParamID::autogain, (float) (round % 2));
            {
                HostedEditor hosted (*processor);
                ASSERT_NE (hosted.editor, nullptr);
                EXPECT_EQ (processor->getActiveEditor(), hosted.editor.get());
                auto& sat = hosted.sat();

                // Ticks the editor until a few blocks have run while it was open.
                const auto opened = audio.blocks();
                do
                {
                    expectSaneReadings (*processor, sat);
                    std::this_thread::yield();
                } while (audio.blocks() < opened + 3);

                const auto image =
                    hosted.editor->createComponentSnapshot (hosted.editor->getLocalBounds(), true, 1.0f);
                EXPECT_EQ (image.getWidth(), hosted.editor->getWidth());
            }
            EXPECT_EQ (processor->getActiveEditor(), nullptr);
        }
    }

    // Every parameter still moves and tells its listeners with no editor open.
    for (auto* parameter : processor->getParameters())
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (1.0f - parameter->getValue());
        parameter->endChangeGesture();
    }
    processor.reset();
}

TEST (SatEditor, anIdleEditorAsksForNoRepaintAndASoundingOneKeepsItsRate)
{
    // What the 33 ms timers do each tick, as the processor publishes a block: still readings draw
    // nothing once the meter has fallen, a moving signal draws on every tick.
    OpenEditor e;
    auto& screen = e.sat().getScreen();
    auto& panel = e.panel();
    auto& published = e.processor.published;
    (void) e.wrapper().createComponentSnapshot (e.wrapper().getLocalBounds()); // the first paint

    const auto ticksDrawn = [&] (int ticks, const std::function<void (int)>& publish)
    {
        auto screenDrawn = 0, panelDrawn = 0;
        for (int t = 0; t < ticks; ++t)
        {
            publish (t);
            screenDrawn += screen.repaintIfChanged() ? 1 : 0;
            panelDrawn += panel.refresh() ? 1 : 0;
        }
        return std::pair (screenDrawn, panelDrawn);
    };

    const auto sounding = [&] (int t)
    {
        published.driveLevel.store (0.3f + 0.2f * (float) (t % 7));
        published.outputLevelDb.store (-12.0f + (float) (t % 5));
    };
    EXPECT_EQ (ticksDrawn (30, sounding), std::pair (30, 30)) << "a signal: every tick";

    const auto silent = [&] (int)
    {
        published.driveLevel.store (0.0f);
        published.outputLevelDb.store (PublishedLevels::floorDb);
    };
    ticksDrawn (90, silent); // the meter falls to its floor
    EXPECT_EQ (ticksDrawn (300, silent), std::pair (0, 0)) << "silence, nothing moving: 10 s of no repaint";

    // Below what a pixel shows, the display does not redraw; a moved knob does.
    published.driveLevel.store (1.0e-7f);
    EXPECT_FALSE (screen.repaintIfChanged());
    set (e.processor, ParamID::drive, 7.0f);
    EXPECT_TRUE (screen.repaintIfChanged());
    EXPECT_FALSE (screen.repaintIfChanged());
}
