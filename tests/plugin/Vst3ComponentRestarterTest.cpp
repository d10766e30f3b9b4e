// The VST3 restart requests: when and on which thread they reach the host, and that none reaches
// a controller that has ended, even while one is in progress on the message thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/Vst3ComponentRestarter.h"

namespace
{
// Drives a restarter against a fake host that records the flags and thread of each call it gets.
// The tests ask for restarts from the message thread and from others, pump the message loop by
// hand so that posted requests arrive, then compare the recorded flags. An optional hook runs
// inside the call, which lets a test end the restarter while the host is still handling it.
struct Host
{
    std::vector<int32_t> received;
    std::vector<std::thread::id> threads;
    std::function<void()> duringCall;

    void restartComponentOnMessageThread (int32_t flags)
    {
        received.push_back (flags);
        threads.push_back (std::this_thread::get_id());
        if (duringCall)
            duringCall();
    }
};

using Restarter = Vst3ComponentRestarter<Host>;

void runMessageLoop()
{
    // The calling thread dispatches queued messages for 20 ms; a deferred restart stays pending
    // until then.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST (Vst3ComponentRestarter, restartsAtOnceOnTheMessageThreadLaterOtherwiseAndNeverWithNoFlags)
{
    Host host;
    Restarter restarter (host);

    restarter.restart (0);
    restarter.restartLater (0);
    runMessageLoop();
    EXPECT_TRUE (host.received.empty());

    restarter.restart (1);
    EXPECT_EQ (host.received, std::vector<int32_t>{1});

    // Asked twice before the loop runs: told once, with both.
    restarter.restartLater (2);
    // Flags join bit by bit, 2 | 4 = 6, so the loop delivers one call with 6.
    restarter.restartLater (4);
    EXPECT_EQ (host.received.size(), 1u);
    runMessageLoop();
    EXPECT_EQ (host.received, (std::vector<int32_t>{1, 6}));

    // From another thread (the audio thread, say): later, on the message thread.
    std::thread ([&] { restarter.restart (8); }).join();
    runMessageLoop();
    ASSERT_EQ (host.received, (std::vector<int32_t>{1, 6, 8}));
    EXPECT_EQ (host.threads.back(), std::this_thread::get_id());
}

TEST (Vst3ComponentRestarter, nothingReachesAControllerThatEndedWithARestartPending)
{
    for (const bool endedByTerminate : {true, false})
    {
        SCOPED_TRACE (endedByTerminate ? "terminate" : "destruction");
        Host host;
        {
            Restarter restarter (host);
            restarter.restartLater (1);
            std::thread ([&] { restarter.restart (2); }).join();
            if (endedByTerminate)
            {
                restarter.cancel();
                // Requests made after cancel are dropped too, even restart on the message thread,
                // which otherwise calls the host at once.
                restarter.restartLater (4);
                restarter.restart (8);
            }
        }
        runMessageLoop();
        EXPECT_TRUE (host.received.empty());
    }
}

TEST (Vst3ComponentRestarter, aControllerEndingOnAnotherThreadWaitsForTheCallInProgress)
{
    Host host;
    auto restarter = std::make_unique<Restarter> (host);
    std::atomic<bool> inCall = false, callReturned = false, endedAfterTheCall = false;
    host.duringCall = [&]
    {
        inCall = true;
        // Holds the call open, so a reset that did not wait would finish first and read
        // callReturned as false.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        callReturned = true;
    };
    restarter->restartLater (1);
    std::thread ending (
        [&]
        {
            // The ending starts only once the host is inside the call; any earlier, the reset
            // would just drop the pending restart.
            while (! inCall)
                std::this_thread::yield();
            restarter.reset();
            endedAfterTheCall = callReturned.load();
        });
    runMessageLoop();
    ending.join();
    EXPECT_TRUE (endedAfterTheCall);
    EXPECT_EQ (host.received, std::vector<int32_t>{1});
}

TEST (Vst3ComponentRestarter, aHostMayEndTheControllerFromItsOwnHandler)
{
    Host host;
    auto restarter = std::make_unique<Restarter> (host);
    // The restarter is destroyed on the very thread that is making the call, so its end must not
    // wait for that call to return.
    host.duringCall = [&] { restarter.reset(); };
    restarter->restartLater (1);
    restarter->restartLater (2);
    runMessageLoop();
    EXPECT_EQ (host.received, std::vector<int32_t>{3});
    EXPECT_EQ (restarter, nullptr);
}
