#include "plugin/Processor.h"

#include "editor/SatEditor.h"
#include "state/StateBlock.h"

namespace
{
// The assertion fires only in debug builds, so every ID asked for here has to exist in layout():
// readSettings dereferences these pointers without checking them.
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    auto* value = parameters.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}
} // namespace

SaturationProcessor::SaturationProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, StateBlock::rootTag, parameterLayout())
    , raw{rawValue (parameters, ParamID::bypass),
          rawValue (parameters, ParamID::type),
          rawValue (parameters, ParamID::drive),
          rawValue (parameters, ParamID::tone),
          rawValue (parameters, ParamID::flutter),
          rawValue (parameters, ParamID::autogain),
          rawValue (parameters, ParamID::mix),
          rawValue (parameters, ParamID::out)}
{
}

SaturationProcessor::~SaturationProcessor() = default;

const juce::String SaturationProcessor::getName() const
{
    return "Klev Saturation";
}

// Each value is its own atomic load, so when several parameters change together, one block may see
// some of them and the next block the rest.
BlockSettings SaturationProcessor::readSettings() const noexcept
{
    BlockSettings s;
    s.character = RawValue::toCharacter (raw.type->load());
    s.driveDb = raw.drive->load();
    // Percent becomes a fraction: 25 % is read as 0.25. The flutter and mix values are scaled the
    // same way.
    s.toneFraction = raw.tone->load() * 0.01f;
    s.flutterAmount = raw.flutter->load() * 0.01f;
    s.bypassed = RawValue::isOn (raw.bypass->load());
    s.autoGainOn = RawValue::isOn (raw.autogain->load());
    s.mixFraction = raw.mix->load() * 0.01f;
    s.outputDb = raw.out->load();
    // What the engine will use, so the editor never shows a host's NaN either.
    return s.withFiniteValues();
}

void SaturationProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock, readSettings());
    // Makes the next block call startAt again, so every prepare gets a fresh start from the values
    // current at that block.
    audioSincePrepare = false;
    // Has to follow engine.prepare, so that the host is told the latency of the engine as now
    // prepared.
    setLatencySamples (engine.getLatencySamples()); // tells listeners only when it changed
    announceValuesToLv2Host(); // the LV2 client prepares once, when the host instantiates it
}

void SaturationProcessor::announceValuesToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;
    // Sends each parameter's present value back out without changing it; only the listeners'
    // notification matters here.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void SaturationProcessor::releaseResources() {}

void SaturationProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) KLEV_NONBLOCKING
{
    process (buffer, false);
}

void SaturationProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer,
                                                juce::MidiBuffer&) KLEV_NONBLOCKING
{
    process (buffer, true);
}

void SaturationProcessor::process (juce::AudioBuffer<float>& buffer,
                                   bool bypassedByHost) noexcept KLEV_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;
#if KLEV_PLANTED_ALLOCATION
    // Only in scripts/sanitize.sh realtime's own check that the sanitizer reports an allocation
    // here; kept in a volatile, so that the compiler cannot leave the allocation out.
    static float* volatile planted;
    planted = new float[16];
    delete[] planted;
#endif

    if (getTotalNumInputChannels() == 1 && buffer.getNumSamples() > 0 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    auto settings = readSettings();
    settings.bypassed = settings.bypassed || bypassedByHost;
    if (! audioSincePrepare.load (std::memory_order_relaxed))
    {
        engine.startAt (settings);
        audioSincePrepare.store (true, std::memory_order_relaxed);
    }
    const auto levels = engine.process (buffer, settings);
    published.publish (levels.inputPeak,
                       levels.outputPeak,
                       levels.autoGain,
                       settings.driveDb,
                       settings.bypassed);
}

double SaturationProcessor::getTailLengthSeconds() const
{
    // The latency and the filters' decay: a host that stops calling once the input is silent for
    // this long loses nothing.
    return engine.getTailSamples() / engine.getSampleRate();
}
bool SaturationProcessor::acceptsMidi() const
{
    return false;
}
bool SaturationProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* SaturationProcessor::createEditor()
{
    return SaturationEditor::create (*this);
}

bool SaturationProcessor::hasEditor() const
{
    return true;
}

int SaturationProcessor::getNumPrograms()
{
    // One program rather than none, because some hosts cope badly with a count of zero.
    return 1;
}
int SaturationProcessor::getCurrentProgram()
{
    return 0;
}
void SaturationProcessor::setCurrentProgram (int) {}
const juce::String SaturationProcessor::getProgramName (int)
{
    return {};
}
void SaturationProcessor::changeProgramName (int, const juce::String&) {}

void SaturationProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The preset bar's tree is added to a copy of the state, so the live parameter tree never
    // gains that child.
    StateBlock::write (parameters, destData, presetSession.toTree());
}

void SaturationProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::ValueTree presetBar;
    // A refused block ends here, before the preset bar, the engine or the host hears of anything.
    // After this point the tree is already the restored one, which getOversampling below relies
    // on.
    if (! StateBlock::read (parameters, data, sizeInBytes, klev::PresetSession::treeType, presetBar))
        return;
    presetSession.restore (presetBar);
    // A block without the setting (every block saved at 4x, and all from before it existed) is
    // 4x; one this build does not know keeps its value in the tree for the next save, and plays 4x.
    engine.setOversampling (getOversampling());
    announceValuesToLv2Host();
}

namespace
{
const juce::Identifier oversamplingProperty{"oversampling"};
}

void SaturationProcessor::setOversampling (Oversampling quality)
{
    // Compared before the tree is written, since getOversampling reads that same tree and would
    // afterwards always report the new choice.
    if (quality != getOversampling())
        updateHostDisplay (ChangeDetails{}.withNonParameterStateChanged (true)); // the project changed
    if (quality == defaultOversampling)
        parameters.state.removeProperty (oversamplingProperty, nullptr);
    else
        parameters.state.setProperty (oversamplingProperty, factorOf (quality), nullptr);
    engine.setOversampling (quality);
}

// Compares as text because the property is a number after setOversampling but may be a string
// after a restore from XML; both give "8". A text such as "8.0" matches neither choice and gives
// the default.
Oversampling SaturationProcessor::getOversampling() const
{
    // Only the exact texts this build writes ("8", "16") count.
    const auto saved = parameters.state[oversamplingProperty].toString();
    for (const auto quality : {Oversampling::x8, Oversampling::x16})
        if (saved == juce::String (factorOf (quality)))
            return quality;
    return defaultOversampling;
}

// Mono input is accepted because process fills the second channel itself. A disabled input or
// output matches none of these sets and is refused.
bool SaturationProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::stereo())
        return false;
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}
