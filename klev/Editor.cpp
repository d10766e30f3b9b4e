/*
 * Turns the spec list into widgets bound to parameters and places them on the panel. The
 * constructor runs build once: it walks the specs with a Cursor holding the next cell and a
 * GroupBookkeeping holding the open frame, stores each control's grid position, then sets the
 * panel size from the rows and columns used. That size change leads to resized, which adds the
 * left column and header to the stored positions, so the layout can be redone without rebuilding
 * any widget. Toggle buttons do not flip themselves: a click writes the parameter, and the
 * attachment's callback then updates the button's look.
 */
#include "klev/Editor.h"

#include <cstdlib>

#include <BinaryData.h>

namespace klev
{
namespace
{
const juce::Colour trackBackground{0xff3a3f4d};
const juce::Colour linkedOffColour{0xff3a4050};

bool isSection (const juce::String& spec)
{
    return spec.startsWith ("#");
}
bool isPowerToggle (const juce::String& spec)
{
    return spec.startsWith ("!");
}
bool isSpacer (const juce::String& spec)
{
    // Compared whole, so an ID that merely begins with an underscore is still read as a control.
    return spec == "_";
}
bool isResetButton (const juce::String& spec)
{
    return spec.startsWith ("*");
}

// Spacers, reset buttons and specs naming no parameter count too, since each takes a cell. Two
// cells give two columns, nine give four, and a list of headers alone gives one, so a row has at
// least one column.
int countColumns (const juce::StringArray& specs)
{
    int cells = 0;
    for (const auto& spec : specs)
        if (! isSection (spec) && ! isPowerToggle (spec))
            ++cells;
    return juce::jlimit (1, 4, cells);
}

/** The parts of a parameter control's spec. */
struct ControlSpec
{
    bool opensGroup = false, closesGroup = false;
    juce::juce_wchar flag = 0; // one of = ~ | ?, or 0
    juce::String paramID, linkedID;

    // Peels the text from the outside in: brackets, then one flag, then the link. "[~mode>mix]"
    // sets both group flags, then flag '~', paramID "mode" and linkedID "mix". A flag written
    // before "[" would leave the bracket inside the ID.
    explicit ControlSpec (const juce::String& spec)
    {
        auto text = spec;
        if (text.startsWith ("["))
        {
            opensGroup = true;
            text = text.substring (1);
        }
        if (spec.endsWith ("]"))
        {
            closesGroup = true;
            text = text.length() < 2 ? juce::String() : text.dropLastCharacters (1);
        }
        // On an empty string text[0] is the terminating 0, which matches no flag, so a spec of
        // brackets alone ends with an empty ID.
        if (const auto first = text[0]; first == '=' || first == '~' || first == '|' || first == '?')
        {
            flag = first;
            text = text.substring (1);
        }
        // Without ">" linkedID stays empty, which buildSlider takes to mean that there is no
        // second parameter.
        if (text.containsChar ('>'))
        {
            paramID = text.upToFirstOccurrenceOf (">", false, false);
            linkedID = text.fromFirstOccurrenceOf (">", false, false);
        }
        else
        {
            paramID = text;
        }
    }
};

void setTextIfChanged (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }
}

// Called through the base class because getValue is public there, while juce::AudioParameterChoice
// overrides it as private. The result runs from 0 to 1, so comparing with 0.5 tells the two states
// of a toggle apart.
float normalisedValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.getValue();
}
} // namespace

/** Where the next cell goes. */
struct Editor::Cursor
{
    int column = 0;
    int y = 0;
    // The height of the row being filled: a tall control raises it for the whole row, and
    // finishRow puts it back to the normal pitch.
    int rowAdvance = rowPitch;
    int columns = 1;

    // Wraps as soon as the last cell is taken, so column 0 means that the current row is still
    // empty. build relies on this to avoid counting a blank row after a full one.
    void advance()
    {
        if (++column >= columns)
            finishRow();
    }

