#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "klev/Look.h"

namespace klev
{
/** A data-driven plug-in editor: a list of short text specifications becomes a panel of knobs,
    faders, toggles and combo boxes bound to a parameter tree, with a header (title, logo, latency,
    power toggle), a main meter, and owner-filled lists (extra meters, enable rules, live texts,
    button statuses) refreshed by a 33 ms timer. Message thread only.

    Specifications, one per element, in panel order:
        "#Title"      section header          "!id"        header power toggle
        "_"           empty cell              "*Text:a,b"  button resetting a and b to defaults
        "[=~|?id>linkedId]"  a control: optional "[" opens a frame around the following controls,
                      one flag ("=" combo box, "~" inverted toggle or three-state button,
                      "|" tall cell / fader, "?" dormant knob), ">" a toggle for a second
                      parameter under the knob, "]" closes the frame.
    A spec naming no parameter leaves its cell empty (and asserts in debug builds); its brackets
    still open or close a frame.

    Owners may fill the lists and flags below after construction. Lists read by the refresh or the
    paint take effect at the next tick; those that change the layout (meters, meterHidden,
    comboExtraWidth, headerComponent) take effect at relayout(). */
class Editor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** One grid cell. */
    struct Control
    {
        ~Control();

        int x = 0, y = 0, height = 122;
        juce::String paramID;
        bool dormant = false;
        bool grouped = false;
        juce::RangedAudioParameter* linkedParam = nullptr;
        juce::Label label;
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::ComboBox> combo;
        std::unique_ptr<juce::TextButton> button;
        std::unique_ptr<juce::ParameterAttachment> buttonAttachment;
        bool hasLinkedButton = false;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachment;
    };

    struct Section
    {
        juce::String title;
        int y = 0;
    };

    /** An extra vertical meter in its own 76 px column at the right. With a setter it can be
        dragged: a press near the bar sets lo..hi from the height, inside gesture (true) / (false). */
    struct Meter
    {
        juce::String name;
        std::function<float()> value;
        float lo = -60.0f, hi = 0.0f;
        std::function<juce::String()> text;
        std::function<float()> marker;
        std::function<void (float)> setter;
        std::function<void (bool)> gesture;
        bool bipolar = false;
        std::function<std::pair<float, float>()> band;
        juce::String bandTag;
        std::function<bool()> alert;
        float tickStep = 0.0f;
        bool hangsFromTop = false;
        juce::Rectangle<int> bar;
    };

    struct EnableWhen
    {
        juce::String paramID;
        std::function<bool()> enabled;
        int lastState = -1;
    };

    /** Knob overlays, drawn over every visible knob showing paramID and moved once per paint:
        a meter ring outside the track (value / range, 0..1), a level arc on the track from the top
        of the scale down (0..1), and a threshold on the outer ring (in the knob's own units). */
    struct KnobMeter
    {
        juce::String paramID;
        std::function<float()> value;
        float range = 1.0f;
        float level = 0.0f;
    };

    struct KnobLevel
    {
        juce::String paramID;
        std::function<float()> value;
        float level = 0.0f;
    };

    struct KnobThreshold
    {
        juce::String paramID;
        std::function<float()> value;
        float shown = 0.0f;
    };

    /** A live button text; a leading "!" marks an alert, shown as an orange blink. */
    struct ButtonStatus
    {
        juce::String paramID;
        std::function<juce::String()> text;
        bool lastAlert = false;
        bool lastPhase = false;
        bool saved = false;
        juce::Colour savedButtonColour, savedTextOffColour;
    };

    /** A ring drawn around a knob; it paints itself from its displayed level. */
    class Ring : public juce::Component
    {
    public:
        std::function<float()> source;
        float range = 1.0f;
        float level = 0.0f;
        void paint (juce::Graphics& g) override;
    };

    struct RingRef
    {
        std::unique_ptr<Ring> ring;
        Control* control = nullptr;
    };

    /** A small button beside a control's label, with whatever keeps it bound (an attachment). */
    struct MiniRef
    {
        std::unique_ptr<juce::TextButton> button;
        std::unique_ptr<juce::ParameterAttachment> keepAlive;
        Control* control = nullptr;
    };

    Editor (juce::AudioProcessor& processor,
            juce::AudioProcessorValueTreeState& state,
            juce::StringArray specs,
            juce::String title,
            juce::String meterLabel,
            std::function<float()> meterValue,
            float meterRange,
            std::function<juce::String()> meterText = {},
            int unusedA = 0,
            int unusedB = 0);
    ~Editor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Lays the panel out again at its current size and repaints it: call it after changing the
        extra meters, meterHidden, comboExtraWidth or headerComponent. */
    void relayout();

    /** Paints a neon backdrop behind the widgets, rendered once per panel size at twice the
        resolution. vivid: an opaque background with stronger glows instead of translucent glows
        over the panel's own fill. The constructor installs the plain one when KLEV_NEON is set. */
    void setNeonBackdrop (bool vivid);

