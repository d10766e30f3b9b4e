// Hands a window's minimum size and proportions to the X11 window manager over JUCE's own display
// connection; other platforms get an empty function, so callers need no platform check.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1 // the X11 types and JUCE's X11 helpers, for this file only

#include "klev/WindowSizeHints.h"

namespace klev
{
#if JUCE_LINUX || JUCE_BSD
void setWindowSizeHints (const juce::Component& window,
                         juce::Point<int> minimum,
                         juce::Point<int> base,
                         juce::Point<int> aspect)
{
    // A window without a native peer has no X11 handle, so hints asked for before it is on the
    // desktop are dropped.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto* peer = window.getPeer();
    if (system == nullptr || ! system->isX11Available() || peer == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* hints = x->xAllocSizeHints();
    if (hints == nullptr)
        return;
    hints->flags = PMinSize | PBaseSize | PAspect;
    hints->min_width = minimum.x;
    hints->min_height = minimum.y;
    hints->base_width = base.x;
    hints->base_height = base.y;
    // Equal minimum and maximum pin one ratio: with base 0 x 26 and aspect 4:3, 800 x 626 fits.
    hints->min_aspect.x = hints->max_aspect.x = aspect.x;
    hints->min_aspect.y = hints->max_aspect.y = aspect.y;
    x->xSetWMNormalHints (system->getDisplay(), (::Window) peer->getNativeHandle(), hints);
    x->xFree (hints);
}
#else
void setWindowSizeHints (const juce::Component&, juce::Point<int>, juce::Point<int>, juce::Point<int>) {}
#endif
} // namespace klev
