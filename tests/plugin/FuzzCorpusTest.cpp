// Replays the fuzzers' committed seed corpus through the same invariant checks they apply, so
// every case a fuzzer was seeded with (and every finding added to the corpus) stays covered.
#include <gtest/gtest.h>

#include "tests/fuzz/FuzzChecks.h"

namespace
{
juce::Array<juce::File> corpus (const char* target)
{
    const auto folder = juce::File (KLEV_FUZZ_CORPUS_DIR).getChildFile (target);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.sort();
    return files;
}
} // namespace

TEST (FuzzCorpus, stateBlocks)
{
    fuzz_checks::StateBlockChecker checker;
    const auto files = corpus ("state_block");
    ASSERT_GE (files.size(), 10);
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        EXPECT_EQ (checker.check (data.getData(), data.getSize()), "") << file.getFileName();
    }
}

TEST (FuzzCorpus, scaleFiles)
{
    const auto files = corpus ("scale_file");
    ASSERT_GE (files.size(), 5);
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        EXPECT_EQ (fuzz_checks::checkScaleText (data.getData(), data.getSize()), "") << file.getFileName();
    }
}
