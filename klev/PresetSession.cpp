/*
 * Keeps the preset name and a snapshot of its values beside the processor's live parameters, and
 * tells a modified preset by comparing the two. The active slot is never stored whole: its
 * settings are the live parameters, and only the other slot is held as a record. Switching and
 * copying therefore capture the parameters first, and carry each slot's undo steps along with its
 * values. The saved tree likewise leaves out the active values, so restore expects the parameters
 * to be in place already.
 */
#include "klev/PresetSession.h"

namespace klev
{
const juce::Identifier PresetSession::treeType{"PRESET_BAR"};

namespace
{
const juce::Identifier presetProperty{"preset"};
const juce::Identifier slotProperty{"slot"};
const juce::Identifier presetValuesType{"PRESET_VALUES"};
const juce::Identifier otherSlotType{"OTHER_SLOT"};

/** Names are shown on one line and saved in a state block; anything beyond a sensible length, and
    line breaks, are dropped. */
juce::String cleanName (const juce::String& name)
{
    // Trimming comes last, so a cut that ends on a space leaves none behind. A name of spaces
    // alone becomes empty, which counts as no preset.
    return name.removeCharacters ("\r\n\t").substring (0, 100).trim();
}
} // namespace

PresetSession::PresetSession (juce::AudioProcessor& processorToKeep)
    : processor (processorToKeep)
    , history (processorToKeep)
{
}

bool PresetSession::isModified()
{
    return presetName.isNotEmpty() && ! sameValues (captureValues (processor), presetValues);
}

void PresetSession::loadPreset (const juce::String& name, const ParameterValues& values)
{
    applyValues (processor, values);
    nameCurrentValues (name);
}

void PresetSession::nameCurrentValues (const juce::String& name)
{
    presetName = cleanName (name);
    // Read back from the processor rather than taken from the caller, so isModified compares two
    // captures of the same kind.
    presetValues = captureValues (processor);
}

void PresetSession::renamePreset (const juce::String& newName)
{
    presetName = cleanName (newName);
}

void PresetSession::initialise()
{
    applyValues (processor, defaultValues (processor));
    presetName = {};
    presetValues = {};
}

void PresetSession::switchSlot()
{
    Slot current{presetName, presetValues, {}, history.takeSteps()};
    current.values = captureValues (processor); // after the steps, which finish a change still moving
    // On the first switch the next slot copies the current one but starts with no undo steps. This
    // must come before current is moved away.
    auto next = otherSlot.has_value() ? std::move (*otherSlot)
                                      : Slot{current.presetName, current.presetValues, current.values, {}};
    otherSlot = std::move (current);
    applyValues (processor, next.values);
    presetName = next.presetName;
    presetValues = next.presetValues;
    activeSlot = 1 - activeSlot;
    history.restoreSteps (std::move (next.steps));
}

void PresetSession::copyToOtherSlot()
{
    auto steps = otherSlot.has_value() ? std::move (otherSlot->steps) : UndoHistory::Steps{};
    // Equal values add no step, so the other slot's redo steps survive a copy that changes
    // nothing.
    if (otherSlot.has_value() && ! sameValues (otherSlot->values, captureValues (processor)))
    {
        steps.undo.push_back (otherSlot->values);
        steps.redo.clear();
        // With the limit reached, the push makes one step too many and the oldest goes.
        if (steps.undo.size() > UndoHistory::maximumSteps)
            steps.undo.pop_front();
    }
    otherSlot = Slot{presetName, presetValues, captureValues (processor), std::move (steps)};
}

juce::ValueTree PresetSession::toTree()
{
    if (presetName.isEmpty() && activeSlot == 0 && ! otherSlot)
        return {};
    juce::ValueTree tree (treeType);
    if (presetName.isNotEmpty())
    {
        tree.setProperty (presetProperty, presetName, nullptr);
        tree.appendChild (valuesToTree (processor, presetValues, presetValuesType), nullptr);
    }
    tree.setProperty (slotProperty, activeSlot == 0 ? "A" : "B", nullptr);
    if (otherSlot)
    {
        auto other = valuesToTree (processor, otherSlot->values, otherSlotType);
        if (otherSlot->presetName.isNotEmpty())
        {
            other.setProperty (presetProperty, otherSlot->presetName, nullptr);
            other.appendChild (valuesToTree (processor, otherSlot->presetValues, presetValuesType), nullptr);
        }
        tree.appendChild (other, nullptr);
    }
    return tree;
}

void PresetSession::restore (const juce::ValueTree& tree)
{
    const auto current = captureValues (processor);
    presetName = cleanName (tree[presetProperty].toString());
    presetValues = presetName.isEmpty()
                       ? ParameterValues{}
                       : valuesFromTree (processor, tree.getChildWithName (presetValuesType), current);
    // Anything but "B" means A, including the missing property of an invalid tree.
    activeSlot = tree[slotProperty].toString() == "B" ? 1 : 0;
    otherSlot.reset();
    if (const auto other = tree.getChildWithName (otherSlotType); other.isValid())
    {
        Slot slot;
        slot.values = valuesFromTree (processor, other, current);
        slot.presetName = cleanName (other[presetProperty].toString());
        // Gaps are filled from the slot's own values, not the live ones, so a missing value does
        // not make that slot look modified.
        if (slot.presetName.isNotEmpty())
            slot.presetValues =
                valuesFromTree (processor, other.getChildWithName (presetValuesType), slot.values);
        otherSlot = std::move (slot);
    }
    history.clear();
}
} // namespace klev
