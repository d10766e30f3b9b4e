/*
 * Shows and steers a PresetSession: a strip of buttons for stepping through presets, a menu, the
 * A/B slots and undo. Clicks, shortcuts and menu choices change the session or the PresetSource,
 * and refresh() then brings the buttons into line with the session. The preset list is read anew
 * before a menu, a step or a save, and menu ids and currentPreset() refer to positions in that
 * list, so they hold only until the next reading. Menus, messages and the name box finish later,
 * so their callbacks hold a SafePointer to the bar and do nothing once it is gone.
 */
#include "klev/PresetBar.h"

#include "klev/Palette.h"
#include "klev/StripLook.h"

namespace klev
{
namespace
{
// Sizes at a scale of 1. Widths are multiplied by scale when laid out; the height is used as it
// stands.
constexpr int height = 18;
constexpr int arrowWidth = 18, slotWidth = 22, copyWidth = 40, historyWidth = 36, gap = 6;
constexpr int shortestName = 90, longestName = 170;

void style (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, kPanel);
    button.setColour (juce::TextButton::textColourOffId, kCream.withAlpha ((juce::uint8) 0xb2));
    button.setColour (juce::TextButton::textColourOnId, kCyan);
    // Neither a click nor tabbing moves the keyboard focus to a button, so using the bar does not
    // take keys from whatever had them.
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
}

// A tooltip and its key; shortcut is null for a button that has none.
struct Tip
{
    const char* text;
    const char* shortcut;
};
} // namespace

PresetBar::PresetBar (PresetSession& sessionToShow, std::unique_ptr<PresetSource> presetSource)
    : session (sessionToShow)
    , source (std::move (presetSource))
{
    for (auto* button :
         {&previousButton, &nameButton, &nextButton, &slotButton, &copyButton, &undoButton, &redoButton})
        style (*button);
    setShortcutsShown (true);
    previousButton.setButtonText ("<");
    nextButton.setButtonText (">");
    undoButton.setButtonText ("Undo");
    redoButton.setButtonText ("Redo");

    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    nameButton.onClick = [this]
    {
        // The menu returns at once and answers later, with 0 when it was dismissed. popupClosed()
        // follows in both cases, after the choice has been carried out, because the menu's window
        // may have taken the focus either way.
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (nameButton),
                                    [safe = juce::Component::SafePointer (this)] (int result)
                                    {
                                        if (safe == nullptr)
                                            return;
                                        if (result != 0)
                                            safe->handleMenuResult (result);
                                        safe->popupClosed();
                                    });
    };
    slotButton.onClick = [this] { act ([this] { session.switchSlot(); }); };
    copyButton.onClick = [this] { act ([this] { session.copyToOtherSlot(); }); };
    undoButton.onClick = [this] { act ([this] { session.getHistory().undo(); }); };
    redoButton.onClick = [this] { act ([this] { session.getHistory().redo(); }); };

    askForName =
        [this] (const juce::String& title, const juce::String& suggestion, NameDialog::TryName tryName)
    {
        // Only one name is asked for at a time: a second request brings the open box to the front,
        // and its own title and tryName are dropped.
        if (nameDialog != nullptr && ! nameDialog->getDialog().isClosed())
        {
            nameDialog->raise();
            return;
        }
        // The cover goes over the bar's parent, so more than the strip is blocked while a name is
        // typed. A bar without a parent covers just itself.
        auto& cover = getParentComponent() != nullptr ? *getParentComponent() : *this;
        // If a box that has closed is still waiting for its deletion, this assignment deletes it,
        // after the new one has been built.
        nameDialog = std::make_unique<NameDialogWindow> (cover, title, suggestion, std::move (tryName));
        nameDialog->onClose = [this, closing = nameDialog.get()]
        {
            // Its window is still handling the key or click that closed it.
            juce::MessageManager::callAsync (
                [safe = juce::Component::SafePointer (this), closing]
                {
                    // The pointer is compared, never followed. If box 1 closes and box 2 opens
                    // before this runs, nameDialog holds box 2, the comparison fails and the new
                    // box survives.
                    if (safe != nullptr && safe->nameDialog.get() == closing)
                        safe->nameDialog.reset();
                });
            popupClosed();
        };
    };
    showMessage = [this] (const juce::String& message)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Presets")
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (this),
                                      [safe = juce::Component::SafePointer (this)] (int)
                                      {
                                          if (safe != nullptr)
                                              safe->popupClosed();
                                      });
    };

    for (auto* button :
         {&previousButton, &nameButton, &nextButton, &slotButton, &copyButton, &undoButton, &redoButton})
        addAndMakeVisible (button);
    setWantsKeyboardFocus (false);
    listPresets();
    refresh();
    startTimerHz (10);
}

