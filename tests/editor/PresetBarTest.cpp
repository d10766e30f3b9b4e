// The preset bar in the plug-in's editor, driven through its buttons, menu and keys as a user
// would: presets, the modified marker, A/B, undo and redo, and the user's preset files. Each test
// gets a home folder of its own, so user presets land in its ~/.vst3/presets.
#include <cstdlib>

#include <gtest/gtest.h>

#include "editor/SatEditor.h"
#include "klev/ScaledEditor.h"
#include "klev/StripLook.h"
#include "presets/PresetLibrary.h"
#include "presets/UserPresets.h"
#include "presets/Vst3PresetFile.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
/** Sets an environment variable for one test, and puts back what was there. */
class ScopedEnvironment
{
public:
    // The name is kept as a pointer and read again in the destructor, so it must outlive the
    // object; the fixture passes string literals. An empty value means the variable is to be
    // absent during the test.
    ScopedEnvironment (const char* nameToSet, const juce::String& value)
        : name (nameToSet)
    {
        // The old value is copied before the variable is changed, since the pointer from getenv
        // may no longer be good after setenv or unsetenv.
        if (const auto* old = std::getenv (name))
            previous = old;
        // Setting an empty string would leave the variable present but empty, which getenv tells
        // apart from unset, so it is removed instead.
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    // Empty when the variable was not set at all, so the destructor removes it then; a variable
    // that was set to an empty string is put back as one.
    std::optional<std::string> previous;
};

class PresetBarTest : public ::testing::Test
{
protected:
    struct Instance
    {
        SaturationProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor{processor.createEditor()};
        std::vector<juce::String> messages;

        Instance()
        {
            // Messages are collected in a list instead of being shown, so a test can count and
            // read them and none waits for a user.
            bar().showMessage = [this] (const juce::String& message) { messages.push_back (message); };
        }
        // The cast is to a reference, so an editor of another type throws std::bad_cast here
        // rather than giving a null pointer.
        klev::ScaledEditor& wrapper() { return dynamic_cast<klev::ScaledEditor&> (*editor); }
        klev::PresetBar& bar() { return *wrapper().getPresetBar(); }
        juce::String shownName() { return bar().nameButton.getButtonText(); }

        /** The menu's enabled item with this text, chosen as a click on it would. */
        void choose (const juce::String& text)
        {
            auto menu = bar().createMenu();
            for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
                if (item.getItem().text == text && item.getItem().isEnabled && item.getItem().itemID != 0)
                    return bar().handleMenuResult (item.getItem().itemID);
            FAIL() << "no enabled menu item " << text;
        }
        juce::StringArray menuTexts()
        {
            juce::StringArray texts;
            auto menu = bar().createMenu();
            for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
                texts.add (item.getItem().text);
            return texts;
        }
        /** The next name asked for is answered with this one; a refusal is kept as the dialog
            would show it. */
        void answerWith (const juce::String& name)
        {
            bar().askForName =
                [this, name] (const juce::String&, const juce::String&, klev::NameDialog::TryName tryName)
            {
                if (const auto reason = tryName (name); reason.isNotEmpty())
                    messages.push_back (reason);
            };
        }
        /** A knob's drag as the editor makes it: a gesture around several moves, polled meanwhile. */
        void drag (const char* id, std::initializer_list<float> plainValues)
        {
            auto& parameter = param (processor, id);
            parameter.beginChangeGesture();
            for (auto value : plainValues)
            {
                parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
                bar().refresh();
            }
            parameter.endChangeGesture();
            settle();
        }
        /** Two polls with nothing moving: what the bar's timer sees once a change has settled. */
        void settle()
        {
            bar().refresh();
            bar().refresh();
        }
    };

    juce::File presetFolder() const { return home.getChildFile (".vst3/presets/Tarnwick/Klev Saturation"); }

    // createTempFile only picks an unused name; the folder itself comes from the next member.
    juce::File home{juce::File::createTempFile ("klev-home")};
    // A member so that the folder is created during construction, between the choice of its name
    // and the variables that use it.
    bool made = home.createDirectory().wasOk();
    ScopedEnvironment homeVariable{"HOME", home.getFullPathName()};
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName()};
    // An empty value unsets the variable, so one set in the developer's own shell has no effect on
    // these tests.
    ScopedEnvironment noOtherFolder{"KLEV_USER_PRESETS", {}};

