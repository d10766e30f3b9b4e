#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** What the desktop knows of a component's window that JUCE does not say: whether anybody can see
    it, and where the keyboard was before the pointer came in. Inside a host, the window is a child
    of the host's own; a host that minimises or hides its window leaves ours mapped but unviewable. */
/** Visible, and so is every parent: what Component::isShowing() says without asking the window
    system (on X11 that is a round trip, too dear for a 30 Hz timer). A ScaledEditor hides its
    panel while the window cannot be seen. */
inline bool isVisibleThroughParents (const juce::Component& component)
{
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

namespace NativeWindow
{
/** Showing, and (on X11) viewable: false when an ancestor window is unmapped or iconified. */
bool isOnScreen (const juce::Component& component);

/** The size of the host's window that the component's own window sits in, in physical pixels;
    empty when the window is not inside another application's (or not on X11). */
juce::Rectangle<int> hostWindowSize (const juce::Component& component);

/** The window holding the keyboard, when it is not the component's own (0 otherwise). */
juce::uint64 focusOutside (const juce::Component& component);

/** Gives the keyboard to the window that had it, if the component's window holds it now (or
    nobody does) and that window is still there. Returns whether it moved the focus. */
bool giveFocusBack (const juce::Component& component, juce::uint64 window);

/** Gives the keyboard to the component's own window now, whatever happened since its last event
    (a host may have moved the focus after a popup closed, at a later time than the one JUCE
    would ask with). */
void takeFocus (const juce::Component& component);

/** Makes the top-level window of dialog a modal dialog of the window that owner sits in (on X11:
    transient for the top window the window manager manages, typed as a dialog, modal, off the
    taskbar), so that the window manager keeps it above that window and focuses it when it maps.
    Call it before the window is first shown. Elsewhere it keeps the window above all others. */
void makeDialogFor (juce::Component& dialog, const juce::Component& owner);

/** Whether the component's own window asks for key presses. When it does not, a key pressed with
    the pointer over it goes on to the host's window around it, as if ours were not there: X sends
    a key to the window under the pointer when the focus is on one of its ancestors (some window
    managers focus a host's top window on every click). */
void selectKeys (const juce::Component& component, bool wanted);
} // namespace NativeWindow

/** Keeps the keyboard with the host: the editor's window asks for no keys, and each press inside
    it hands the keyboard back to the window that had it when the pointer came in, unless
    something in the editor is being typed into (a text field has the focus), for just as long.
    The standalone app, whose window is its own, does not use one. */
class HostKeyboard final : private juce::MouseListener, private juce::FocusChangeListener
{
public:
    explicit HostKeyboard (juce::Component& editor);
    ~HostKeyboard() override;

    /** Hands the keyboard back now, unless a text field of the editor wants it. Call it when a
        popup of the editor (a menu) has closed, as its window may have taken the focus. */
    void giveBack();

    /** Hands it back once the current event has been dealt with (a closing popup's window is
        destroyed after its callback). */
    void giveBackSoon();

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool isTyping() const;

    juce::Component& editor;
    juce::uint64 hostFocus = 0;
    juce::WeakReference<HostKeyboard>::Master masterReference;
    friend class juce::WeakReference<HostKeyboard>;
};
} // namespace klev
