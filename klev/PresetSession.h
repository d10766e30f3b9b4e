#pragma once

#include "klev/UndoHistory.h"

namespace klev
{
/** What an instance's preset bar shows and keeps: the current preset's name and the values it was
    loaded with (so the bar can tell when a parameter has moved away from it), two A/B slots of
    settings, and the undo history. Owned by the processor, so it outlives the editor; the name and
    the slots are saved with the instance's state, the history is not. Message thread. */
class PresetSession
{
public:
    static const juce::Identifier treeType;

    explicit PresetSession (juce::AudioProcessor& processor);

    juce::String getPresetName() const { return presetName; }

    /** Whether a parameter has moved away from the current preset's values. */
    bool isModified();

    /** Sets the parameters to a preset's values and shows its name. */
    void loadPreset (const juce::String& name, const ParameterValues& values);

    /** Marks the current values as the preset of that name (just saved, say). */
    void nameCurrentValues (const juce::String& name);

    /** The current preset has a new name; its values stay. */
    void renamePreset (const juce::String& newName);

    /** Every parameter to its default, with no preset name. */
    void initialise();

    /** 0 for A, 1 for B. */
    int getActiveSlot() const noexcept { return activeSlot; }

    /** Keeps the current settings in the active slot and loads the other one's (the first switch
        to B starts B as a copy of A). Each slot keeps its own undo history: switching back finds
        it as it was. */
    void switchSlot();

    /** Copies the active slot's settings into the other one, which can undo the copy. */
    void copyToOtherSlot();

    UndoHistory& getHistory() noexcept { return history; }
    juce::AudioProcessor& getProcessor() noexcept { return processor; }

    /** The name and slots as a tree for the saved state; invalid when there is nothing to keep (no
        name, slot A, B never used), so that such a state saves exactly as before. */
    juce::ValueTree toTree();

    /** Restores from toTree's form; an invalid tree forgets the name and the slots. Values the tree
        does not hold (or holds damaged) are taken from the current parameters. Clears the undo
        history, as a restored state is a new start. */
    void restore (const juce::ValueTree& tree);

private:
    struct Slot
    {
        juce::String presetName;
        ParameterValues presetValues, values;
        UndoHistory::Steps steps;
    };

    juce::AudioProcessor& processor;
    juce::String presetName;
    ParameterValues presetValues;
    int activeSlot = 0;
    std::optional<Slot> otherSlot;
    UndoHistory history;

    JUCE_DECLARE_NON_COPYABLE (PresetSession)
};
} // namespace klev