    void finishRow()
    {
        y += rowAdvance;
        column = 0;
        rowAdvance = rowPitch;
    }
};

/** Which bracket group the next control joins. A "[" opens a group even when its own spec is
    skipped; the group then starts at the next control that exists. */
struct Editor::GroupBookkeeping
{
    bool open = false;
    // Stays set across skipped specs until a real control starts the frame. Because a group opens
    // with both flags set, groups has an entry before addControl extends its last one.
    bool startsAtNextControl = false;
};

// Attachments go first because they still refer to the widgets: they unregister from them on
// destruction, and the button callbacks hold raw pointers to the button and, for a linked control,
// the slider. Spelling it out keeps the order right even if the members are rearranged.
Editor::Control::~Control()
{
    comboAttachment.reset();
    sliderAttachment.reset();
    buttonAttachment.reset();
    button.reset();
    combo.reset();
    slider.reset();
}

// The two unnamed integers are ignored. The owner's lists are still empty while this runs, so the
// first layout covers just the controls, the power toggle and the main meter.
Editor::Editor (juce::AudioProcessor& processorToEdit,
                juce::AudioProcessorValueTreeState& parameterState,
                juce::StringArray specs,
                juce::String panelTitle,
                juce::String mainMeterLabel,
                std::function<float()> mainMeterValue,
                float mainMeterRange,
                std::function<juce::String()> mainMeterText,
                int,
                int)
    : juce::AudioProcessorEditor (processorToEdit)
    , state (parameterState)
    , title (std::move (panelTitle))
    , meterLabel (std::move (mainMeterLabel))
    , meterValue (std::move (mainMeterValue))
    , meterText (std::move (mainMeterText))
    , meterRange (mainMeterRange)
{
    setLookAndFeel (&look);
    logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
    build (specs);
    if (std::getenv ("KLEV_NEON") != nullptr) // present at all, even empty
        setNeonBackdrop (false);
    sendLookAndFeelChange(); // widgets made their sub-parts (text boxes) before they had a parent
    startTimer (timerPeriodMs);
}

Editor::~Editor()
{
    // The look is a member and is destroyed before the Component base, so it has to be detached
    // here while it still exists.
    stopTimer();
    setLookAndFeel (nullptr);
}

void Editor::build (const juce::StringArray& specs)
{
    columns = countColumns (specs);
    Cursor place;
    place.columns = columns;
    GroupBookkeeping group;

    for (const auto& spec : specs)
    {
        if (isSection (spec))
        {
            // A header begins on a fresh row. With four columns, a first header at y 0 puts its
            // cells at 30; five controls fill rows at 30 and 156, so the next header closes the
            // second row at 282, sits at 292 after the gap and puts its cells at 322.
            if (place.column > 0)
                place.finishRow();
            if (place.y > 0 || ! sections.empty())
                place.y += sectionGap;
            sections.push_back ({spec.substring (1), place.y});
            place.y += sectionBand;
        }
        else if (isPowerToggle (spec))
        {
            addPowerToggle (spec.substring (1));
        }
        else if (isSpacer (spec))
        {
            place.advance();
        }
        else if (isResetButton (spec))
        {
            addResetButton (spec, place);
        }
        else
        {
            addControl (spec, place, group);
        }
    }

    // A last row that is only partly filled has not been added yet; a full one was already added
    // by advance.
    if (place.column > 0)
        place.y += place.rowAdvance;

    const auto contentHeight = place.y;
    // One row of four controls without frames gives 126 + 56 = 182, which the minimum lifts to
    // 220, and a width of 4 * 104 + 260 = 676. extraWidth is the left column plus the main meter's
    // 70 pixels; extra meters are not included.
    const auto height = contentHeight + (groups.empty() ? 0 : groupAllowance) + extraHeight;
    setSize (cellPitch * columns + extraWidth, std::max (height, minimumHeight));
}

