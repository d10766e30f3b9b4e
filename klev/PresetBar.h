#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "klev/NameDialog.h"
#include "klev/NameDialogWindow.h"
#include "klev/PresetSession.h"
#include "klev/PresetSource.h"

namespace klev
{
/** The preset bar of the editor's top strip: the current preset's name (marked "*" once a
    parameter has moved away from it) between previous and next arrows, its menu (the factory
    presets by category, the user's presets, save, save as, rename, delete, initialise), the A/B
    switch with its copy button, and undo and redo. Shortcuts: Ctrl+Z undo, Ctrl+Shift+Z or Ctrl+Y
    redo, Ctrl+Left and Ctrl+Right the previous and next preset, Ctrl+B the A/B switch.

    Knows nothing of the plug-in: the session holds the instance's state, the source the presets. */
class PresetBar final : public juce::Component, private juce::Timer
{
public:
    PresetBar (PresetSession& session, std::unique_ptr<PresetSource> source);
    ~PresetBar() override;

    /** Widths follow the editor's size choice (1.0, 0.85, 0.75); the height stays the strip's. */
    void setScale (float newScale);

    /** The width the bar asks for at its scale; it shrinks the name to fit less. */
    int getPreferredWidth() const;

    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The name button's menu, as it is shown; its items' IDs go to handleMenuResult. */
    juce::PopupMenu createMenu();
    void handleMenuResult (int itemId);

    /** Reads the session (and records settled changes in the undo history) and shows it: the timer
        does this a few times a second. */
    void refresh();

    /** Asks for a name and offers each one given to tryName, which returns an empty string when it
        took the name or why it refused it (the asking goes on then). Never calls tryName when the
        user cancels. A NameDialogWindow over the bar's parent by default. */
    std::function<void (
        const juce::String& title, const juce::String& suggestion, NameDialog::TryName tryName)>
        askForName;

    /** Called when a menu or a dialog of the bar has closed: its window may have taken the keyboard. */
    std::function<void()> onPopupClosed;

    /** Whether the tooltips name the keyboard shortcuts: only where the keys reach the bar. */
    void setShortcutsShown (bool shown);

    /** Tells the user why an action failed (a message box over the editor by default). */
    std::function<void (const juce::String& message)> showMessage;

    juce::TextButton previousButton, nameButton, nextButton, slotButton, copyButton, undoButton, redoButton;

    enum MenuCommand
    {
        saveCommand = 100000,
        saveAsCommand,
        renameCommand,
        deleteCommand,
        initialiseCommand,
    };

private:
    void timerCallback() override { refresh(); }

    void act (const std::function<void()>& action);
    void listPresets();
    void step (int delta);
    void load (const PresetInfo& preset);
    void saveAs();
    void rename();
    void tell (const juce::String& message);
    void popupClosed();
    const PresetInfo* currentPreset() const;

    PresetSession& session;
    std::unique_ptr<PresetSource> source;
    std::vector<PresetInfo> presets; // as last listed: the menu's items are indexes into it
    juce::StringArray skipped;       // why files were left out of that list
    float scale = 1.0f;
    std::unique_ptr<NameDialogWindow> nameDialog; // the default askForName's, while it is open

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
} // namespace klev
