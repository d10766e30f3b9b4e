#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>
#if HAS_CLAP_JUCE_EXTENSIONS
#include <clap-juce-extensions/clap-juce-extensions.h>
#endif

#include "engine/PublishedLevels.h"
#include "engine/SaturationEngine.h"
#include "klev/PresetSession.h"
#include "state/Parameters.h"

/** The plug-in: "Klev Saturation", mono or stereo in, stereo out, eight automatable parameters.
    The host's audio thread runs processBlock; everything else runs on the message thread. The only
    things the two share are the parameters' atomics and the published levels. */
class SaturationProcessor final : public juce::AudioProcessor
#if HAS_CLAP_JUCE_EXTENSIONS
    ,
                                  public clap_juce_extensions::clap_juce_audio_processor_capabilities
#endif
{
public:
    SaturationProcessor();
    ~SaturationProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) KLEV_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;

    /** The host's own bypass (a VST3 host's bypass button, an LV2 host's enabled port) does what
        the "bypass" parameter does: the dry signal delayed by the reported latency, switched at
        the block's start, with the engine running on, so the track stays in time and switching
        back starts settled. The processor still names no bypass parameter of its own. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer,
                               juce::MidiBuffer& midi) KLEV_NONBLOCKING override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The oversampling quality (4x unless chosen otherwise). A setting, not a parameter: hosts'
        generic controls and automation never reach it, so it changes only from the editor, a
        restored state or a tool. Saved with the state, as "oversampling" on its root, only when it
        is not 4x. Takes effect at the next block with a short fade; the latency stays the same.
        Message thread. */
    void setOversampling (Oversampling quality);
    Oversampling getOversampling() const;

#if HAS_CLAP_JUCE_EXTENSIONS
    /** CLAP's preset-load: a factory preset by its name (the load key its discovery gives), or a
        user preset's file. The preset bar shows what was loaded. Main thread. */
    bool supportsPresetLoad() const noexcept override
    {
        return true;
    }
    bool presetLoadFromLocation (uint32_t locationKind,
                                 const char* location,
                                 const char* loadKey) noexcept override;

    /** Asleep once the input has been silent for the whole tail: the output is exact zeros until
        a sound comes in, so the host may stop calling until then. Audio thread. */
    clap_process_status clap_process_status_after_block() noexcept override
    {
        return engine.isAsleep() ? CLAP_PROCESS_SLEEP : CLAP_PROCESS_CONTINUE;
    }
#endif

    /** The parameter values as the engine reads them, once per block. */
    BlockSettings readSettings() const noexcept;

    const SaturationEngine& getEngine() const noexcept
    {
        return engine;
    }
    SaturationEngine& getEngine() noexcept
    {
        return engine;
    }

    /** The parameters' raw values, one atomic each, as the audio thread and the editor's timers
        read them (plain units: dB, %, choice index). */
    struct RawParameters
    {
        std::atomic<float>* bypass;
        std::atomic<float>* type;
        std::atomic<float>* drive;
        std::atomic<float>* tone;
        std::atomic<float>* flutter;
        std::atomic<float>* autogain;
        std::atomic<float>* mix;
        std::atomic<float>* out;
    };
    const RawParameters& getRawParameters() const noexcept
    {
        return raw;
    }

    juce::AudioProcessorValueTreeState parameters;
    /** The preset bar's name, A/B slots and undo history; the first two are saved with the state
        (as a "PRESET_BAR" child of its root, only when there is something to keep). */
    klev::PresetSession presetSession{*this};
    PublishedLevels published;

private:
    void process (juce::AudioBuffer<float>& buffer, bool bypassedByHost) noexcept KLEV_NONBLOCKING;

    /** An LV2 host learns the parameters' values only from the plug-in's own messages: JUCE's LV2
        client sends one for each parameter whose listeners heard of a change, at its next run.
        Called once the host has instantiated the plug-in and after every restored state, so that
        generic controls and automation lanes show every value, not just the ones that moved. */
    void announceValuesToLv2Host();

    RawParameters raw;
    SaturationEngine engine;

    // Values that arrive after prepare but before any audio (a host reopening a project restores
    // the state then; an LV2 host sets its control ports at the first block) start the engine at
    // them, as if it had been prepared with them, instead of gliding in from the values before.
    std::atomic<bool> audioSincePrepare{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationProcessor)
};
