// libFuzzer target: any bytes as a saved state block (scripts/fuzz.sh runs it).
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static fuzz_checks::StateBlockChecker checker;
    if (const auto problem = checker.check (data, size); ! problem.empty())
    {
        std::fprintf (stderr, "state block: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