    void TearDown() override { home.deleteRecursively(); }
};

/** A click on the button, delivered as the message loop delivers a user's. */
void click (juce::Button& button)
{
    // A disabled button fails the check instead of quietly ignoring the click. The ASSERT leaves
    // this helper only, not the calling test.
    ASSERT_TRUE (button.isEnabled()) << button.getButtonText();
    button.triggerClick();
    // triggerClick() just posts a message, so the loop has to run briefly before the button's
    // handler is called; without it the next check would still see the old state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// A snapshot keyed by parameter ID. Comparing two of them is exact, with no float tolerance, so a
// restored setting must match to the last bit.
std::map<juce::String, float> plainValues (SaturationProcessor& p)
{
    std::map<juce::String, float> values;
    for (const auto* id : ParamID::hostOrder)
        values[id] = get (p, id);
    return values;
}
} // namespace

TEST_F (PresetBarTest, choosingAFactoryPresetSetsItsValuesAndAMoveMarksItModified)
{
    Instance i;
    EXPECT_EQ (i.shownName(), "No preset");
    const auto& preset = FactoryPresets::all().at (3);
    i.choose (preset.name);
    EXPECT_EQ (i.shownName(), preset.name);
    // A preset's values are in the same order as ParamID::hostOrder, so one index serves both.
    for (size_t k = 0; k < ParamID::hostOrder.size(); ++k)
        EXPECT_FLOAT_EQ (get (i.processor, ParamID::hostOrder[k]), preset.values[k]) << ParamID::hostOrder[k];

    // The marker follows a comparison of values rather than whether anything was touched: 3 above
    // the preset's drive shows the star, and going back to the preset's own value clears it. Each
    // refresh() stands in for a tick of the bar's timer.
    set (i.processor, ParamID::drive, preset.valueOf (ParamID::drive) + 3.0f); // the host moves it, say
    i.bar().refresh();
    EXPECT_EQ (i.shownName(), preset.name + " *");
    set (i.processor, ParamID::drive, preset.valueOf (ParamID::drive));
    i.bar().refresh();
    EXPECT_EQ (i.shownName(), preset.name);

    // The factory presets sit in submenus by category; the arrows step through them in order, round.
    EXPECT_TRUE (i.menuTexts().contains (preset.category));
    // From index 3, next goes to 4 and two steps back go to 2. From the first preset, back wraps
    // to the last factory preset, as this test's home holds no user presets.
    click (i.bar().nextButton);
    EXPECT_EQ (i.shownName(), FactoryPresets::all().at (4).name);
    click (i.bar().previousButton);
    click (i.bar().previousButton);
    EXPECT_EQ (i.shownName(), FactoryPresets::all().at (2).name);
    i.choose (FactoryPresets::all().front().name);
    click (i.bar().previousButton);
    EXPECT_EQ (i.shownName(), FactoryPresets::all().back().name);

    i.choose ("Initialise");
    EXPECT_EQ (i.shownName(), "No preset");
    // This goes through every parameter of the processor, not just those in hostOrder, and
    // compares normalised values.
    for (auto* parameter : i.processor.getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (20);
}

TEST_F (PresetBarTest, everyFactoryPresetGivesTheValuesItsVst3PresetFileRestores)
{
    // The bar's values against a restore of the state the preset's VST3 file holds (made the way
    // the build makes the files), for every preset.
    PresetLibrary library;
    for (const auto& preset : FactoryPresets::all())
    {
        SaturationProcessor fromFile;
        FactoryPresets::apply (preset, fromFile.parameters);
        juce::MemoryBlock state;
        fromFile.getStateInformation (state);
        juce::String error;
        const auto inFile = Vst3PresetFile::read (Vst3PresetFile::write (state), error);
        // An ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE (inFile.has_value()) << error;
        SaturationProcessor restored;
        restored.setStateInformation (inFile->getData(), (int) inFile->getSize());

        Instance i;
        i.choose (preset.name);
        EXPECT_EQ (klev::captureValues (i.processor), klev::captureValues (restored)) << preset.name;
    }
}

TEST_F (PresetBarTest, abSwitchesBetweenTwoSettingsAndCopiesOneToTheOther)
{
    Instance i;
    i.choose (FactoryPresets::all().at (0).name);
    const auto a = plainValues (i.processor);
    EXPECT_EQ (i.bar().slotButton.getButtonText(), "A");

    click (i.bar().slotButton); // B starts as a copy of A
    EXPECT_EQ (i.bar().slotButton.getButtonText(), "B");
    EXPECT_EQ (plainValues (i.processor), a);
    i.choose (FactoryPresets::all().at (5).name);
    const auto b = plainValues (i.processor);
    // If both presets had equal values, the switching checks below would pass without proving
    // anything.
    ASSERT_NE (a, b);

    // Each slot keeps its preset name along with its values, so both come back on a switch.
    click (i.bar().slotButton);
    EXPECT_EQ (plainValues (i.processor), a);
    EXPECT_EQ (i.shownName(), FactoryPresets::all().at (0).name);
    click (i.bar().slotButton);
    EXPECT_EQ (plainValues (i.processor), b);
    EXPECT_EQ (i.shownName(), FactoryPresets::all().at (5).name);

    // B is active, so the button copies B over A. The switch to A then shows B's values, and the
    // shortcut below goes from A to B again.
    EXPECT_EQ (i.bar().copyButton.getButtonText(), "B>A");
    click (i.bar().copyButton);
    click (i.bar().slotButton);
    EXPECT_EQ (plainValues (i.processor), b) << "A now holds B's settings";

    // Ctrl+B switches too.
    EXPECT_TRUE (i.wrapper().keyPressed (juce::KeyPress ('b', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (i.bar().slotButton.getButtonText(), "B");
}

TEST_F (PresetBarTest, undoAndRedoStepThroughADragAsOneChange)
{
    Instance i;
    const auto before = get (i.processor, ParamID::drive);
    EXPECT_FALSE (i.bar().undoButton.isEnabled());

    // The repeated 14 gives a poll that sees no movement while the gesture is still open.
    i.drag (ParamID::drive, {10.0f, 14.0f, 14.0f, 20.0f}); // stands still mid-drag: still one step
    i.drag (ParamID::mix, {70.0f, 60.0f});
    set (i.processor, ParamID::tone, 30.0f); // a host's change, without a gesture
    // With no gesture to mark its end, the host's change becomes a step of its own once the polls
    // find it at rest.
    i.settle();

    // There are three steps to undo: drive to 20, mix to 60, tone to 30. They come off last first:
    // tone returns to 0, then mix to 100, then drive to its starting value.
    click (i.bar().undoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::tone), 0.0f);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::mix), 60.0f);
    click (i.bar().undoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::mix), 100.0f);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::drive), 20.0f);
    EXPECT_TRUE (i.wrapper().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::drive), before);
    // Polling after an undo must not record the restored values as a new change, or undo would be
    // enabled again.
    i.settle();
    EXPECT_FALSE (i.bar().undoButton.isEnabled());

    click (i.bar().redoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::drive), 20.0f);
    EXPECT_TRUE (i.wrapper().keyPressed (
        juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::mix), 60.0f);

    // A new change after undoing drops what could be redone.
    click (i.bar().undoButton);
    i.drag (ParamID::out, {-3.0f});
    EXPECT_FALSE (i.bar().redoButton.isEnabled());
    click (i.bar().undoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::out), 0.0f);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::drive), 20.0f);
}

