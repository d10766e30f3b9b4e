#pragma once

#include "engine/Character.h"

/** What an alias-free implementation of a curve would show: the curve in double precision at 64
    times the rate, driven by a sine of `cyclesPerPeriod` cycles in every `periodSamples` samples
    of the base rate, then an ideal low-pass at half the base rate. Returns the energy that is not
    harmonic of the sine, against its fundamental, in dBc (what little aliasing the 64x rate
    itself still folds back). */
double aliasFreeNonHarmonicDbc (
    Character character, double driveDb, double amplitude, int cyclesPerPeriod, int periodSamples);
