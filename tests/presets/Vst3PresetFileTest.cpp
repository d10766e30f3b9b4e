// The VST3 preset file: what the plug-in writes reads back, and a damaged or foreign file is
// refused without reading outside it (every cut and every single-byte change of a real file).
#include <gtest/gtest.h>

#include "presets/PresetLibrary.h"
#include "presets/Vst3PresetFile.h"

TEST (Vst3PresetFile, readsBackTheStateItWasWrittenWith)
{
    const auto state =
        PresetLibrary::stateFor ("Mine", PresetLibrary::valuesOf (FactoryPresets::all().front()));
    juce::String error;
    const auto read = Vst3PresetFile::read (Vst3PresetFile::write (state), error);
    ASSERT_TRUE (read.has_value()) << error;
    EXPECT_EQ (*read, state);
}

TEST (Vst3PresetFile, damagedFilesAreRefusedAndNeverReadBeyondTheirEnd)
{
    const auto file = Vst3PresetFile::write (
        PresetLibrary::stateFor ("Mine", PresetLibrary::valuesOf (FactoryPresets::all().front())));
    juce::String error;
    for (size_t size = 0; size < file.getSize(); ++size)
    {
        const juce::MemoryBlock cut (file.getData(), size);
        EXPECT_FALSE (Vst3PresetFile::read (cut, error).has_value()) << "cut to " << size << " bytes";
    }
    for (size_t at = 0; at < file.getSize(); ++at)
    {
        auto changed = file;
        static_cast<char*> (changed.getData())[at] ^= (char) 0xa5;
        // Whatever it returns lies inside the file: the sanitizers' runs check every access.
        const auto read = Vst3PresetFile::read (changed, error);
        EXPECT_LE (read ? read->getSize() : 0, changed.getSize()) << "byte " << at;
    }

    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a VST3 preset"},
        {"text",
         []
         {
             const juce::String text ("hello, this is not a preset at all, though long enough");
             return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
         }(),
         "not a VST3 preset"},
        {"another plug-in's",
         [&]
         {
             auto other = file;
             static_cast<char*> (other.getData())[8] = 'F';
             static_cast<char*> (other.getData())[9] = 'F';
             return other;
         }(),
         "a preset of another plug-in"},
    };
    for (const auto& c : cases)
    {
        error.clear();
        EXPECT_FALSE (Vst3PresetFile::read (c.data, error).has_value()) << c.what;
        EXPECT_EQ (error, c.error) << c.what;
    }
}
