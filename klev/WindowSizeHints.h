#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** What the window manager is asked to keep a top-level window to while it resizes it (JUCE asks
    only for windows with a native title bar; its own border's drags are the window manager's too):
    no smaller than minimum, and, the base size taken off, in the aspect's proportions. All in
    physical pixels. On X11 these are the window's WM_NORMAL_HINTS; elsewhere nothing is done. */
void setWindowSizeHints (const juce::Component& window,
                         juce::Point<int> minimum,
                         juce::Point<int> base,
                         juce::Point<int> aspect);
} // namespace klev
