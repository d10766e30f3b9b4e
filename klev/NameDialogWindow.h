#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "klev/NameDialog.h"

namespace klev
{
/** Asks for a name in a window of its own, centred over the editor and drawn at the editor's
    scale, while a cover dims the editor and takes its clicks.

    Inside a host the editor's window is a child of the host's, and the host may move the X focus
    within its own window whenever it likes: a text field there would race it for every key. The
    dialog's window is instead a top-level dialog of the host's window (transient for it, modal,
    on X11), so the window manager gives it the keyboard the way it gives any dialog, and the
    host, which does not have the focus, gets none of the keys typed into it. Once it closes, the
    window manager gives the focus back to the host's window. A click on the cover brings the
    dialog back to the front with the keyboard. */
class NameDialogWindow final : public juce::Component
{
public:
    /** Covers the editor and opens the dialog's window; editor must outlive this. */
    NameDialogWindow (juce::Component& editor,
                      const juce::String& title,
                      const juce::String& suggestion,
                      NameDialog::TryName tryName);
    ~NameDialogWindow() override;

    /** Called once when the dialog has closed (taken or cancelled). The cover and the window are
        hidden by then; delete this at leisure, not from inside the call. */
    std::function<void()> onClose;

    NameDialog& getDialog() noexcept { return dialog; }

    /** The dialog's own window: a component on the desktop (null once it has closed). */
    juce::Component* getDialogWindow() noexcept;

    /** Brings the dialog to the front and gives it the keyboard. */
    void raise();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentSizeChanged() override;

private:
    class Window;

    void closed();

    juce::Component& editor;
    NameDialog dialog;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameDialogWindow)
};
} // namespace klev
