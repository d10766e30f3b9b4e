// libFuzzer target: any bytes as the window-size file's text (scripts/fuzz.sh runs it).
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto problem = fuzz_checks::checkScaleText (data, size); ! problem.empty())
    {
        std::fprintf (stderr, "scale file: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