PresetBar::~PresetBar() = default;

void PresetBar::setShortcutsShown (bool shown)
{
    // Pairs each button, as a pointer to member, with its texts, so that one loop serves them all
    // and the table can be a constant shared by every bar.
    static constexpr std::pair<juce::TextButton PresetBar::*, Tip> tips[] = {
        {&PresetBar::previousButton, {"Previous preset", "Ctrl+Left"}},
        {&PresetBar::nameButton, {"Presets", nullptr}},
        {&PresetBar::nextButton, {"Next preset", "Ctrl+Right"}},
        {&PresetBar::slotButton, {"Switch between settings A and B", "Ctrl+B"}},
        {&PresetBar::copyButton, {"Copy these settings to the other slot", nullptr}},
        {&PresetBar::undoButton, {"Undo", "Ctrl+Z"}},
        {&PresetBar::redoButton, {"Redo", "Ctrl+Shift+Z"}},
    };
    for (const auto& [button, tip] : tips)
    {
        auto text = juce::String (tip.text);
        // "Undo" becomes "Undo (Ctrl+Z)" when shortcuts are shown. The text is built afresh each
        // time, so switching back and forth does not pile up suffixes.
        if (shown && tip.shortcut != nullptr)
            text << " (" << tip.shortcut << ")";
        (this->*button).setTooltip (text);
    }
}

void PresetBar::visibilityChanged()
{
    // Hidden with the editor's window: what changed meanwhile is one step when it shows again. A
    // name being asked for goes too, rather than float alone over a host that hid the editor.
    if (! isVisible())
    {
        stopTimer();
        if (nameDialog != nullptr)
            nameDialog->getDialog().cancel();
    }
    else if (! isTimerRunning())
    {
        refresh();
        startTimerHz (10);
    }
}

void PresetBar::popupClosed()
{
    if (onPopupClosed)
        onPopupClosed();
}

void PresetBar::setScale (float newScale)
{
    scale = newScale;
    for (auto* button :
         {&previousButton, &nameButton, &nextButton, &slotButton, &copyButton, &undoButton, &redoButton})
        button->getProperties().set (StripLook::textScaleProperty, scale);
    // A change of scale need not change the bar's bounds, and JUCE calls resized() by itself only
    // when the size changes.
    resized();
}

int PresetBar::getPreferredWidth() const
{
    // The parts of fixed width add up to 36 + 22 + 40 + 72 + 18 = 188. With the longest name that
    // is 358 at a scale of 1 and 537 at 1.5.
    const auto fixed = 2 * arrowWidth + slotWidth + copyWidth + 2 * historyWidth + 3 * gap;
    return juce::roundToInt ((float) (fixed + longestName) * scale);
}

void PresetBar::resized()
{
    auto area = getLocalBounds().withSizeKeepingCentre (getWidth(), height);
    const auto scaled = [this] (int width) { return juce::roundToInt ((float) width * scale); };
    const auto fixed = scaled (2 * arrowWidth + slotWidth + copyWidth + 2 * historyWidth + 3 * gap);
    // The name takes what the fixed parts leave, within its limits. At a scale of 1 a bar 300 wide
    // gives it 300 - 188 = 112. A bar 250 wide would leave 62, so it gets 90 and the buttons at
    // the right end run short instead.
    const auto nameWidth = juce::jlimit (scaled (shortestName), scaled (longestName), getWidth() - fixed);
    previousButton.setBounds (area.removeFromLeft (scaled (arrowWidth)));
    nameButton.setBounds (area.removeFromLeft (nameWidth));
    nextButton.setBounds (area.removeFromLeft (scaled (arrowWidth)));
    area.removeFromLeft (scaled (gap));
    slotButton.setBounds (area.removeFromLeft (scaled (slotWidth)));
    copyButton.setBounds (area.removeFromLeft (scaled (copyWidth)));
    area.removeFromLeft (scaled (gap));
    undoButton.setBounds (area.removeFromLeft (scaled (historyWidth)));
    redoButton.setBounds (area.removeFromLeft (scaled (historyWidth)));
}

bool PresetBar::keyPressed (const juce::KeyPress& key)
{
    const auto command = key.getModifiers().isCommandDown();
    const auto shift = key.getModifiers().isShiftDown();
    const auto code = key.getKeyCode();
    // False lets the key travel on to the parent components; the same goes for a command key that
    // is not one of those below.
    if (! command)
        return false;
    // Each acts at once, as its button's click does.
    if ((code == 'Z' || code == 'z') && ! shift)
        undoButton.onClick();
    else if (((code == 'Z' || code == 'z') && shift) || code == 'Y' || code == 'y')
        redoButton.onClick();
    else if (code == juce::KeyPress::leftKey)
        step (-1);
    else if (code == juce::KeyPress::rightKey)
        step (1);
    else if (code == 'B' || code == 'b')
        slotButton.onClick();
    else
        return false;
    return true;
}

