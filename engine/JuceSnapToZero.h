#pragma once

/** Read by every JUCE module (as JUCE_APP_CONFIG_HEADER).

    JUCE snaps its filters' states to zero at the end of every block (magnitudes up to 1e-8 become
    0), on Intel processors only. A snap at block ends makes the sound depend on where the host
    cuts its blocks: a host calling with one sample at a time snaps 512 times as often as one
    calling with 512. The engine's own filters never snap; flush-to-zero, on while the engine
    runs, keeps decaying states out of the denormal range instead. With this, JUCE's filters leave
    their states alone on every processor too (JUCE's own definition for the others), so the tests
    can hold the engine's oversampler and filter cascade to them bit for bit. */
#define JUCE_SNAP_TO_ZERO(n) ignoreUnused (n)