void Editor::addPowerToggle (const juce::String& paramID)
{
    auto* parameter = state.getParameter (paramID);
    jassert (parameter != nullptr); // "!" must name a parameter
    if (parameter == nullptr)
        return;

    // With a second "!" spec the old attachment must go before its button is replaced, as its
    // callback holds a raw pointer to that button.
    powerAttachment.reset();
    powerButton = std::make_unique<juce::TextButton> ("BYPASS");
    powerButton->getProperties().set (Look::flatProperty, true);
    powerButton->getProperties().set (Look::powerProperty, true);
    powerButton->setColour (juce::TextButton::buttonOnColourId, kBlue);
    powerButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (*powerButton);

    auto* button = powerButton.get();
    powerAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameter,
        [button] (float value) { button->setToggleState (value > 0.5f, juce::dontSendNotification); });
    // Creating the attachment does not call the callback, so the button needs this to show the
    // parameter's present state.
    powerAttachment->sendInitialUpdate();

    auto* attachment = powerAttachment.get();
    // The test reads the normalised value while the attachment takes a real one. The two agree for
    // a parameter ranging from 0 to 1, such as a bool or a two-way choice.
    button->onClick = [parameter, attachment]
    { attachment->setValueAsCompleteGesture (normalisedValue (*parameter) > 0.5f ? 0.0f : 1.0f); };
}

void Editor::addResetButton (const juce::String& spec, Cursor& place)
{
    auto* control = controls.add (std::make_unique<Control>());
    // The position must be stored before the cursor moves on, since advance may already jump to
    // the next row.
    control->x = place.column * cellPitch;
    control->y = place.y;
    place.advance();

    const auto body = spec.substring (1);
    control->button = std::make_unique<juce::TextButton> (body.upToFirstOccurrenceOf (":", false, false));
    addAndMakeVisible (*control->button);

    // Without a colon the button gets no action here, and its owner can set onClick.
    if (! body.containsChar (':'))
        return;

    const auto ids = juce::StringArray::fromTokens (body.fromFirstOccurrenceOf (":", false, false), ",", "");
    control->button->onClick = [this, ids]
    {
        for (const auto& id : ids)
        {
            // Looked up at each click; an unknown ID is skipped and the others are still reset.
            // Trimming allows "a, b" with a space.
            if (auto* parameter = state.getParameter (id.trim()))
            {
                // The gesture lets the host record the reset as one complete edit per parameter.
                // Both the default and the value set are normalised, so no conversion is needed.
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
                parameter->endChangeGesture();
            }
        }
    };
}

void Editor::addControl (const juce::String& text, Cursor& place, GroupBookkeeping& group)
{
    const ControlSpec spec (text);
    auto* parameter = state.getParameter (spec.paramID);

    if (spec.opensGroup)
        group = {true, true};

    // An ID that names no parameter leaves its cell empty rather than taking the panel down; its
    // brackets still count, or a lost "]" would frame every control after it.
    jassert (parameter != nullptr);
    if (parameter == nullptr)
    {
        place.advance();
        if (spec.closesGroup)
            group = {};
        return;
    }

    // Taken before the add, so it is the new control's own index; groups stores such indices as
    // first and last.
    const auto index = controls.size();
    auto* control = controls.add (std::make_unique<Control>());
    control->x = place.column * cellPitch;
    control->y = place.y;
    control->paramID = spec.paramID;

    if (group.open)
    {
        // For "[a", "b", "c]" at indices 0 to 2 the pair starts as (0, 0) and grows to (0, 1) and
        // (0, 2). The closing bracket is handled after this block so that its own control still
        // joins the frame.
        if (group.startsAtNextControl)
            groups.emplace_back (index, index);
        group.startsAtNextControl = false;
        control->grouped = true;
        groups.back().second = index;
    }
    if (spec.closesGroup)
        group = {};

    const auto tall = spec.flag == '|';
    // Must come before advance: a tall control in the last column ends the row at once, and the
    // row has to move down by 210 instead of 126.
    if (tall)
    {
        control->height = tallCellHeight;
        place.rowAdvance = tallRowPitch;
    }
    place.advance();

    control->label.setText (parameter->getName (64), juce::dontSendNotification);
    control->label.setJustificationType (juce::Justification::centred);
    control->label.setFont (juce::FontOptions (13.0f));
    addAndMakeVisible (control->label);

    // Any parameter that is not a choice, a bool included, becomes a slider. A link is passed on
    // to sliders alone, so it has no effect on a choice.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        buildChoiceWidget (*control, *choice, spec.flag == '=', spec.flag == '~');
    else
        buildSlider (*control, tall, spec.linkedID);

    // Has no effect on a choice. A dormant knob ignores the mouse but keeps its attachment, so it
    // still follows its parameter.
    if (spec.flag == '?' && control->slider != nullptr)
    {
        control->dormant = true;
        control->slider->setAlpha (0.38f);
        control->label.setAlpha (0.55f);
        control->slider->setInterceptsMouseClicks (false, false);
    }
}