// Runs a change and shows its outcome at once, without waiting for the timer.
void PresetBar::act (const std::function<void()>& action)
{
    action();
    refresh();
}

// Refills presets, so a pointer from currentPreset() or a menu id made before this call must not
// be used after it.
void PresetBar::listPresets()
{
    // Files that could not be read are named in the menu, where the user looks for them, rather
    // than in a box popping up each time the list is read.
    skipped.clear();
    presets = source->list (skipped);
}

// Finds the session's preset by its exact name, the first match winning. Null when the session has
// no name or the list no longer holds it. Changed values do not matter: a modified preset is still
// the current one. The pointer leads into presets.
const PresetInfo* PresetBar::currentPreset() const
{
    const auto name = session.getPresetName();
    for (const auto& preset : presets)
        if (name.isNotEmpty() && preset.name == name)
            return &preset;
    return nullptr;
}

juce::PopupMenu PresetBar::createMenu()
{
    // Read before the items are made, since their ids are positions in this list and
    // handleMenuResult() looks them up in it.
    listPresets();
    juce::PopupMenu menu;
    const auto current = session.getPresetName();
    // Categories appear in the order in which the list first mentions them, each once. User
    // presets are left out, as they get a section of their own.
    juce::StringArray categories;
    for (const auto& preset : presets)
        if (! preset.isUser)
            categories.addIfNotAlreadyThere (preset.category);
    for (const auto& category : categories)
    {
        juce::PopupMenu sub;
        auto holdsCurrent = false;
        for (size_t i = 0; i < presets.size(); ++i)
            if (! presets[i].isUser && presets[i].category == category)
            {
                // The id is the position plus one because 0 stands for a dismissed menu: the third
                // preset, at position 2, has id 3, which the handler turns back into presets[2].
                sub.addItem ((int) i + 1, presets[i].name, true, presets[i].name == current);
                holdsCurrent = holdsCurrent || presets[i].name == current;
            }
        // The submenu is ticked too when it holds the current preset, so that it can be found
        // without opening each one.
        menu.addSubMenu (category, sub, true, nullptr, holdsCurrent);
    }
    menu.addSectionHeader ("User presets");
    auto anyUser = false;
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].isUser)
        {
            menu.addItem ((int) i + 1, presets[i].name, true, presets[i].name == current);
            anyUser = true;
        }
    // The notes are disabled items and cannot be chosen, so they can share the id -1.
    if (! anyUser)
        menu.addItem (-1, "(none saved yet)", false);
    for (const auto& problem : skipped)
        menu.addItem (-1, problem, false);

    const auto* preset = currentPreset();
    // Save, Rename and Delete act on the current preset and are offered only for a user's own. A
    // built-in one can be kept under another name through Save as.
    const auto isUser = preset != nullptr && preset->isUser;
    menu.addSeparator();
    menu.addItem (saveCommand, isUser ? "Save \"" + current + "\"" : juce::String ("Save"), isUser);
    menu.addItem (saveAsCommand, "Save as...");
    menu.addItem (renameCommand, "Rename...", isUser);
    menu.addItem (deleteCommand, "Delete", isUser);
    menu.addSeparator();
    menu.addItem (initialiseCommand, "Initialise");
    return menu;
}

void PresetBar::handleMenuResult (int itemId)
{
    // Positions are tested first, so the command ids have to lie above any number of presets; one
    // within the range would load a preset instead.
    if (itemId >= 1 && itemId <= (int) presets.size())
        load (presets[(size_t) itemId - 1]);
    else if (itemId == saveCommand || itemId == deleteCommand)
    {
        // The current preset is looked up again, not taken from when the menu was built, as the
        // session may have changed while it was open.
        if (const auto* preset = currentPreset(); preset != nullptr && preset->isUser)
        {
            // A copy, independent of the list that is read again below.
            const auto info = *preset;
            const auto done = itemId == saveCommand
                                  ? source->save (info.name, captureValues (session.getProcessor()))
                                  : source->remove (info);
            // On failure the session keeps its name. After a delete the name is cleared and no
            // values are applied, so what is heard does not jump.
            if (done.failed())
                tell (done.getErrorMessage());
            else if (itemId == saveCommand)
                session.nameCurrentValues (info.name);
            else
                session.nameCurrentValues ({});
            listPresets();
        }
    }
    else if (itemId == saveAsCommand)
        saveAs();
    else if (itemId == renameCommand)
        rename();
    else if (itemId == initialiseCommand)
        session.initialise();
    refresh();
}

