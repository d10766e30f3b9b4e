// Counts heap allocations made by this thread while the processor runs, through replaced global
// operator new/delete. The audio thread must not allocate in blocks of the announced size, even
// while every parameter is being automated.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/TestHelpers.h"

namespace
{
// Both are per thread, so allocations on other threads are not counted and the counter needs no
// locking.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

// Serves both throwing forms of new. malloc (0) may return null, which new must not do, so a
// request for 0 bytes asks for 1.
void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
// Counts for itself instead of calling allocate, because failure must come back here as null and
// not as an exception.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
// The scalar form does the counting, so an array request adds one and not two.
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
// All the forms of new above get their memory from malloc, so every matching delete has to hand it
// back to free.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

using namespace testing_support;

namespace
{
// The counter restarts at 0 on each call, so results can be added up by the caller. Wrapping the
// lambda in a std::function happens before counting is switched on, so an allocation made there is
// not charged to the work.
long countAllocationsWhile (const std::function<void()>& work)
{
    allocationCount = 0;
    countingAllocations = true;
    work();
    countingAllocations = false;
    return allocationCount;
}
} // namespace

TEST (Realtime, noAllocationInAnnouncedBlocksWhileEveryParameterIsAutomated)
{
    for (const auto& [blockSize, quality] : {std::pair{64, Oversampling::x4},
                                             std::pair{512, Oversampling::x4},
                                             std::pair{512, Oversampling::x16}})
    {
        SaturationProcessor p;
        p.getEngine().setOversampling (quality);
        p.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);

        long allocations = 0;
        bool slept = false;
        for (int block = 0; block < 2000; ++block)
        {
            // Sweep every parameter: drive and tone cross the redesign thresholds over and over.
            const auto phase = (float) block / 2000.0f;
            set (p, ParamID::drive, 36.0f * std::abs (std::sin (phase * 20.0f)));
            set (p, ParamID::tone, 100.0f * std::sin (phase * 13.0f));
            set (p, ParamID::type, (float) ((block / 50) % 4));
            set (p, ParamID::flutter, 100.0f * phase);
            set (p, ParamID::mix, 100.0f * std::abs (std::cos (phase * 7.0f)));
            set (p, ParamID::out, -24.0f + 36.0f * phase);
            set (p, ParamID::autogain, (block / 100) % 2 == 0 ? 1.0f : 0.0f);
            set (p, ParamID::bypass, (block / 300) % 2 == 0 ? 0.0f : 1.0f);
            if (quality != Oversampling::x4 && block % 150 == 0) // the editor changing the quality
                p.setOversampling (std::array{Oversampling::x16,
                                              Oversampling::x4,
                                              Oversampling::x8}[(size_t) (block / 150) % 3]);

            // A long silence in the middle: the engine falls asleep past the tail and wakes again.
            const auto silent = block >= 800 && block < 1600;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, silent ? 0.0f : random.nextFloat() - 0.5f);

            allocations += countAllocationsWhile ([&] { p.processBlock (buffer, midi); });
            slept = slept || p.getEngine().isAsleep();
        }
        EXPECT_EQ (allocations, 0) << "block size " << blockSize << ", " << factorOf (quality) << "x";
        EXPECT_TRUE (slept);
        EXPECT_FALSE (p.getEngine().isAsleep());
        EXPECT_GT (p.getEngine().getFilterDesignCount(), 100); // redesigns did happen
    }
}

TEST (Realtime, theCounterSeesAllocations)
{
    // Guards the test above against a counter that never counts.
    const auto counted = countAllocationsWhile ([] { std::vector<int> v (100); });
    // A vector built with its size known asks for its storage once, so the count is exactly 1.
    EXPECT_EQ (counted, 1);
}

TEST (Realtime, noAllocationInBlocksLongerThanAnnounced)
{
    SaturationProcessor p;
    // Flutter is 0 by default, so it is raised to have it working during the counted calls.
    set (p, ParamID::flutter, 50.0f);
    p.prepareToPlay (48000.0, 128);
    juce::MidiBuffer midi;
    juce::Random random (5);
    long allocations = 0;
    // The lengths cover several relations to the announced 128: 1000 is seven times 128 with 104
    // left over, 4096 is exactly 32 times, and 129 leaves a single sample. The last 128 checks
    // that an ordinary block still works after the long ones.
    for (const auto n : {128, 1000, 4096, 129, 128})
    {
        juce::AudioBuffer<float> buffer (2, n); // allocated here, outside the counted call
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        allocations += countAllocationsWhile ([&] { p.processBlock (buffer, midi); });
    }
    EXPECT_EQ (allocations, 0);
}
