#pragma once

#include <atomic>
#include <deque>

#include "klev/ParameterValues.h"

namespace klev
{
/** Undo and redo of a processor's parameter changes, whether they come from the editor or the host.

    The history looks at the parameters when it is polled (message thread, a few times a second):
    a change becomes one step once it has settled, that is once no parameter is in a gesture and
    the values are those of the last poll. So a knob's drag, or a host's automation move, is one
    step, and nothing runs on the audio thread but an atomic count of open gestures. */
class UndoHistory final : private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr size_t maximumSteps = 100;

    explicit UndoHistory (juce::AudioProcessor& processor);
    ~UndoHistory() override;

    /** Records a settled change as a step. Message thread. */
    void poll();

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }

    /** Whether the values have moved since the last step (a change not yet settled). */
    bool hasPendingChange();

    /** Go back to the values before the last step (a change not yet settled counts as a step). */
    void undo();
    void redo();

    /** Forgets every step; the current values become the starting point. */
    void clear();

    /** The steps on both sides of the current values, which a slot of settings keeps while
        another slot is active. */
    struct Steps
    {
        std::deque<ParameterValues> undo, redo;
    };

    /** Hands over the steps (a change still moving counts as one) and starts afresh. */
    Steps takeSteps();

    /** Continues from steps taken earlier; the current values become the present between them. */
    void restoreSteps (Steps steps);

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool gestureIsStarting) override;

    void commitPending();
    void stepTo (std::deque<ParameterValues>& from, std::deque<ParameterValues>& to);

    juce::AudioProcessor& processor;
    ParameterValues committed, lastPolled;
    std::deque<ParameterValues> undoSteps, redoSteps;
    std::atomic<int> openGestures{0};
    int pollsInGesture = 0;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace klev
