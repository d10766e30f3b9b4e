#pragma once

#include <juce_graphics/juce_graphics.h>

/** The five colours every surface is drawn from. Included by every unit that draws; each unit gets
    its own copy of the constants. */
namespace klev
{
const juce::Colour kBg{0xff10131c};    // window and panel background
const juce::Colour kPanel{0xff181d2a}; // raised surfaces, meter wells
const juce::Colour kCyan{0xff19f0d8};  // accent: value arcs, titles, meter bars
const juce::Colour kCream{0xfff7ecd2}; // text, pointers, markings
const juce::Colour kBlue{0xff3d8bff};  // on-colour of power and linked toggles

/** Highlights: alerts, negative bipolar values, markers. */
const juce::Colour kOrange{0xffff9f43};
} // namespace klev