void Editor::buildChoiceWidget (Control& control,
                                juce::AudioParameterChoice& choice,
                                bool comboFlag,
                                bool invertFlag)
{
    const auto numChoices = choice.choices.size();

    // Two choices give a button unless "=" asks for a combo box, three give a button only with
    // "~", and any other number gives a combo box.
    if (comboFlag || ! (numChoices == 2 || (numChoices == 3 && invertFlag)))
    {
        control.combo = std::make_unique<juce::ComboBox>();
        // Item IDs start at 1 because juce::ComboBox keeps 0 for no selection. The items must be
        // in place before the attachment is made, as it selects the current one straight away.
        control.combo->addItemList (choice.getAllValueStrings(), 1);
        addAndMakeVisible (*control.combo);
        control.comboAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state,
                                                                                      control.paramID,
                                                                                      *control.combo);
        return;
    }

    control.button = std::make_unique<juce::TextButton>();
    addAndMakeVisible (*control.button);
    auto* button = control.button.get();
    const auto choices = choice.choices;

    if (numChoices == 2)
    {
        control.buttonAttachment = std::make_unique<juce::ParameterAttachment> (
            choice,
            [button, choices, invertFlag] (float value)
            {
                const auto index = value > 0.5f ? 1 : 0;
                setTextIfChanged (*button, choices[index]);
                // Normally the second choice lights the button; with "~" the first one does. The
                // text names the current choice either way.
                button->setToggleState ((index == 1) != invertFlag, juce::dontSendNotification);
            });
        auto* attachment = control.buttonAttachment.get();
        button->onClick = [&choice, attachment]
        { attachment->setValueAsCompleteGesture (normalisedValue (choice) > 0.5f ? 0.0f : 1.0f); };
    }
    else
    {
        const auto offMode = choices.contains ("Off");
        control.buttonAttachment = std::make_unique<juce::ParameterAttachment> (
            choice,
            [button, choices, offMode] (float value)
            {
                // The callback receives the real value, here the choice index; clamping keeps it
                // within the three choices.
                const auto index = juce::jlimit (0, 2, juce::roundToInt (value));
                button->setColour (juce::TextButton::buttonOnColourId,
                                   index == 2 && offMode ? kOrange : kCyan);
                setTextIfChanged (*button, choices[index]);
                // Without an "Off" choice the button is lit in all three states.
                button->setToggleState (button->getButtonText() != "Off", juce::dontSendNotification);
                button->repaint();
            });
        auto* attachment = control.buttonAttachment.get();
        button->onClick = [&choice, attachment, offMode]
        {
            // With an "Off" choice clicks step 0, 2, 1 and back to 0; otherwise they step 0, 1, 2
            // and back to 0. At a normalised 0.5 the index is 1, so the next value is 0 in the
            // first case and 2 in the second.
            static constexpr int nextOff[] = {2, 0, 1};
            static constexpr int nextSeq[] = {1, 2, 0};
            const auto current =
                juce::jlimit (0, 2, juce::roundToInt (choice.convertFrom0to1 (normalisedValue (choice))));
            attachment->setValueAsCompleteGesture ((float) (offMode ? nextOff[current] : nextSeq[current]));
        };
    }
    control.buttonAttachment->sendInitialUpdate();
}

