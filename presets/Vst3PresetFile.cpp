/*
 * Wraps a state block in the VST3 preset container and takes it out again. Writing puts down a
 * fixed header, the state and a chunk list with one entry; reading follows the header's offset to
 * the list, finds the "Comp" entry and copies the bytes it points at. Both use the same sizes and
 * class ID.
 */
#include "presets/Vst3PresetFile.h"

namespace Vst3PresetFile
{
namespace
{
// Tag, version, class ID and list offset make 48 bytes, which puts the class ID at byte 8, the
// list offset at byte 40 and the written state at byte 48.
constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
// A tag, an offset and a length: 20 bytes for each chunk.
constexpr juce::int64 listEntrySize = 4 + 8 + 8;
} // namespace

juce::String classId()
{
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (
        JucePlugin_ManufacturerCode,
        JucePlugin_PluginCode,
        juce::VST3ClientExtensions::InterfaceType::component);
    juce::String hex;
    // Padding keeps two digits for small bytes, so 10 gives "0A" and the 16 bytes give exactly 32
    // digits.
    for (auto byte : id)
        hex << juce::String::toHexString (static_cast<int> (byte)).paddedLeft ('0', 2).toUpperCase();
    return hex;
}

juce::MemoryBlock write (const juce::MemoryBlock& state)
{
    juce::MemoryOutputStream file;
    file.write ("VST3", 4);
    file.writeInt (1); // format version
    file.write (classId().toRawUTF8(), 32);
    // For a state of 1000 bytes the list starts at 1048, and the whole file has 1048 + 8 + 20 =
    // 1076 bytes.
    file.writeInt64 (headerSize + static_cast<juce::int64> (state.getSize())); // where the chunk list starts
    file.write (state.getData(), state.getSize());
    file.write ("List", 4);
    file.writeInt (1);
    file.write ("Comp", 4);
    file.writeInt64 (headerSize);
    file.writeInt64 (static_cast<juce::int64> (state.getSize()));
    return file.getMemoryBlock();
}

std::optional<juce::MemoryBlock> read (const juce::MemoryBlock& file, juce::String& error)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = static_cast<juce::int64> (file.getSize());
    if (size < headerSize || std::memcmp (bytes, "VST3", 4) != 0)
    {
        error = "not a VST3 preset";
        return std::nullopt;
    }
    if (juce::String (bytes + 8, 32).compareIgnoreCase (classId()) != 0)
    {
        error = "a preset of another plug-in";
        return std::nullopt;
    }
    const auto listAt = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    // The last 8 bytes must hold at least the list's tag and entry count, so both can be read
    // after this check.
    if (listAt < headerSize || listAt > size - 8 || std::memcmp (bytes + listAt, "List", 4) != 0)
    {
        error = "its chunk list is missing or damaged";
        return std::nullopt;
    }
    const auto entries = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + listAt + 4);
    // The entry count comes from the file, so the second condition ends the loop at the last entry
    // that fits, however large the count is.
    for (juce::int64 i = 0; i < entries && listAt + 8 + (i + 1) * listEntrySize <= size; ++i)
    {
        const auto* entry = bytes + listAt + 8 + i * listEntrySize;
        if (std::memcmp (entry, "Comp", 4) != 0)
            continue;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);
        // Subtracting avoids the overflow that offset + length could cause with huge values. A bad
        // "Comp" entry ends the search; later entries are not tried.
        if (offset < headerSize || length <= 0 || offset > size || length > size - offset)
            break;
        return juce::MemoryBlock (bytes + offset, (size_t) length);
    }
    error = "it holds no state the plug-in can read";
    return std::nullopt;
}
} // namespace Vst3PresetFile
