#pragma once

#include <juce_graphics/juce_graphics.h>

/** Shrinks an image to size x size by averaging, for every output pixel, the exact area of the
    source it covers (fractional edges weighted by their overlap), with colour weighted by alpha so
    transparent pixels lend no colour to the edges. Unlike sampling, no detail is skipped at large
    reduction factors. The source must be square and at least as large as the output. */
juce::Image areaDownscale (const juce::Image& source, int size);
