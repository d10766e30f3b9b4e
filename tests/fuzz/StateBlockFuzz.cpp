// libFuzzer target: any bytes as a saved state block (scripts/fuzz.sh runs it).
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never torn down: libFuzzer ends its processes with exit(), and JUCE's shutdown at that point
    // would race the other static destructors.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* checker = new fuzz_checks::StateBlockChecker();
    juce::ignoreUnused (juce);
    if (const auto problem = checker->check (data, size); ! problem.empty())
    {
        std::fprintf (stderr, "state block: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
