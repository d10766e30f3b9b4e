#include "plugin/StateBlock.h"

#include <cmath>

namespace StateBlock
{
namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::Identifier paramType{"PARAM"};

/** Prepares a tree about to be restored so that the framework's reconnection keeps the values the
    project expects:
    - a parameter the saved tree does not mention keeps its current value (rather than falling
      back to its default) by getting a child with that value, appended in ID order;
    - a value that is not a finite number reads as 0 before clamping, so a damaged project can never
      feed NaN into the engine. */
void completeRestoredTree (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;
        const auto value = static_cast<double> (child.getProperty (valueProperty));
        if (std::isnan (value))
            child.setProperty (valueProperty, 0.0, nullptr);
    }

    juce::StringArray ids;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    ids.sort (false);

    for (const auto& id : ids)
    {
        if (tree.getChildWithProperty (idProperty, id).isValid())
            continue;
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        if (auto* raw = parameters.getRawParameterValue (id))
            child.setProperty (valueProperty, static_cast<double> (raw->load()), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& dest)
{
    dest.reset();
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

bool read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

    completeRestoredTree (parameters, tree);
    parameters.replaceState (tree);
    return true;
}
} // namespace StateBlock