TEST_F (PresetBarTest, aUserPresetIsSavedListedReloadedRenamedAndDeleted)
{
    {
        // The inner scope closes this instance before the next one opens, so the preset can reach
        // the second only through its file.
        Instance i;
        i.choose (FactoryPresets::all().at (2).name);
        set (i.processor, ParamID::drive, 21.5f);
        // The spaces around the name are trimmed, both in the name shown and in the file's name.
        i.answerWith ("  My Bus  ");
        i.choose ("Save as...");
        EXPECT_EQ (i.shownName(), "My Bus");
        EXPECT_TRUE (presetFolder().getChildFile ("My Bus.vstpreset").existsAsFile());
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE (i.messages.empty()) << i.messages.front();
    }

    Instance other; // a new instance, as in another track or project
    EXPECT_TRUE (other.menuTexts().contains ("My Bus"));
    other.choose ("My Bus");
    EXPECT_EQ (other.shownName(), "My Bus");
    for (size_t k = 0; k < ParamID::hostOrder.size(); ++k)
    {
        // Drive was changed to 21.5 before saving; the other parameters still hold the factory
        // preset's values. Wrapping the ID in a juce::String compares text rather than pointers.
        const auto expected = ParamID::hostOrder[k] == juce::String (ParamID::drive)
                                  ? 21.5f
                                  : FactoryPresets::all().at (2).values[k];
        EXPECT_FLOAT_EQ (get (other.processor, ParamID::hostOrder[k]), expected) << ParamID::hostOrder[k];
    }

    // The file is what a VST3 host loads: the same values, and the name shown.
    SaturationProcessor host;
    juce::String error;
    const auto state = UserPresets::readState (presetFolder().getChildFile ("My Bus.vstpreset"), error);
    ASSERT_TRUE (state.has_value()) << error;
    host.setStateInformation (state->getData(), (int) state->getSize());
    EXPECT_EQ (plainValues (host), plainValues (other.processor));
    EXPECT_EQ (host.presetSession.getPresetName(), "My Bus");

    // Save replaces the preset's file with the current values.
    set (other.processor, ParamID::mix, 40.0f);
    other.bar().refresh();
    EXPECT_EQ (other.shownName(), "My Bus *");
    // The item's text holds the preset's name without the star, even while the bar shows it as
    // modified.
    other.choose ("Save \"My Bus\"");
    EXPECT_EQ (other.shownName(), "My Bus");

    other.answerWith ("Drum Bus");
    other.choose ("Rename...");
    EXPECT_EQ (other.shownName(), "Drum Bus");
    EXPECT_FALSE (presetFolder().getChildFile ("My Bus.vstpreset").exists());
    EXPECT_TRUE (other.menuTexts().contains ("Drum Bus"));
    EXPECT_FALSE (other.menuTexts().contains ("My Bus"));
    // Initialise moves mix away from 40 first, so the check after loading shows that the value
    // came from the renamed file.
    other.choose ("Initialise");
    other.choose ("Drum Bus");
    EXPECT_FLOAT_EQ (get (other.processor, ParamID::mix), 40.0f);

    other.choose ("Delete");
    EXPECT_FALSE (presetFolder().getChildFile ("Drum Bus.vstpreset").exists());
    EXPECT_FALSE (other.menuTexts().contains ("Drum Bus"));
    EXPECT_EQ (other.shownName(), "No preset");
    EXPECT_FLOAT_EQ (get (other.processor, ParamID::mix), 40.0f)
        << "deleting a preset leaves the sound as it is";
    EXPECT_TRUE (other.messages.empty()) << other.messages.front();
}

