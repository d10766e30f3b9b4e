/*
 * Command-line handling in two stages. parseRenderOptions walks the arguments once, checks that
 * each --NAME is a known parameter and stores its value as typed, without judging it. applySetting
 * later reads that text against the parameter's own choices or range and sets it. Both return an
 * empty optional on success and a message for the user on failure, and a failed parse can leave
 * the options partly filled in.
 */
#include "tools/RenderOptions.h"

#include <cmath>

#include "plugin/Parameters.h"

namespace
{
bool isParameterId (const juce::String& id)
{
    for (const auto* known : ParamID::hostOrder)
        if (id == known)
            return true;
    return false;
}

/** A whole-text decimal number, or nothing. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The UTF-8 copy needs a name, because `end` points into it and is read after the call.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // If strtod stops where it began, it found no number; if it stops before the terminator, text
    // was left over, as in "12x". It also accepts "inf" and "nan", which the last test refuses.
    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

juce::String renderUsage()
{
    return "usage: klev-render [INPUT] [-o OUTPUT.wav] [--PARAM VALUE ...]\n"
           "\n"
           "Runs an audio file (WAV, AIFF or FLAC; mono or stereo) through Klev Saturation and writes\n"
           "a stereo 24-bit WAV at the input's sample rate, lined up with the input (the plug-in's\n"
           "latency is compensated and its tail flushed). Without INPUT a built-in demo is rendered.\n"
           "\n"
           "Parameters (defaults in brackets):\n"
           "  --bypass   Active|Bypass                   [Active]\n"
           "  --type     Tape|Tube|Transistor|Fuzz       [Tape]\n"
           "  --drive    0 to 36 dB                      [9]\n"
           "  --tone     -100 to 100 %                   [0]\n"
           "  --flutter  0 to 100 %                      [0]\n"
           "  --autogain Off|On                          [On]\n"
           "  --mix      0 to 100 %                      [100]\n"
           "  --out      -24 to 12 dB                    [0]\n"
           "\n"
           "  -o, --output FILE   where to write (default: INPUT-klev.wav, or klev-demo.wav)\n"
           "  -h, --help          this text\n";
}

std::optional<juce::String> parseRenderOptions (const juce::StringArray& args, RenderOptions& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Captures `i` by reference, so taking a value also steps the loop past it. The value is
        // not inspected, which is what lets "--tone -50" through although "-50" alone would be an
        // unknown option.
        const auto needsValue = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        if (arg == "-h" || arg == "--help")
        {
            // Parsing goes on after this, so a bad argument later in the line still returns an
            // error.
            options.showHelp = true;
        }
        else if (arg == "-o" || arg == "--output")
        {
            const auto value = needsValue();
            if (! value)
                return arg + " needs a file name";
            // A relative name is resolved against the working directory; an absolute path is kept
            // as it is.
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (arg.startsWith ("--"))
        {
            const auto id = arg.substring (2);
            if (! isParameterId (id))
                return "unknown option " + arg + " (see --help)";
            const auto value = needsValue();
            if (! value)
                return arg + " needs a value";
            // A repeated option replaces the earlier value, so the last one wins.
            options.settings[id] = *value;
        }
        else if (arg.startsWith ("-") && arg != "-")
        {
            // A lone "-" does not end up here; it is taken as a file name below.
            return "unknown option " + arg + " (see --help)";
        }
        else if (options.input == juce::File())
        {
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        }
        else
        {
            return "more than one input file given: " + arg;
        }
    }

    // Runs after the loop because -o may come before or after the input. An input of "take.flac"
    // gives "take-klev.wav" in the same folder.
    if (options.output == juce::File())
    {
        options.output =
            options.input == juce::File()
                ? juce::File::getCurrentWorkingDirectory().getChildFile ("klev-demo.wav")
                : options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-klev.wav");
    }
    if (options.output == options.input)
        return "the output would overwrite the input: " + options.output.getFullPathName();
    return std::nullopt;
}

std::optional<juce::String> applySetting (juce::RangedAudioParameter& parameter, const juce::String& typed)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        auto index = -1;
        // Names are tried before numbers, so a choice whose name looks like a number is matched by
        // name. -1 means no match so far.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (typed.trim()))
                index = i;
        // Accepts a whole, zero-based index: with four choices "2" picks the third, while "1.5",
        // "-1" and "4" are refused. The range test comes before the cast, so the index is within
        // the list.
        if (index < 0)
            if (const auto number = parseNumber (typed); number
                                                         && juce::exactlyEqual (*number, std::floor (*number))
                                                         && *number >= 0 && *number < choice->choices.size())
                index = static_cast<int> (*number);
        if (index < 0)
            return "--" + parameter.paramID + " takes one of " + choice->choices.joinIntoString ("|")
                   + ", not \"" + typed + "\"";
        // The host-facing setter takes a normalised value from 0 to 1, so the index is converted
        // first.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (index)));
        return std::nullopt;
    }

    const auto& range = parameter.getNormalisableRange();
    // Cuts the text at the unit, with "dB" in either case, and parseNumber trims the space that
    // remains: "6 dB" becomes "6 " and then 6.
    const auto number = parseNumber (
        typed.upToFirstOccurrenceOf ("dB", false, true).upToFirstOccurrenceOf ("%", false, false));
    // Both ends of the range are allowed. A value outside it is refused, not clamped.
    if (! number || *number < range.start || *number > range.end)
        return "--" + parameter.paramID + " takes a number from " + juce::String (range.start) + " to "
               + juce::String (range.end) + ", not \"" + typed + "\"";
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (*number)));
    return std::nullopt;
}