// Reads the preset's values and hands them to the session. If they cannot be read, the session
// stays as it was and the reason is shown. The argument usually lies in presets, so the list must
// not be read again before its last use here.
void PresetBar::load (const PresetInfo& preset)
{
    juce::String error;
    if (const auto values = source->load (preset, error))
        session.loadPreset (preset.name, *values);
    else
        tell (error);
    refresh();
}

void PresetBar::step (int delta)
{
    // Comes before currentPreset(), whose pointer it would otherwise invalidate.
    listPresets();
    if (presets.empty())
        return;
    const auto* current = currentPreset();
    const auto count = (int) presets.size();
    // With no current preset, a step forward starts at the first and a step back at the last.
    const auto index =
        current != nullptr ? (int) (current - presets.data()) + delta : (delta > 0 ? 0 : count - 1);
    // Wraps at both ends. Of 5 presets, a step on from 4 gives 5 % 5 = 0. A step back from 0 gives
    // -1, whose remainder in C++ is -1, so adding 5 first makes it 4.
    load (presets[(size_t) ((index % count + count) % count)]);
}

// The box calls the function each time a name is submitted: text returned keeps it open with that
// reason, an empty string closes it.
void PresetBar::saveAs()
{
    askForName ("Save the settings as a preset",
                session.getPresetName(),
                [safe = juce::Component::SafePointer (this)] (const juce::String& name) -> juce::String
                {
                    if (safe == nullptr)
                        return {};
                    auto& bar = *safe;
                    bar.listPresets();
                    // Compared without regard to case or outer spaces, so " bass " is refused when
                    // "Bass" exists. Only user presets are compared here. The list was read just
                    // above, so a file added while the box was open counts.
                    for (const auto& preset : bar.presets)
                        if (preset.isUser && preset.name.equalsIgnoreCase (name.trim()))
                            return "A preset named \"" + preset.name
                                   + "\" exists already: choose Save to replace it, or another name.";
                    // The values are captured on OK, not when the box opened, so changes made in
                    // between are saved too.
                    const auto saved = bar.source->save (name, captureValues (bar.session.getProcessor()));
                    if (saved.failed())
                        return saved.getErrorMessage();
                    bar.session.nameCurrentValues (name.trim());
                    bar.listPresets();
                    bar.refresh();
                    return {};
                });
}

void PresetBar::rename()
{
    const auto* preset = currentPreset();
    if (preset == nullptr || ! preset->isUser)
        return;
    // The preset is copied into the function because the list may be read again while the box is
    // open, which would leave the pointer dangling.
    askForName (
        "Rename the preset",
        preset->name,
        [safe = juce::Component::SafePointer (this), old = *preset] (const juce::String& name) -> juce::String
        {
            if (safe == nullptr)
                return {};
            auto& bar = *safe;
            if (const auto renamed = bar.source->rename (old, name); renamed.failed())
                return renamed.getErrorMessage();
            // Still modified if it was: the name moves, the preset's values stay.
            bar.session.renamePreset (name.trim());
            bar.listPresets();
            bar.refresh();
            return {};
        });
}

void PresetBar::tell (const juce::String& message)
{
    if (showMessage)
        showMessage (message);
}

void PresetBar::refresh()
{
    // Polled first, so that the undo and redo states read below include the latest changes.
    session.getHistory().poll();
    const auto name = session.getPresetName();
    // A modified preset "Lead" shows as "Lead *".
    const auto text = name.isEmpty() ? juce::String ("No preset") : name + (session.isModified() ? " *" : "");
    if (text != nameButton.getButtonText())
        nameButton.setButtonText (text);
    const auto slot = session.getActiveSlot() == 0 ? juce::String ("A") : juce::String ("B");
    // On the first call the button has no text yet, so it differs from either letter and both slot
    // buttons get theirs. Later the copy button's direction changes only along with the slot.
    if (slot != slotButton.getButtonText())
    {
        slotButton.setButtonText (slot);
        copyButton.setButtonText (slot == "A" ? "A>B" : "B>A");
    }
    // A change still pending has not become a step yet, but the user can already see it, so Undo
    // is offered for it as well.
    undoButton.setEnabled (session.getHistory().canUndo() || session.getHistory().hasPendingChange());
    redoButton.setEnabled (session.getHistory().canRedo());
}
} // namespace klev
