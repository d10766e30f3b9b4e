#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <juce_events/juce_events.h>

/** Tells a VST3 host to restart the component (restartComponent), the way JUCE's VST3 wrapper
    needs it, with one set of pending flags for every caller:
    - restart() calls at once on the message thread and later from any other thread, audio thread
      included (no allocation, no lock there);
    - restartLater() always calls later, from the message loop: for calls the host makes while it
      may hold a lock that its restartComponent handler takes too (setComponentState);
    - a call arrives on JUCE's message thread: the host's UI thread where the host runs JUCE's
      messages (an IRunLoop on Linux; the main thread elsewhere), otherwise JUCE's own message
      thread, as for every restart JUCE's wrapper makes;
    - flags of 0 never reach the host;
    - after cancel() (the controller's terminate) or destruction, nothing reaches the listener: a
      call in progress on the message thread finishes first, and the pending state outlives the
      owner until the message loop has dropped its last message.

    Listener has restartComponentOnMessageThread (int32 flags). */
template <typename Listener>
class Vst3ComponentRestarter
{
public:
    explicit Vst3ComponentRestarter (Listener& listener)
        : pending (std::make_shared<Pending> (listener))
    {
    }

    ~Vst3ComponentRestarter() { cancel(); }

    Vst3ComponentRestarter (const Vst3ComponentRestarter&) = delete;
    Vst3ComponentRestarter& operator= (const Vst3ComponentRestarter&) = delete;

    void restart (int32_t flags)
    {
        if (pending == nullptr || flags == 0)
            return;
        pending->flags.fetch_or (flags);
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            pending->deliver();
        else
            pending->triggerAsyncUpdate();
    }

    void restartLater (int32_t flags)
    {
        if (pending == nullptr || flags == 0)
            return;
        pending->flags.fetch_or (flags);
        pending->triggerAsyncUpdate();
    }

    /** Nothing reaches the listener after this returns. Not for the audio thread. */
    void cancel()
    {
        if (pending == nullptr)
            return;
        auto last = std::move (pending);
        {
            const std::scoped_lock lock (last->lock); // waits for a call in progress elsewhere
            last->listener = nullptr;
        }
        // A posted message, or a call this very thread is inside (a host that ends the controller
        // from its restartComponent handler), still uses the pending state: the message loop
        // releases it after them.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([last]() mutable { last.reset(); });
    }

private:
    struct Pending final : public juce::AsyncUpdater
    {
        explicit Pending (Listener& l)
            : listener (&l)
        {
        }

        ~Pending() override { cancelPendingUpdate(); }

        void handleAsyncUpdate() override { deliver(); }

        void deliver()
        {
            // Recursive: the host may call back into the controller, or end it, from its handler.
            const std::scoped_lock guard (lock);
            const auto toSend = flags.exchange (0);
            if (listener != nullptr && toSend != 0)
                listener->restartComponentOnMessageThread (toSend);
        }

        std::recursive_mutex lock;
        Listener* listener;
        std::atomic<int32_t> flags{0};
    };

    std::shared_ptr<Pending> pending;
};
