/*
 * Feeds one signal to both channels of a new processor, block by block, and collects what comes
 * out along with the reported latency. Each setting goes through set, which turns plain units into
 * the normalised range a host uses, while describe puts the same settings into words for captions.
 * The output is not shifted, so a comparison with the input has to allow for the latency.
 */
#include "tools/measure/ProcessorRun.h"

#include "plugin/Processor.h"
#include "tools/measure/Table.h"

namespace
{
void set (SaturationProcessor& p, const char* id, double plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (plainValue)));
}
} // namespace

const char* characterName (Character c)
{
    switch (c)
    {
        case Character::tube:
            return "Tube";
        case Character::transistor:
            return "Transistor";
        case Character::fuzz:
            return "Fuzz";
        case Character::tape:
        default:
            return "Tape";
    }
}

std::string Settings::describe() const
{
    // Under bypass the other settings are left out of the caption.
    if (bypass)
        return "bypass on";
    return std::string (characterName (type)) + ", drive " + fixed (drive, 0) + " dB, tone " + fixed (tone, 0)
           + " %, flutter " + fixed (flutter, 0) + " %, auto gain " + (autoGain ? "on" : "off") + ", mix "
           + fixed (mix, 0) + " %, output " + fixed (out, 0) + " dB";
}

Rendered render (const Settings& settings, double rate, const std::vector<float>& input)
{
    constexpr int blockSize = 512;
    SaturationProcessor p;
    p.getEngine().getFlutter().random.setSeed (0x6b6c6576);
    set (p, ParamID::type, static_cast<double> (settings.type));
    set (p, ParamID::drive, settings.drive);
    set (p, ParamID::tone, settings.tone);
    set (p, ParamID::flutter, settings.flutter);
    set (p, ParamID::autogain, settings.autoGain ? 1.0 : 0.0);
    set (p, ParamID::mix, settings.mix);
    set (p, ParamID::out, settings.out);
    set (p, ParamID::bypass, settings.bypass ? 1.0 : 0.0);
    p.setOversampling (settings.oversampling);
    p.prepareToPlay (rate, blockSize);

    // Both channels start as copies of the input only to get its length; the loop overwrites every
    // sample. The latency is read after prepareToPlay has run with the chosen rate and
    // oversampling.
    Rendered result{input, input, p.getLatencySamples()};
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = static_cast<int> (input.size());
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be short: 1200 samples run as 512, 512 and 176.
        const auto n = std::min (blockSize, total - start);
        // Shrinks the buffer without reallocating; its old contents need not survive, as both
        // channels are filled next.
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, n);
        buffer.copyFrom (1, 0, input.data() + start, n);
        p.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, result.left.begin() + start);
        std::copy_n (buffer.getReadPointer (1), n, result.right.begin() + start);
    }
    return result;
}
