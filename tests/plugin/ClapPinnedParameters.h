#pragma once

#include <array>

#include <clap/clap.h>

namespace clap_test_host
{
/** A parameter as a CLAP host sees it. The IDs are what hosts store in projects and automation
    lanes: they never change from release to release. */
struct PinnedParameter
{
    const char* id;
    clap_id clapId;
    const char* name;
    double min, max, defaultValue;
    bool stepped;
};

/** In host order. */
inline constexpr std::array<PinnedParameter, 8> pinned{{
    {"bypass", 0xae186ce8, "Bypass", 0.0, 1.0, 0.0, true},
    {"type", 0x00368f3a, "Type", 0.0, 3.0, 0.0, true},
    {"drive", 0x05b6998a, "Drive", 0.0, 36.0, 9.0, false},
    {"tone", 0x00366972, "Tone", -100.0, 100.0, 0.0, false},
    {"flutter", 0xd2ae381c, "Flutter", 0.0, 100.0, 0.0, false},
    {"autogain", 0x55c9b9ae, "Auto Gain", 0.0, 1.0, 1.0, true},
    {"mix", 0x0001a65c, "Mix", 0.0, 100.0, 100.0, false},
    {"out", 0x0001af4e, "Output", -24.0, 12.0, 0.0, false},
}};
} // namespace clap_test_host