TEST_F (PresetBarTest, namesThatCannotBeSavedAreRefusedWithAReason)
{
    Instance i;
    // This file is there for the last case below: "keeper" differs from it only in case and still
    // counts as taken.
    i.answerWith ("Keeper");
    i.choose ("Save as...");
    // Each reason is a part of the expected message, not its whole text.
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"", "needs a name"},
        {"a/b", "cannot start with a dot or hold"},
        {".hidden", "cannot start with a dot"},
        {"Tab\tName", "cannot start with a dot or hold"},
        {"keeper", "exists already"},
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, so a count of one means exactly one message for this attempt.
        i.messages.clear();
        i.answerWith (c.name);
        i.choose ("Save as...");
        ASSERT_EQ (i.messages.size(), 1u) << c.name;
        EXPECT_TRUE (i.messages.front().contains (c.reason)) << c.name << ": " << i.messages.front();
    }
    i.messages.clear();
    i.answerWith (FactoryPresets::all().front().name);
    i.choose ("Save as...");
    ASSERT_EQ (i.messages.size(), 1u);
    EXPECT_TRUE (i.messages.front().contains ("factory preset")) << i.messages.front();
    // Only Keeper's file is there, so none of the refused names left a file behind.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (PresetBarTest, damagedAndForeignFilesAreSkippedWithAMessage)
{
    Instance i;
    i.answerWith ("Good");
    i.choose ("Save as...");
    const auto good = presetFolder().getChildFile ("Good.vstpreset");
    juce::MemoryBlock file;
    ASSERT_TRUE (good.loadFileAsData (file));

    auto foreign = file;
    // A VST3 preset starts with a 4-byte mark and a 4-byte version, so byte 8 is the first
    // character of the class ID. Flipping one bit changes the ID and leaves the file's layout
    // intact.
    static_cast<char*> (foreign.getData())[8] ^= 1; // another plug-in's class ID
    auto cut = file;
    cut.setSize (file.getSize() - 30); // the chunk list and the end of the state gone
    auto damagedState = file;
    // The header takes 48 bytes: 4 for the mark, 4 for the version, 32 for the class ID and 8 for
    // the chunk list's offset. The changed byte lies 12 bytes past it, so the container still
    // reads well and only the state is bad.
    static_cast<char*> (damagedState.getData())[48 + 12] = '<'; // the state's text no longer XML
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        {"Text.vstpreset", juce::MemoryBlock ("hello", 5)},
        {"Foreign.vstpreset", foreign},
        {"Cut.vstpreset", cut},
        {"Damaged.vstpreset", damagedState},
    };
    // The files are written while the editor is open, so the menu built below has to find them
    // without a restart.
    for (const auto& [name, data] : files)
        ASSERT_TRUE (presetFolder().getChildFile (name).replaceWithData (data.getData(), data.getSize()));

    const auto before = plainValues (i.processor);
    const auto texts = i.menuTexts();
    EXPECT_TRUE (texts.contains ("Good"));
    for (const auto& [name, data] : files)
    {
        // The name without its extension is how a good preset is listed, so a bad file must not
        // appear under it.
        const auto presetName = juce::String (name).upToLastOccurrenceOf (".", false, false);
        EXPECT_FALSE (texts.contains (presetName)) << name;
        EXPECT_TRUE (std::any_of (texts.begin(),
                                  texts.end(),
                                  [&] (const juce::String& text)
                                  { return text.startsWith ("Skipped " + juce::String (name)); }))
            << name << " is named in the menu";
    }
    EXPECT_TRUE (texts.contains ("Skipped Foreign.vstpreset: a preset of another plug-in."))
        << texts.joinIntoString ("\n");
    EXPECT_TRUE (texts.contains ("Skipped Text.vstpreset: not a VST3 preset."))
        << texts.joinIntoString ("\n");
    EXPECT_TRUE (i.messages.empty()) << "no box pops up for them";
    EXPECT_EQ (plainValues (i.processor), before);

    // Stepping through the presets passes them by.
    i.choose ("Good");
    // Good comes after the factory presets, so next wraps to the first of them; a skipped file
    // counted as a preset would have taken a step.
    click (i.bar().nextButton);
    EXPECT_EQ (i.shownName(), FactoryPresets::all().front().name);
}

