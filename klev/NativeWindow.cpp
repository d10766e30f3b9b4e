// Answers questions about a component's X11 window and moves the keyboard focus between that
// window and the host's. Each X11 function finds the display and the component's window, gives a
// neutral result if either is absent, then holds the X lock and an error trap for its requests.
// Elsewhere the same functions fall back to plain JUCE or do nothing. HostKeyboard, at the end,
// drives them from mouse and focus events: it remembers in hostFocus which outside window had the
// keyboard and returns it there unless a text field of the editor is in use.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1 // the X11 types and JUCE's X11 helpers, for this file only

#include "klev/NativeWindow.h"

namespace klev
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** Keeps the X errors of our requests from the host's own handler while it lives: inside a host
    JUCE installs none, and GTK's, which then gets every connection's errors, ends the host. A
    window of another client's (the host's focus window, its ancestors) may be gone by the time a
    request about it arrives. Every error in its scope is ignored; the sync at its end collects them
    while it is still set. */
class ScopedErrorTrap
{
public:
    // Xlib has one error handler for the whole process, so the host's is replaced here and kept in
    // previous for the destructor to put back.
    explicit ScopedErrorTrap (::Display* displayToSync)
        : display (displayToSync)
        , previous (juce::X11Symbols::getInstance()->xSetErrorHandler (ignore))
    {
    }

    ~ScopedErrorTrap()
    {
        // Requests without a reply report their errors later. The sync waits until the server has
        // dealt with them all, so their errors reach ignore() and not the handler restored next.
        // False keeps the queued events.
        juce::X11Symbols::getInstance()->xSync (display, False);
        juce::X11Symbols::getInstance()->xSetErrorHandler (previous);
    }

    // A copy would restore the handler a second time, perhaps over one that was installed since.
    ScopedErrorTrap (const ScopedErrorTrap&) = delete;
    ScopedErrorTrap& operator= (const ScopedErrorTrap&) = delete;

private:
    static int ignore (::Display*, XErrorEvent*) { return 0; }

    ::Display* display;
    XErrorHandler previous;
};

::Window windowOf (const juce::Component& component)
{
    // getPeer() looks up through the parents, so a component inside a window gives the window it
    // is drawn in. Without a peer the result is 0, which callers take as no window.
    const auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}

