// Restores crafted state blocks of the shapes that cost JUCE's XML parser more than linear time,
// each at 1 MiB and just under the largest text a block may hold. Every one must be refused or
// restored in well under 10 ms: a host restores projects on its message thread.
// Run: build/bench/klev_state_bench   (figures go to the README's robustness section)
#include <algorithm>
#include <functional>

#include <benchmark/benchmark.h>

#include "plugin/Processor.h"
#include "state/StateBlock.h"
#include "state/StateText.h"

namespace
{
constexpr size_t oneMiB = 1024 * 1024;
constexpr size_t underTheLimit = StateText::maximumBytes;

const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

/** Repeats a piece until the text is about `bytes` long. */
juce::String fill (const juce::String& piece, size_t bytes)
{
    return juce::String::repeatedString (piece, (int) (bytes / (size_t) piece.getNumBytesAsUTF8()));
}

juce::String withRoot (const juce::String& attributes, const juce::String& children = {})
{
    return declaration + "<KlevSaturation" + attributes + ">" + children
           + "<PARAM id=\"drive\" value=\"20\"/></KlevSaturation>";
}

/** Room for the piece a shape repeats, after the declaration, the root and the eight parameters
    that saving the restored tree writes back. */
size_t room (size_t bytes)
{
    return bytes - 600;
}

juce::String attributes (int count, size_t bytes)
{
    juce::String text;
    text.preallocateBytes (bytes);
    const auto valueLength = std::max (0, (int) (room (bytes) / (size_t) count) - 12);
    const auto value = juce::String::repeatedString ("1", valueLength);
    size_t length = 0;
    for (int i = 0; i < count && length < room (bytes); ++i)
    {
        const auto attribute = " a" + juce::String (i) + "=\"" + value + "\"";
        length += attribute.getNumBytesAsUTF8();
        text << attribute;
    }
    return text;
}

juce::String manyAttributes (size_t bytes)
{
    return withRoot (attributes (1 << 30, bytes));
}

juce::String attributesAtTheCap (size_t bytes)
{
    return withRoot (attributes (StateText::maximumAttributes - 20, bytes));
}

juce::String hugeValue (size_t bytes)
{
    return withRoot (" a=\"" + fill ("x", room (bytes)) + "\"");
}

juce::String manyReferences (size_t bytes)
{
    return withRoot (" a=\"" + fill ("&#49;", room (bytes)) + "\"");
}

juce::String referencesAtTheCap (size_t bytes)
{
    // Each reference makes JUCE copy the value built so far: spread them over the longest value.
    const auto count = StateText::maximumReferences;
    const auto gap = fill ("x", room (bytes) / (size_t) count - 5);
    return withRoot (" a=\"" + juce::String::repeatedString (gap + "&#49;", count) + "\"");
}

juce::String longNames (size_t bytes)
{
    const auto name = fill ("n", room (bytes) / 2);
    return withRoot ({}, "<K" + name + " a" + name + "=\"1\"/>");
}

juce::String nestingAtTheTagCap (size_t bytes)
{
    const auto depth = StateText::maximumTags / 2 - 10;
    const auto padding = fill (" ", room (bytes) - (size_t) depth * 7);
    return withRoot ({},
                     juce::String::repeatedString ("<a>", depth) + padding
                         + juce::String::repeatedString ("</a>", depth));
}

// The deepest nesting accepted, then an end tag that never closes: the text JUCE's parser would
// rescan once per open element, were it handed over.
juce::String unclosedEndTag (size_t bytes)
{
    return "<KlevSaturation>" + juce::String::repeatedString ("<a>", StateText::maximumDepth - 1) + "</"
           + fill ("x", room (bytes));
}

juce::String whitespace (size_t bytes)
{
    return withRoot ({}, fill (" ", room (bytes)));
}

juce::String manyChildren (size_t bytes)
{
    const auto children = StateText::maximumTags - 12;
    const auto name = fill ("c", std::max<size_t> (1, room (bytes) / (size_t) children - 3));
    return withRoot ({}, juce::String::repeatedString ("<" + name + "/>", children));
}

juce::MemoryBlock envelope (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

void restore (benchmark::State& state, const std::function<juce::String (size_t)>& shape, size_t bytes)
{
    SaturationProcessor processor;
    const auto block = envelope (shape (bytes));
    bool restored = false;
    for (auto _ : state)
        restored = StateBlock::read (processor.parameters, block.getData(), (int) block.getSize());
    state.counters["bytes"] = (double) block.getSize();
    state.counters["restored"] = restored ? 1.0 : 0.0;
}

void registerShapes()
{
    const std::pair<const char*, juce::String (*) (size_t)> shapes[] = {
        {"manyAttributes", manyAttributes},
        {"attributesAtTheCap", attributesAtTheCap},
        {"hugeValue", hugeValue},
        {"manyReferences", manyReferences},
        {"referencesAtTheCap", referencesAtTheCap},
        {"longNames", longNames},
        {"nestingAtTheTagCap", nestingAtTheTagCap},
        {"unclosedEndTag", unclosedEndTag},
        {"whitespace", whitespace},
        {"manyChildren", manyChildren},
    };
    for (const auto& [name, shape] : shapes)
        for (const auto& [size, bytes] :
             {std::pair ("1MiB", oneMiB), std::pair ("underLimit", underTheLimit)})
            benchmark::RegisterBenchmark ((juce::String ("restore/") + name + "/" + size).toRawUTF8(),
                                          [shape = shape, bytes = bytes] (benchmark::State& state)
                                          { restore (state, shape, bytes); })
                ->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    registerShapes();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
