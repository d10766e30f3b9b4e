#pragma once

#include "engine/Oversampling.h"

#include <string>
#include <vector>

#include "engine/Character.h"

/** The settings of one measurement: every parameter, set explicitly. The defaults isolate the
    curve: no tilt, no flutter, no auto gain, fully wet, unity output. */
struct Settings
{
    Character type = Character::tape;
    double drive = 0.0, tone = 0.0, flutter = 0.0;
    bool autoGain = false;
    double mix = 100.0, out = 0.0;
    bool bypass = false;
    Oversampling oversampling = defaultOversampling;

    /** "Tube, drive 18 dB, tone 0 %, ..." for the report's captions. */
    std::string describe() const;
};

/** What the processor made of a signal, and the latency it reported. */
struct Rendered
{
    std::vector<float> left, right;
    int latency = 0;
};

/** Runs a signal, on both input channels, through a fresh SaturationProcessor at this rate in
    blocks of 512 samples, as a host restoring a project would: the settings first, then
    prepareToPlay. The tape drift follows the same fixed seed as the sound fingerprints, so that
    every run gives the same numbers. */
Rendered render (const Settings& settings, double rate, const std::vector<float>& input);

const char* characterName (Character c);

/** The four characters in the order of the "type" choice. */
inline constexpr Character allCharacters[] = {
    Character::tape, Character::tube, Character::transistor, Character::fuzz};