void Editor::buildSlider (Control& control, bool tall, const juce::String& linkedID)
{
    control.slider = std::make_unique<juce::Slider> (tall ? juce::Slider::LinearVertical
                                                          : juce::Slider::RotaryHorizontalVerticalDrag,
                                                     juce::Slider::NoTextBox);
    auto* slider = control.slider.get();
    // A linked control gets no text box, because the button below the knob shows the value
    // instead.
    if (linkedID.isEmpty())
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 76, 18);
    if (tall)
    {
        slider->setColour (juce::Slider::trackColourId, kCyan);
        slider->setColour (juce::Slider::backgroundColourId, trackBackground);
        slider->setColour (juce::Slider::thumbColourId, kCream);
    }
    addAndMakeVisible (*slider);
    // Gives the slider the parameter's range, text conversion and current value, so it must exist
    // before refresh below reads the slider's text.
    control.sliderAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state,
                                                                                control.paramID,
                                                                                *slider);

    if (linkedID.isEmpty())
        return;

    auto* linked = state.getParameter (linkedID);
    jassert (linked != nullptr); // ">" must name a parameter
    // Falls back to an ordinary knob with its text box, so the value stays readable.
    if (linked == nullptr)
    {
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 76, 18);
        return;
    }

    control.linkedParam = linked;
    control.hasLinkedButton = true;
    control.button = std::make_unique<juce::TextButton>();
    control.button->setColour (juce::TextButton::buttonOnColourId, kBlue);
    control.button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (*control.button);

    juce::String onText = "BYPASS";
    // A linked choice of "Manual" and "Auto" shows "AUTO" when on; a linked bool keeps "BYPASS".
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (linked);
        choice != nullptr && choice->choices.size() > 1)
        onText = choice->choices[1].toUpperCase();
    if (onText == "OFF")
    {
        control.button->setColour (juce::TextButton::buttonOnColourId, linkedOffColour);
        control.button->setColour (juce::TextButton::textColourOnId, kCream.withAlpha ((juce::uint8) 0xcc));
    }

    auto* button = control.button.get();
    // While the linked parameter is on, the knob is dimmed and locked and the button shows onText;
    // while it is off, the button shows the knob's value.
    auto refresh = [button, slider, linked, onText]
    {
        const auto on = normalisedValue (*linked) > 0.5f;
        slider->setInterceptsMouseClicks (! on, ! on);
        slider->setAlpha (on ? 0.35f : 1.0f);
        setTextIfChanged (*button, on ? onText : slider->getTextFromValue (slider->getValue()));
        button->setToggleState (on, juce::dontSendNotification);
    };
    // Both sources need it: turning the knob changes the shown value, and the linked parameter
    // changes the state. The attachment's value is ignored because refresh reads the parameter
    // itself.
    slider->onValueChange = refresh;
    control.buttonAttachment =
        std::make_unique<juce::ParameterAttachment> (*linked, [refresh] (float) { refresh(); });
    refresh();

    auto* attachment = control.buttonAttachment.get();
    button->onClick = [linked, attachment]
    { attachment->setValueAsCompleteGesture (normalisedValue (*linked) > 0.5f ? 0.0f : 1.0f); };
}

void Editor::relayout()
{
    // Called directly because setting an unchanged size would not trigger a layout.
    resized();
    repaint();
}

