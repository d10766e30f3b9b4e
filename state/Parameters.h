#pragma once

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Character.h"

/** The IDs of the eight automatable parameters. Saved projects and host automation refer to
    these strings, so they never change. */
namespace ParamID
{
inline constexpr const char* bypass = "bypass";
inline constexpr const char* type = "type";
inline constexpr const char* drive = "drive";
inline constexpr const char* tone = "tone";
inline constexpr const char* flutter = "flutter";
inline constexpr const char* autogain = "autogain";
inline constexpr const char* mix = "mix";
inline constexpr const char* out = "out";

/** The order in which the host enumerates them. */
inline constexpr std::array<const char*, 8> hostOrder{bypass, type, drive, tone, flutter, autogain, mix, out};
} // namespace ParamID

/** Reading conventions shared by every reader of raw parameter values. */
namespace RawValue
{
/** A two-choice switch counts as on above 0.5. */
inline bool isOn (float raw) noexcept
{
    return raw > 0.5f;
}

/** The rounded "type" index; anything outside 1..3 sounds like "Tape". */
inline Character toCharacter (float raw) noexcept
{
    const auto index = juce::roundToInt (raw);
    return (index >= 1 && index <= 3) ? static_cast<Character> (index) : Character::tape;
}
} // namespace RawValue

/** The eight parameters as hosts see them: IDs, names, ranges, steps, defaults and units. Saved
    projects and host automation rely on every detail. */
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();
