#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** The neon backdrop: soft glows, two bundles of luminous curves and, in the plain variant, a fade
    into the background along the bottom and a dark halo behind the logo (centred logoOffsetY px
    below the middle of the logo column). vivid adds an opaque background and stronger glows.
    Draws straight into g in the panel's coordinates; the editor caches it. */
void paintNeonBackdrop (juce::Graphics& g, juce::Rectangle<int> bounds, bool vivid, int logoOffsetY);

/** Draws the backdrop from picture, rendering it first (at twice the size of bounds, for sharp
    output on high-density displays) when it does not hold a picture of that size. oneToOne keeps
    the picture reduced to the panel's size for painting at a scale of 1. */
void paintCachedNeonBackdrop (juce::Graphics& g,
                              juce::Rectangle<int> bounds,
                              juce::Image& picture,
                              juce::Image& oneToOne,
                              bool vivid,
                              int logoOffsetY);
} // namespace klev
