// Restores crafted state blocks of the shapes that cost JUCE's XML parser more than linear time,
// each at 1 MiB and just under the largest text a block may hold. Every one must be refused or
// restored in well under 10 ms: a host restores projects on its message thread.
// Run: build/bench/klev_state_bench   (figures go to the README's robustness section)
#include <functional>

#include <benchmark/benchmark.h>

#include "plugin/Processor.h"
#include "plugin/StateBlock.h"
#include "plugin/StateText.h"

namespace
{
constexpr size_t oneMiB = 1024 * 1024;
constexpr size_t underTheLimit = StateText::maximumBytes - 64;

const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

/** Repeats a piece until the text is about `bytes` long. */
juce::String fill (const juce::String& piece, size_t bytes)
{
    return juce::String::repeatedString (piece, (int) (bytes / (size_t) piece.getNumBytesAsUTF8()));
}

juce::String manyAttributes (size_t bytes)
{
    juce::String text;
    text.preallocateBytes (bytes + 64);
    text << declaration << "<KlevSaturation";
    for (int i = 0; (size_t) text.getNumBytesAsUTF8() < bytes; ++i)
        text << " a" << i << "=\"\"";
    return text + "/>";
}

juce::String hugeValue (size_t bytes)
{
    return declaration + "<KlevSaturation a=\"" + fill ("x", bytes) + "\"/>";
}

juce::String manyReferences (size_t bytes)
{
    return declaration + "<KlevSaturation a=\"" + fill ("&#49;", bytes) + "\"/>";
}

juce::String longNames (size_t bytes)
{
    const auto name = fill ("n", bytes / 2);
    return declaration + "<K" + name + " a" + name + "=\"1\"/>";
}

juce::String nestingAtTheTagCap (size_t bytes)
{
    const auto depth = StateText::maximumTags / 2 - 1;
    const auto padding = fill (" ", bytes > (size_t) depth * 8 ? bytes - (size_t) depth * 8 : 0);
    return declaration + "<KlevSaturation>" + juce::String::repeatedString ("<a>", depth) + padding
           + juce::String::repeatedString ("</a>", depth) + "</KlevSaturation>";
}

juce::String whitespace (size_t bytes)
{
    return declaration + "<KlevSaturation>" + fill (" ", bytes)
           + "<PARAM id=\"drive\" value=\"20\"/></KlevSaturation>";
}

juce::String manyChildren (size_t bytes)
{
    const auto children = StateText::maximumTags - 4;
    const auto child =
        juce::String ("<PARAM id=\"unknown\" value=\"") + fill ("1", bytes / (size_t) children) + "\"/>";
    return declaration + "<KlevSaturation>" + juce::String::repeatedString (child, children)
           + "</KlevSaturation>";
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
        {"hugeValue", hugeValue},
        {"manyReferences", manyReferences},
        {"longNames", longNames},
        {"nestingAtTheTagCap", nestingAtTheTagCap},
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
