#include "klev/UndoHistory.h"

namespace klev
{
namespace
{
// A gesture a host never ends must not hold the history for good: after this many polls with the
// values standing still, the change counts as settled anyway.
constexpr int pollsBeforeAnOpenGestureCounts = 8;
} // namespace

UndoHistory::UndoHistory (juce::AudioProcessor& processorToWatch)
    : processor (processorToWatch)
    , committed (captureValues (processorToWatch))
    , lastPolled (committed)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

UndoHistory::~UndoHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void UndoHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Hosts may end gestures they never began; the count never goes below zero.
    if (gestureIsStarting)
        ++openGestures;
    else
    {
        auto open = openGestures.load();
        while (open > 0 && ! openGestures.compare_exchange_weak (open, open - 1))
        {
        }
    }
}

void UndoHistory::poll()
{
    const auto now = captureValues (processor);
    const auto still = sameValues (now, lastPolled);
    lastPolled = now;
    if (sameValues (now, committed))
    {
        pollsInGesture = 0;
        return;
    }
    if (! still)
        return;
    if (openGestures.load() > 0 && ++pollsInGesture < pollsBeforeAnOpenGestureCounts)
        return;
    pollsInGesture = 0;
    undoSteps.push_back (committed);
    if (undoSteps.size() > maximumSteps)
        undoSteps.pop_front();
    redoSteps.clear();
    committed = now;
}

void UndoHistory::commitPending()
{
    const auto now = captureValues (processor);
    if (! sameValues (now, committed))
    {
        undoSteps.push_back (committed);
        if (undoSteps.size() > maximumSteps)
            undoSteps.pop_front();
        redoSteps.clear();
        committed = now;
    }
}

void UndoHistory::stepTo (std::deque<ParameterValues>& from, std::deque<ParameterValues>& to)
{
    // A change still moving is finished first, so that it is what gets undone.
    commitPending();
    if (from.empty())
        return;
    to.push_back (committed);
    applyValues (processor, from.back());
    from.pop_back();
    // What the parameters hold after the host's round trip, so the step itself is not recorded.
    committed = lastPolled = captureValues (processor);
}

bool UndoHistory::hasPendingChange()
{
    return ! sameValues (captureValues (processor), committed);
}

void UndoHistory::undo()
{
    stepTo (undoSteps, redoSteps);
}

void UndoHistory::redo()
{
    stepTo (redoSteps, undoSteps);
}

void UndoHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    committed = lastPolled = captureValues (processor);
    pollsInGesture = 0;
}

UndoHistory::Steps UndoHistory::takeSteps()
{
    commitPending();
    Steps steps{std::move (undoSteps), std::move (redoSteps)};
    clear();
    return steps;
}

void UndoHistory::restoreSteps (Steps steps)
{
    clear();
    undoSteps = std::move (steps.undo);
    redoSteps = std::move (steps.redo);
}
} // namespace klev