TEST_F (PresetBarTest, theBarFitsLeftOfTheStripButtonsAtEverySize)
{
    Instance i;
    // A copy of the bounds at the starting scale. The strip does not shrink with the panel, so the
    // button must keep this height position and width at each scale below.
    const auto sizeButton = i.wrapper().getSizeButton().getBounds();
    for (const auto scale : {1.0f, 0.85f, 0.75f})
    {
        i.wrapper().setScale (scale);
        const auto bar = i.bar().getBounds();
        EXPECT_EQ (i.wrapper().getSizeButton().getBounds().getY(), sizeButton.getY());
        EXPECT_EQ (i.wrapper().getSizeButton().getBounds().getWidth(), sizeButton.getWidth());
        EXPECT_LT (bar.getRight(), i.wrapper().getChoiceButton().getX()) << scale;
        EXPECT_EQ (bar.getWidth(), i.bar().getPreferredWidth()) << "room for the whole bar at " << scale;
        EXPECT_LE (bar.getBottom(), klev::ScaledEditor::stripHeight);
        // No button may reach past the bar's own edges, where it would be cut off.
        for (auto* child : i.bar().getChildren())
            EXPECT_TRUE (i.bar().getLocalBounds().contains (child->getBounds())) << scale;
    }
}

TEST_F (PresetBarTest, everyStripLabelIsDrawnWholeAtEverySizeAndHostScale)
{
    // Measured with the font the strip's look draws with, in the area it draws in. The host's
    // scale multiplies both; fonts at those sizes must still fit, hinting and all.
    Instance i;
    juce::StringArray names{"No preset"};
    for (const auto& preset : FactoryPresets::all())
        names.add (preset.name + " *");
    for (const auto scale : {1.0f, 0.85f, 0.75f})
    {
        i.wrapper().setScale (scale);
        std::vector<juce::TextButton*> buttons{&i.wrapper().getSizeButton(), &i.wrapper().getChoiceButton()};
        for (auto* child : i.bar().getChildren())
            buttons.push_back (dynamic_cast<juce::TextButton*> (child));
        // Every text each button can show: both slots, every quality, every preset name.
        for (const auto& [button, texts] : std::vector<std::pair<juce::TextButton*, juce::StringArray>>{
                 {&i.bar().slotButton, {"A", "B"}},
                 {&i.bar().copyButton, {"A>B", "B>A"}},
                 {&i.wrapper().getChoiceButton(), {"4x", "8x", "16x"}},
                 {&i.wrapper().getSizeButton(), {"100%", "85%", "75%"}},
                 {&i.bar().nameButton, names}})
            for (const auto& text : texts)
                for (const auto hostScale : {1.0f, 1.5f, 2.0f})
                {
                    const auto textScale = klev::StripLook::textScaleOf (*button);
                    const auto drawn = klev::StripLook::labelFont (button->getHeight(), textScale);
                    const auto font =
                        drawn.withHeight (drawn.getHeight() * hostScale); // the host's transform
                    const auto room = (float) klev::StripLook::labelArea (*button).getWidth() * hostScale;
                    EXPECT_LE (juce::GlyphArrangement::getStringWidth (font, text), room)
                        << text << " at " << scale << " x host " << hostScale;
                }
        for (auto* button : buttons)
        {
            ASSERT_NE (button, nullptr);
            EXPECT_TRUE (klev::StripLook::labelFits (*button)) << button->getButtonText() << " at " << scale;
        }
    }
}

