// Loads the built VST3 through the VST3 interfaces alone, as a host does, and reads what JUCE's own
// hosting never looks at: the silence flags the plug-in sets on its outputs after each block.
#include <cstring>
#include <dlfcn.h>
#include <random>
#include <string>

#include <gtest/gtest.h>

// The SDK's headers, held to their own warnings rather than this project's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

using namespace Steinberg;

namespace
{
/** The plug-in's module, entered, and one audio processor made from its factory. */
class Vst3Instance
{
public:
    Vst3Instance()
    {
        const auto binary = std::string (KLEV_VST3_PATH) + "/Contents/x86_64-linux/Klev Saturation.so";
        module = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return;
        const auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (module, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (module))
            return;
        entered = true;
        factory = getFactory();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo (i, &info) == kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid,
                                         Vst::IComponent_iid,
                                         reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;
        component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor));
    }

    ~Vst3Instance()
    {
        if (processor != nullptr)
            processor->release();
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                exit();
        if (module != nullptr)
            dlclose (module);
    }

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    /** Stereo in and out, 48 kHz, blocks of up to maxBlock, processing. */
    bool start (int32 maxBlock)
    {
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, 48000.0};
        return processor != nullptr && processor->setBusArrangements (&stereo, 1, &stereo, 1) == kResultOk
               && component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
               && component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
               && processor->setupProcessing (setup) == kResultOk && component->setActive (true) == kResultOk
               && processor->setProcessing (true) == kResultOk;
    }

    void stop()
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    /** One block of two channels in place; returns the output's silence flags. */
    uint64 process (float* left, float* right, int32 numSamples)
    {
        float* channels[] = {left, right};
        Vst::AudioBusBuffers input{}, output{};
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = output.channelBuffers32 = channels;
        output.silenceFlags = ~uint64 (0); // what the plug-in does not set would show
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        EXPECT_EQ (processor->process (data), kResultOk);
        return output.silenceFlags;
    }

    Vst::IAudioProcessor* processor = nullptr;

private:
    void* module = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
};

bool allZero (const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::abs (samples[i]) > 0.0f)
            return false;
    return true;
}
} // namespace

TEST (Vst3SilenceFlags, eachOutputChannelIsFlaggedSilentExactlyWhenItsBlockIsAllZeros)
{
    // A second of noise, then two seconds of silence: the output sounds through the tail, then is
    // exact zeros, and the flags must say so block by block.
    Vst3Instance instance;
    ASSERT_NE (instance.processor, nullptr) << "the VST3 did not load from " << KLEV_VST3_PATH;
    ASSERT_TRUE (instance.start (512));
    const auto tailSamples = (int) instance.processor->getTailSamples();
    EXPECT_GT (tailSamples, 78) << "the latency and the filters' decay";

    std::mt19937 generator (4);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    constexpr int block = 512, soundBlocks = 94, silentBlocks = 188;
    int flaggedBlocks = 0, firstFlagged = -1;
    for (int b = 0; b < soundBlocks + silentBlocks; ++b)
    {
        float left[block], right[block];
        for (int i = 0; i < block; ++i)
            left[i] = right[i] = b < soundBlocks ? noise (generator) : 0.0f;
        const auto flags = instance.process (left, right, block);
        const uint64 expected = (allZero (left, block) ? 1u : 0u) | (allZero (right, block) ? 2u : 0u);
        ASSERT_EQ (flags, expected) << "block " << b;
        if (flags == 3u)
        {
            ++flaggedBlocks;
            if (firstFlagged < 0)
                firstFlagged = b;
        }
    }
    EXPECT_GE (firstFlagged * block, soundBlocks * block + tailSamples - block)
        << "not before the tail has sounded";
    EXPECT_GE (flaggedBlocks, silentBlocks - tailSamples / block - 1) << "every block past the tail";
    instance.stop();
}
