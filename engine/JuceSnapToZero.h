#pragma once

/** Read by every JUCE module (as JUCE_APP_CONFIG_HEADER) where the processor is not an Intel one.

    JUCE snaps its filters' states to zero (magnitudes up to 1e-8 become 0) only on Intel
    processors, and leaves them alone elsewhere; the engine's own filters snap on every processor,
    so that they compute the same numbers everywhere. With this, JUCE's filters do the same on
    every processor too: the tests hold the engine's oversampler and filter cascade to them bit
    for bit. The definition is JUCE's own for Intel processors. */
#define JUCE_SNAP_TO_ZERO(n)                                                                                 \
    if (! (n < -1.0e-8f || n > 1.0e-8f))                                                                     \
        n = 0;