TEST_F (PresetBarTest, theNameBoxKeepsItsWidthAfterAnySequenceOfSizes)
{
    Instance i;
    const auto fullWidth = i.bar().nameButton.getWidth();
    EXPECT_EQ (fullWidth, 170);
    // A host that keeps its window at the first size, as LV2 hosts do: the wrapper is sized back.
    const auto hostWindow = i.wrapper().getBounds();
    for (const auto scale : {0.85f, 0.75f, 1.0f, 0.75f, 1.0f})
    {
        i.wrapper().setScale (scale);
        i.wrapper().setBounds (hostWindow);
    }
    EXPECT_EQ (i.bar().nameButton.getWidth(), fullWidth);
    for (const auto scale : {0.85f, 0.75f, 1.0f})
        i.wrapper().setScale (scale);
    EXPECT_EQ (i.bar().nameButton.getWidth(), fullWidth);
}

TEST_F (PresetBarTest, eachSlotKeepsItsUndoHistoryAcrossASwitch)
{
    Instance i;
    const auto before = get (i.processor, ParamID::drive);
    i.drag (ParamID::drive, {12.0f, 20.0f});
    ASSERT_TRUE (i.bar().undoButton.isEnabled());

    click (i.bar().slotButton); // to B: a history of its own, empty
    EXPECT_FALSE (i.bar().undoButton.isEnabled());
    const auto mixBefore = get (i.processor, ParamID::mix);
    i.drag (ParamID::mix, {40.0f});
    click (i.bar().slotButton); // back to A, with A's history
    EXPECT_TRUE (i.bar().undoButton.isEnabled());
    click (i.bar().undoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::drive), before);

    click (i.bar().slotButton); // B's drag is still B's to undo
    click (i.bar().undoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::mix), mixBefore);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::drive), 20.0f) << "B began as a copy of A after its drag";

    // A copy into the other slot is a step there: undone, the slot has its own settings again.
    set (i.processor, ParamID::tone, 25.0f);
    i.settle();
    const auto bTone = get (i.processor, ParamID::tone);
    click (i.bar().slotButton); // A
    const auto aTone = get (i.processor, ParamID::tone);
    ASSERT_NE (aTone, bTone);
    click (i.bar().copyButton); // A>B
    click (i.bar().slotButton); // B, now A's settings
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::tone), aTone);
    click (i.bar().undoButton);
    EXPECT_FLOAT_EQ (get (i.processor, ParamID::tone), bTone);
}