bool isViewable (::Display* display, ::Window window)
{
    // The call returns 0 for a window that has gone. IsViewable also demands that every ancestor
    // is mapped, which a window's own mapped state does not tell.
    XWindowAttributes attributes{};
    return window != 0
           && juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

/** Whether inner is window itself or one of its descendants. */
bool isWithin (::Display* display, ::Window inner, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    // Climbs from inner towards the root. With window 20 holding 30 and 30 holding 40, isWithin
    // (40, 20) tries 40, 30, then 20 and is true. A focus value that is no window, such as
    // PointerRoot, fails the query and gives false.
    for (auto w = inner; w != 0;)
    {
        if (w == window)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;
        // Xlib allocates the list of children even though only the parent is wanted here; it has
        // to be freed on every turn or each step of the climb leaks.
        if (children != nullptr)
            x->xFree (children);
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}

::Display* display()
{
    // Asks for the X connection without making one, so a call before JUCE has started its own, or
    // after it has closed it, gets null and the callers' fallback.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr && system->isX11Available() ? system->getDisplay() : nullptr;
}

/** The top-level window the window manager manages that window sits in (the nearest ancestor
    carrying WM_STATE), or with none running, its ancestor just below the root. */
::Window managedTopOf (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    // None when nobody has created the atom on this display, in which case no window can carry the
    // property and the climb skips reading it.
    const auto wmState = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");
    ::Window top = 0;
    // For example, an editor window 40 sits in 30, in the host's top window 20, in a window
    // manager's frame 10 below the root. With WM_STATE on 20 the result is 20; with it on none of
    // them, the climb ends at 10.
    for (auto w = window; w != 0;)
    {
        if (wmState != None)
        {
            const juce::XWindowSystemUtilities::GetXProperty
                state (display, w, wmState, 0, 2, false, wmState);
            if (state.success && state.actualType == wmState)
                return w;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // If an ancestor vanishes during the climb, the last window that could be queried is the
        // result, or 0 if that was not even the first.
        if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            x->xFree (children);
        top = w;
        if (parent == root)
            break;
        w = parent;
    }
    return top;
}

// Replaces a window property with a list of atoms. Names unknown to the server are created, so
// this works whether or not a window manager has used them before.
void setAtoms (::Display* display,
               ::Window window,
               const char* property,
               std::initializer_list<const char*> names)
{
    std::vector<Atom> atoms;
    for (const auto* name : names)
        atoms.push_back (juce::XWindowSystemUtilities::Atoms::getCreating (display, name));
    // Format 32 means an array of C longs to Xlib, whatever their size in memory. Atom is an
    // unsigned long, so the vector's data can be passed as it is.
    juce::X11Symbols::getInstance()->xChangeProperty (
        display,
        window,
        juce::XWindowSystemUtilities::Atoms::getCreating (display, property),
        XA_ATOM,
        32,
        PropModeReplace,
        reinterpret_cast<const unsigned char*> (atoms.data()),
        (int) atoms.size());
}

::Window currentFocus (::Display* d)
{
    ::Window focused = 0;
    int revert = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (d, &focused, &revert);
    return focused;
}
} // namespace

bool NativeWindow::isOnScreen (const juce::Component& component)
{
    // The cheap test comes first: a component hidden within JUCE needs no round trip to the
    // server.
    if (! component.isShowing())
        return false;
    auto* d = display();
    const auto window = windowOf (component);
    // With no X window to ask about, JUCE's own answer stands.
    if (d == nullptr || window == 0)
        return true;
    // The lock is declared before the trap and so released after it: the trap's final sync and the
    // handler's return still happen under the lock.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    return isViewable (d, window);
}

juce::Rectangle<int> NativeWindow::hostWindowSize (const juce::Component& component)
{
    auto* d = display();
    const auto window = windowOf (component);
    if (d == nullptr || window == 0)
        return {};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (d, window, &root, &parent, &children, &count) == 0)
        return {};
    if (children != nullptr)
        x->xFree (children);
    // A parent that is the root means a top-level window with no host around it. Only the direct
    // parent is measured, not the host's top window.
    if (parent == 0 || parent == root)
        return {};
    ::Window geometryRoot = 0;
    int left = 0, top = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (x->xGetGeometry (d, parent, &geometryRoot, &left, &top, &width, &height, &border, &depth) == 0)
        return {};
    return {(int) width, (int) height};
}

juce::uint64 NativeWindow::focusOutside (const juce::Component& component)
{
    auto* d = display();
    const auto window = windowOf (component);
    if (d == nullptr || window == 0)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    const auto focused = currentFocus (d);
    // None and PointerRoot are not windows that could be given the focus later, so they count as
    // nothing to remember, like a focus inside the component's own window.
    if (focused == None || focused == PointerRoot || isWithin (d, focused, window))
        return 0;
    return (juce::uint64) focused;
}

bool NativeWindow::giveFocusBack (const juce::Component& component, juce::uint64 target)
{
    auto* d = display();
    const auto window = windowOf (component);
    if (d == nullptr || window == 0 || target == 0)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    const auto focused = currentFocus (d);
    const auto rootWindow =
        juce::X11Symbols::getInstance()->xRootWindow (d, juce::X11Symbols::getInstance()->xDefaultScreen (d));
    // Only take back what our own windows took: a click elsewhere has given the keyboard to
    // whoever the user chose.
    const auto ours =
        focused == None || focused == PointerRoot || focused == rootWindow || isWithin (d, focused, window);
    // X refuses the focus to a window that is not viewable, so a target that is hidden or gone is
    // turned down before the request.
    if (! ours || ! isViewable (d, (::Window) target))
        return false;
    // CurrentTime makes the server use its own clock on arrival. An older event's time would have
    // the request dropped if the focus had changed since. The flush below sends it now, not with
    // some later request.
    juce::X11Symbols::getInstance()->xSetInputFocus (d, (::Window) target, RevertToParent, CurrentTime);
    juce::X11Symbols::getInstance()->xFlush (d);
    return true;
}

void NativeWindow::takeFocus (const juce::Component& component)
{
    auto* d = display();
    const auto window = windowOf (component);
    if (d == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    // A focus already on this window or one of its children is left alone, so that a child holding
    // it does not lose it to its parent.
    if (! isViewable (d, window) || isWithin (d, currentFocus (d), window))
        return;
    juce::X11Symbols::getInstance()->xSetInputFocus (d, window, RevertToParent, CurrentTime);
    juce::X11Symbols::getInstance()->xFlush (d);
}

void NativeWindow::makeDialogFor (juce::Component& dialog, const juce::Component& owner)
{
    auto* d = display();
    const auto window = windowOf (dialog);
    const auto ownerWindow = windowOf (owner);
    if (d == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    // The hint names the managed top window, not the editor's own window, since a window manager
    // knows nothing of windows nested inside a client. Without an owner window the hint is left
    // out and the dialog type and states are still set.
    if (const auto top = ownerWindow != 0 ? managedTopOf (d, ownerWindow) : 0; top != 0)
        juce::X11Symbols::getInstance()->xChangeProperty (d,
                                                          window,
                                                          XA_WM_TRANSIENT_FOR,
                                                          XA_WINDOW,
                                                          32,
                                                          PropModeReplace,
                                                          reinterpret_cast<const unsigned char*> (&top),
                                                          1);
    setAtoms (d, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
    // Writing the state as a property works only while the window is unmapped; once it is mapped,
    // the window manager owns this property and expects messages for changes.
    setAtoms (d,
              window,
              "_NET_WM_STATE",
              {"_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    juce::X11Symbols::getInstance()->xFlush (d);
}

void NativeWindow::selectKeys (const juce::Component& component, bool wanted)
{
    auto* d = display();
    const auto window = windowOf (component);
    if (d == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ScopedErrorTrap trap (d);
    auto* x = juce::X11Symbols::getInstance();
    XWindowAttributes attributes{};
    if (x->xGetWindowAttributes (d, window, &attributes) == 0)
        return;
    // XSelectInput replaces this client's whole mask, so the new one is built from the current
    // one. With 0x8003 selected (exposure and both key bits), wanted = false leaves 0x8000 and
    // JUCE still gets its exposures.
    constexpr long keys = KeyPressMask | KeyReleaseMask;
    const auto mask = wanted ? attributes.your_event_mask | keys : attributes.your_event_mask & ~keys;
    // This runs each time the pointer enters a component, so an unchanged mask sends no request.
    if (mask != attributes.your_event_mask)
    {
        x->xSelectInput (d, window, mask);
        x->xFlush (d);
    }
}
#else
bool NativeWindow::isOnScreen (const juce::Component& component)
{
    return component.isShowing();
}

juce::Rectangle<int> NativeWindow::hostWindowSize (const juce::Component&)
{
    return {};
}

juce::uint64 NativeWindow::focusOutside (const juce::Component&)
{
    return 0;
}

bool NativeWindow::giveFocusBack (const juce::Component&, juce::uint64)
{
    return false;
}

void NativeWindow::takeFocus (const juce::Component&) {}

void NativeWindow::makeDialogFor (juce::Component& dialog, const juce::Component&)
{
    // There is no owner link here, so staying on top is what keeps the dialog from disappearing
    // behind the editor.
    dialog.setAlwaysOnTop (true);
}

void NativeWindow::selectKeys (const juce::Component&, bool) {}
#endif

HostKeyboard::HostKeyboard (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
    // With true, events of the editor's nested children arrive as well; otherwise a press on a
    // knob or button would go unnoticed.
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HostKeyboard::~HostKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
    // Empties the weak references, so a giveBack() still queued by giveBackSoon() finds null and
    // does nothing.
    masterReference.clear();
}

bool HostKeyboard::isTyping() const
{
    // A text field in a separate desktop window, as NameDialogWindow has, is not below the editor
    // and gives false. giveBack() then still leaves that field alone, because giveFocusBack() sees
    // the focus outside the editor's window.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return dynamic_cast<const juce::TextEditor*> (focused) != nullptr && editor.isParentOf (focused);
}

void HostKeyboard::giveBack()
{
    if (! isTyping())
        NativeWindow::giveFocusBack (editor, hostFocus);
}

void HostKeyboard::giveBackSoon()
{
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<HostKeyboard> (this)]
        {
            if (weak != nullptr)
                weak->giveBack();
        });
}

void HostKeyboard::mouseEnter (const juce::MouseEvent&)
{
    // The window is there by now (a host may also have made it anew).
    NativeWindow::selectKeys (editor, isTyping());
    // Zero means the focus is in our own window or nowhere, and the window remembered earlier
    // stays the one to return to.
    if (const auto outside = NativeWindow::focusOutside (editor); outside != 0)
        hostFocus = outside;
}

void HostKeyboard::globalFocusChanged (juce::Component*)
{
    // A text field of the editor took the keyboard (a name is asked for), or has let it go.
    const auto typing = isTyping();
    NativeWindow::selectKeys (editor, typing);
    if (typing)
    {
        // The host's window has to be noted before takeFocus(), after which the focus is our own
        // and there is nothing outside to find.
        if (const auto outside = NativeWindow::focusOutside (editor); outside != 0)
            hostFocus = outside;
        NativeWindow::takeFocus (editor);
    }
    else
        giveBack();
}

void HostKeyboard::mouseDown (const juce::MouseEvent&)
{
    giveBack();
}

// Repeated on release, for a focus that moved to the editor's window after the press was handled.
void HostKeyboard::mouseUp (const juce::MouseEvent&)
{
    giveBack();
}
} // namespace klev