    /** The header's latency readout: "ZERO LATENCY", or "LATENCY 2.9 ms" (one decimal below 10 ms). */
    static juce::String latencyText (int latencySamples, double sampleRate);

    /** Starts or stops the 33 ms refresh: an editor that cannot be seen need not look at anything. */
    void setLive (bool live);

    /** Runs one refresh tick now (the timer does this every 33 ms while the panel is showing).
        Returns whether it asked for a repaint: never once the readings and the meters are still. */
    bool refresh() { return tick(); }

    /** Geometry, in pixels. */
    static constexpr int leftColumn = 190, headerBand = 48, cellPitch = 104, cellHeight = 122,
                         tallCellHeight = 206, rowPitch = 126, tallRowPitch = 210, labelHeight = 18,
                         sectionGap = 10, sectionBand = 30, extraWidth = 260, extraHeight = 56,
                         groupAllowance = 7, minimumHeight = 220, timerPeriodMs = 33;

    std::function<void (juce::Graphics&, juce::Rectangle<int>)> backdrop;
    juce::Image backdropCache;
    Look look;
    juce::AudioProcessorValueTreeState& state;
    juce::OwnedArray<Control> controls;
    std::vector<RingRef> rings;
    std::vector<MiniRef> minis;
    std::unique_ptr<juce::TextButton> powerButton;
    std::unique_ptr<juce::Component> headerComponent;
    std::unique_ptr<juce::ParameterAttachment> powerAttachment;
    bool customMode = false;
    juce::Rectangle<int> gridArea;
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> customPaint;
    /** In custom mode: called with phase 0 on a press (return true to take it, then 1 for each drag
        and 2 on the release). A press it declines goes to the knobs and meters as usual. */
    std::function<bool (const juce::MouseEvent&, int)> customMouse;
    bool customDragActive = false;
    juce::Image logo;
    int logoOffsetY = 0;
    int shownLatency = -1;
    juce::String title;
    juce::String meterLabel;
    std::function<float()> meterValue;
    std::function<juce::String()> meterText;
    float meterRange = 1.0f;
    float meterLevel = 0.0f;
    juce::String shownMeterText;
    std::vector<float> shownReadings; // the overlays' readings at the last change
    int overlayTicksLeft = 0;
    juce::Rectangle<int> meterArea;
    bool meterHidden = false;
    std::vector<Meter> meters;
    std::vector<KnobMeter> knobMeters;
    std::vector<EnableWhen> enableRules;
    std::vector<std::pair<juce::String, std::function<juce::String()>>> labelTexts;
    std::vector<KnobLevel> knobLevels;
    std::vector<KnobThreshold> knobThresholds;
    std::vector<ButtonStatus> buttonStatuses;
    std::function<float()> meterScale;
    bool meterFromBottom = false;
    std::vector<std::pair<juce::String, int>> comboExtraWidth;
    float meterTickStep = 0.0f;
    std::function<float()> meterMarker;
    /** The extra meter the current press grabbed, by its index in meters at the press; -1 when none. */
    int dragMeter = -1;
    int columns = 1;
    std::vector<Section> sections;
    std::vector<std::pair<int, int>> groups;

    /** The clock the alert blink follows, in milliseconds; replaceable for tests. */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

private:
    /** One refresh: see EditorUpdate.cpp. */
    bool tick();
    std::vector<float> overlayReadings() const;
    struct Cursor;
    struct GroupBookkeeping;

    /** Calls fn for every control showing the parameter paramID, in panel order. */
    template <typename Fn>
    void forEachControlWith (const juce::String& paramID, Fn&& fn)
    {
        for (auto* control : controls)
            if (control->paramID == paramID)
                fn (*control);
    }

    void build (const juce::StringArray& specs);
    void addControl (const juce::String& spec, Cursor& place, GroupBookkeeping& group);
    void addResetButton (const juce::String& spec, Cursor& place);
    void addPowerToggle (const juce::String& paramID);
    void buildChoiceWidget (Control& control,
                            juce::AudioParameterChoice& choice,
                            bool comboFlag,
                            bool invertFlag);
    void buildSlider (Control& control, bool tall, const juce::String& linkedID);
    void paintMainMeter (juce::Graphics& g);
    void paintExtraMeter (juce::Graphics& g, const Meter& meter);
    void paintGroupFrame (juce::Graphics& g, int first, int last);
    void updateButtonStatus (ButtonStatus& status, juce::TextButton& button);
    bool isDraggable (int meterIndex) const;
    int draggableMeterAt (juce::Point<int> position) const;
    void releaseMeter();

    juce::Image backdropOneToOne; // backdropCache reduced to the panel's size
    // The grabbed meter as it was at the press: the owner may change meters before the release, and
    // the drag and the gesture's end must still reach the parameter whose gesture was opened.
    std::optional<Meter> grabbedMeter;
    bool pressWakesOrReleasesKnob (juce::Point<int> position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace klev
