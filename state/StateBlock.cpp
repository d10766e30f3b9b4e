#include "state/StateBlock.h"

#include "klev/Utf8.h"
#include "state/StateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace StateBlock
{
namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::Identifier paramType{"PARAM"};

/** The decimal number a text starts with (after white space), as a double; 0 when there is none,
    plus or minus infinity beyond the range of double. Independent of the C locale. */
double leadingNumber (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    auto end = utf8.find_first_not_of ("+-0123456789.eE");
    const auto number = utf8.substr (0, end);
    const auto signless = ! number.empty() && number[0] == '+' ? number.substr (1) : number;
    if (signless.empty() || signless[0] == '+')
        return 0.0;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (signless.data(), signless.data() + signless.size(), value);
    if (error == std::errc::result_out_of_range)
    {
        // Too large or too small for double: decide by the exponent's sign.
        const auto exponent = signless.find_first_of ("eE");
        const auto tiny = exponent != std::string::npos && signless.find ('-', exponent) == exponent + 1;
        const auto negative = signless[0] == '-';
        return tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return error == std::errc() ? value : 0.0;
}

/** Prepares a tree about to be restored so that the framework's reconnection keeps the values the
    project expects:
    - a parameter the saved tree does not mention keeps its current value (rather than falling
      back to its default) by getting a child with that value, appended in ID order;
    - every value is read here, once, as its leading decimal number, and stored as the number the
      parameter will take: JUCE's own text-to-number reading overflows on long exponents;
    - a value that is not a number reads as 0 before clamping, so a damaged project can never
      feed NaN into the engine. The framework attaches a parameter to any child whose "id" names
      it, whatever the child's tag, so the rules apply to all of those. */
void completeRestoredTree (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        auto* parameter = parameters.getParameter (child[idProperty].toString());
        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;
        // Stored already clamped and snapped, as the parameter will hold it, so the tree never
        // keeps a text (such as "inf") that would read differently next time.
        const auto value = leadingNumber (child[valueProperty].toString());
        const auto& range = parameter->getNormalisableRange();
        const auto legal = range.snapToLegalValue (static_cast<float> (
            std::isnan (value) ? 0.0 : std::clamp (value, (double) range.start, (double) range.end)));
        child.setProperty (valueProperty, static_cast<double> (legal), nullptr);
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

/** XML forbids an attribute twice in one element; JUCE's tree would keep both, and a parameter
    would then play one value while the project saves the other. Checked on the tree, where
    "base64:value" has become "value" too, and where property names are pooled identifiers. */
bool repeatsAProperty (const juce::ValueTree& tree)
{
    const auto count = tree.getNumProperties();
    for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (tree.getPropertyName (i) == tree.getPropertyName (j))
                return true;
    for (const auto& child : tree)
        if (repeatsAProperty (child))
            return true;
    return false;
}

void writeTree (const juce::ValueTree& tree, juce::MemoryBlock& dest)
{
    dest.reset();
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

/** JUCE's writer escapes every character outside a small set ("&#18;" for one byte, "&#233;" for
    two), so a restored tree can save back a longer block with more references than the one it
    came from. A project must never save a state it cannot reopen: the tree is taken only if the
    block it writes passes the same checks. */
bool savesBackWhatItReads (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    writeTree (tree, block);
    return block.getSize() > 9
           && StateText::isSafeToParse (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

/** The XML text inside the envelope (magic, length, text, zero byte), or nothing when the envelope
    or its UTF-8 is broken or the text has a shape no saved block has. */
std::optional<juce::String> envelopedText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return std::nullopt;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return std::nullopt;
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return std::nullopt;
    const auto textBytes = static_cast<size_t> (std::min (length, sizeInBytes - 8));
    if (! StateText::isSafeToParse (bytes + 8, textBytes) || ! klev::isValidUtf8 (bytes + 8, textBytes))
        return std::nullopt;
    return juce::String::fromUTF8 (bytes + 8, static_cast<int> (textBytes));
}

/** The block's tree, checked; invalid when the block is not one a restore would take. */
juce::ValueTree parsedTree (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    const auto text = envelopedText (data, sizeInBytes);
    if (! text)
        return {};
    const auto xml = juce::parseXML (*text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootType.toString()))
        return {};
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || repeatsAProperty (tree))
        return {};
    return tree;
}
} // namespace

bool isWellFormed (const void* data, int sizeInBytes)
{
    return parsedTree (data, sizeInBytes, rootTag).isValid();
}

void write (juce::AudioProcessorValueTreeState& parameters,
            juce::MemoryBlock& dest,
            const juce::ValueTree& extra)
{
    auto tree = parameters.copyState();
    if (extra.isValid())
        tree.appendChild (extra.createCopy(), nullptr);
    writeTree (tree, dest);
}

bool read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    juce::ValueTree ignored;
    return read (parameters, data, sizeInBytes, {}, ignored);
}

bool read (juce::AudioProcessorValueTreeState& parameters,
           const void* data,
           int sizeInBytes,
           const juce::Identifier& extraType,
           juce::ValueTree& extra)
{
    auto tree = parsedTree (data, sizeInBytes, parameters.state.getType());
    if (! tree.isValid())
        return false;

    completeRestoredTree (parameters, tree);
    if (! savesBackWhatItReads (tree))
        return false;
    extra = extraType.isValid() ? tree.getChildWithName (extraType) : juce::ValueTree{};
    tree.removeChild (extra, nullptr);
    parameters.replaceState (tree);
    return true;
}
} // namespace StateBlock
