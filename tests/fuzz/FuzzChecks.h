#pragma once

// The invariants the fuzz targets check on every input, shared with the test that replays the
// committed seed corpus. Each returns an empty string when the input was handled soundly.
#include <cctype>
#include <cmath>
#include <string>

#include "klev/ScaledEditor.h"
#include "plugin/Processor.h"
#include "state/StateBlock.h"

namespace fuzz_checks
{
/** One processor for the whole run, put back into the same non-default state before each input. */
class StateBlockChecker
{
public:
    StateBlockChecker()
    {
        setPlain (ParamID::bypass, 1.0f);
        setPlain (ParamID::type, 2.0f);
        setPlain (ParamID::drive, 21.5f);
        setPlain (ParamID::tone, -33.0f);
        setPlain (ParamID::flutter, 12.0f);
        setPlain (ParamID::autogain, 0.0f);
        setPlain (ParamID::mix, 64.0f);
        setPlain (ParamID::out, -3.5f);
        StateBlock::write (processor.parameters, baseline);
        baselineValues = values();
    }

    std::string check (const void* data, size_t size)
    {
        // A refused block changes nothing, so the baseline only needs restoring after an accepted one.
        if (dirty)
        {
            if (! StateBlock::read (processor.parameters, baseline.getData(), (int) baseline.getSize()))
                return "the baseline block did not restore";
            if (values() != baselineValues)
                return "the baseline block restored other values";
            dirty = false;
        }

        const auto accepted =
            StateBlock::read (processor.parameters, data, (int) std::min<size_t> (size, 1 << 30));
        const auto restored = values();
        for (size_t i = 0; i < restored.size(); ++i)
        {
            const auto* parameter = processor.parameters.getParameter (ParamID::hostOrder[i]);
            const auto& range = parameter->getNormalisableRange();
            if (! std::isfinite (restored[i]) || restored[i] < range.start || restored[i] > range.end)
                return std::string ("parameter ") + ParamID::hostOrder[i]
                       + " out of range: " + std::to_string (restored[i]);
        }
        if (! accepted)
            return restored == baselineValues ? std::string() : "a refused block changed parameter values";

        dirty = true;
        juce::MemoryBlock saved;
        StateBlock::write (processor.parameters, saved);
        StateBlock::read (processor.parameters, baseline.getData(), (int) baseline.getSize());
        if (! StateBlock::read (processor.parameters, saved.getData(), (int) saved.getSize()))
            return "a saved block was refused";
        if (const auto again = values(); again != restored)
            return "saving and restoring again changed parameter values: " + describe (restored) + " became "
                   + describe (again);
        return {};
    }

private:
    void setPlain (const char* id, float plain)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    static std::string describe (const std::vector<float>& v)
    {
        std::string text;
        for (size_t i = 0; i < v.size(); ++i)
            text += std::string (i == 0 ? "" : " ") + ParamID::hostOrder[i] + "=" + std::to_string (v[i]);
        return text;
    }

    std::vector<float> values() const
    {
        std::vector<float> v;
        for (const auto* id : ParamID::hostOrder)
            v.push_back (processor.parameters.getRawParameterValue (id)->load());
        return v;
    }

    SaturationProcessor processor;
    juce::MemoryBlock baseline;
    std::vector<float> baselineValues;
    bool dirty = true;
};

/** The window-size file's bytes: always one of the three sizes, and 85 or 75 only when the text's
    leading number says so (checked on the raw bytes: an optional UTF-8 byte-order mark, C white
    space, one optional plus, leading zeros, the two digits, then no further digit). */
inline std::string checkScaleText (const void* data, size_t size)
{
    const auto percent = juce::roundToInt (klev::scaleFromFileContent (data, size) * 100.0f);
    if (percent != 100 && percent != 85 && percent != 75)
        return "scale " + std::to_string (percent) + " % is none of the three sizes";
    if (percent == 100)
        return {};

    const std::string bytes (static_cast<const char*> (data), size);
    const auto bom = bytes.compare (0, 3, "\xef\xbb\xbf") == 0 ? size_t (3) : size_t (0);
    auto i = bytes.find_first_not_of (" \t\n\r\f\v", bom);
    if (i != std::string::npos && bytes[i] == '+')
        ++i;
    while (i != std::string::npos && i < bytes.size() && bytes[i] == '0')
        ++i; // leading zeros count for nothing, as in atoi
    const auto expected = std::to_string (percent);
    const auto digitFollows =
        i != std::string::npos && i + 2 < bytes.size() && std::isdigit ((unsigned char) bytes[i + 2]);
    if (i == std::string::npos || bytes.compare (i, 2, expected) != 0 || digitFollows)
        return expected + " % from a text not starting with " + expected;
    return {};
}
} // namespace fuzz_checks