void Editor::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto leftW = std::min (W, leftColumn);
    const auto headerH = std::min (H, headerBand);
    auto w = W - leftW;
    const auto h = H - headerH;

    gridArea = {leftColumn, headerBand, cellPitch * columns, H - extraHeight};

    if (headerComponent != nullptr)
        headerComponent->setBounds (cellPitch * columns - 2, 11, 88, 24);

    // Columns are cut from the right edge in reverse, so the last meter ends up rightmost. At
    // width 676 its column starts at 600 and its 22-pixel bar at 627; the meter before it starts
    // at 524. w keeps what is left for the main meter.
    for (auto it = meters.rbegin(); it != meters.rend(); ++it)
    {
        const auto m = std::min (w, 76);
        it->bar = {leftW + w - m + 27, headerH + 18, std::max (m - 54, 0), std::max (h, 44) - 44};
        w -= m;
    }

    if (meterHidden)
    {
        meterArea = {};
    }
    else
    {
        const auto m = std::min (w, 70);
        // Takes the next 70 pixels to the left of the extra meters. The max calls keep the bar's
        // size from going negative on a small panel.
        meterArea = {leftW + w - m + 24, headerH + 18, std::max (m - 48, 0), std::max (h, 44) - 44};
    }

    if (powerButton != nullptr)
        powerButton->setBounds (cellPitch * columns + 84, 11, 98, 24);

    for (auto* control : controls)
    {
        const auto cx = leftW + control->x;
        const auto top = headerH + control->y;
        const auto ch = control->height;
        const auto lh = std::min (ch, labelHeight);
        control->label.setBounds (cx, top, cellPitch, lh);
        const auto bodyTop = top + lh;
        auto bodyH = ch - lh;

        // In a normal cell the body is 122 - 18 = 104 high: the knob gets 84 and the button the 20
        // below it. The continue skips the general button placement, which would centre the button
        // over the knob.
        if (control->hasLinkedButton)
        {
            const auto b = std::min (bodyH, 20);
            bodyH -= b;
            control->button->setBounds (cx + 14, bodyTop + bodyH - (20 - b) / 2, 76, 20);
            control->slider->setBounds (cx, bodyTop, cellPitch, bodyH);
            continue;
        }

        if (control->slider != nullptr)
            control->slider->setBounds (cx, bodyTop, cellPitch, bodyH);

        if (control->button != nullptr)
        {
            // Both widths are centred in the 104-pixel cell; grouped buttons are narrower by 4
            // pixels on each side.
            const auto by = bodyTop + (bodyH - 28) / 2;
            if (control->grouped)
                control->button->setBounds (cx + 10, by, 84, 28);
            else
                control->button->setBounds (cx + 6, by, 92, 28);
            // Moves the label down to the button: in a 104-pixel body it spans 16 to 34, and the
            // button begins at 38.
            if (control->slider == nullptr)
                control->label.setBounds (cx, bodyTop + (bodyH - 18) / 2 - 27, cellPitch, 18);
        }

        if (control->combo != nullptr)
        {
            juce::Rectangle<int> combo (cx + 6, bodyTop + (bodyH - 26) / 2, 92, 26);
            // Extra width grows to the left and the right edge stays put: 20 more turns x from cx
            // + 6 into cx - 14 and the width from 92 into 112. The label below is centred on the
            // widened box.
            for (const auto& [id, extra] : comboExtraWidth)
                if (id == control->paramID)
                    combo =
                        combo.withX (combo.getX() - extra).withWidth (std::max (0, combo.getWidth() + extra));
            control->combo->setBounds (combo);
            control->label.setBounds (combo.getX() + combo.getWidth() / 2 - 52,
                                      bodyTop + bodyH / 2 - 36,
                                      cellPitch,
                                      18);
        }
    }
}

void Editor::Ring::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (2.0f);
    const auto radius = std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    juce::Path arc;
    // Angles run clockwise from the top, so the full sweep goes from -2.35 to 2.35 radians and a
    // level of 0.5 ends exactly at the top.
    const auto start = -2.35f, end = start + 4.7f * juce::jlimit (0.0f, 1.0f, level);
    arc.addCentredArc (bounds.getCentreX(), bounds.getCentreY(), radius, radius, 0.0f, start, end, true);
    g.setColour (kOrange.withAlpha (0.7f));
    g.strokePath (arc, juce::PathStrokeType (2.0f));
}
} // namespace klev
