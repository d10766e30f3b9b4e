#pragma once

#include <vector>

#include "engine/Character.h"
#include "engine/Oversampling.h"
#include "tools/measure/Table.h"

/** The measurements of the report, each run through the real processor and returned as one
    table whose caption says how it was made. */
namespace measurements
{
/** Each character at drive 0, 12, 24 and 36 dB: output against input of a slow full-scale ramp,
    beside the curve the editor draws. */
Table transferCurves();

/** Harmonics 2 to 10 of a 1 kHz sine at -12 dBFS through each character at 18 dB. */
Table harmonics();

/** THD and THD+N of a 1 kHz sine at -12 dBFS against drive, per character. */
Table distortionAgainstDrive (const std::vector<double>& drives);

/** The output level of a 1 kHz sine at -12 dBFS against drive, with auto gain on and off. */
Table levelAgainstDrive();

/** Magnitude responses of the tone tilt, Tape's filters, Fuzz's low-pass and the tilt at four
    rates, from impulses small enough to keep the curves linear. */
Table filterResponses();

/** The pitch of a 1 kHz tone through Tape with flutter at 50 and 100 %, over 4 s. */
Table flutter();

/** The spectrogram of a 20 Hz to 20 kHz log sweep at -6 dBFS through a character at 24 dB, at
    one quality. */
Table aliasSweep (Character character, Oversampling quality);

/** The energy that is not harmonic of a 9.5 kHz sine at -6 dBFS, per character at 24 dB, beside
    the same curve computed at 64x in double precision. */
Table aliasTable();

/** Latency at each rate, and the null tests of mix 0 and bypass against the delayed input. */
Table alignment();

/** The engine's constants that the report's text quotes. */
Table engineConstants();
} // namespace measurements
