/*
 * Turns the command line into a RenderOptions and later turns each typed setting into a parameter
 * value. The work is split in two: parseRenderOptions checks the shape of the arguments and keeps
 * parameter values as text, and applySetting checks that text against a live parameter once a
 * state or preset has been loaded. That order lets typed settings win over the loaded ones. Both
 * report trouble by returning a message, and an empty optional means success. Numbers on either
 * path go through the same strict parser, which accepts a text only as a whole.
 */
#include "tools/render/RenderOptions.h"

#include <cmath>

#include "state/Parameters.h"
#include "presets/UserPresets.h"

namespace
{
// The comparison is case-sensitive, so "--Drive" is an unknown option. Callers depend on this
// check: a stored ID is later used to fetch a parameter without testing for null.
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
    // Kept in a local because end points into this buffer and is read after the conversion.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so "18x" leaves end on the x and is
    // refused, while "abc" leaves it at the start. The finite test refuses "inf", "nan" and
    // overflowing input such as "1e999".
    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

/** A whole-text integer within [lowest, highest], or nothing. */
std::optional<int> parseCount (const juce::String& text, int lowest, int highest)
{
    const auto number = parseNumber (text);
    // Works on the value and not the spelling: "512.0" passes as 512 and "0.5" does not. The range
    // is tested before the cast, so the conversion to int cannot overflow.
    if (! number || ! juce::exactlyEqual (*number, std::floor (*number)) || *number < lowest
        || *number > highest)
        return std::nullopt;
    return static_cast<int> (*number);
}
} // namespace

juce::String renderUsage()
{
    // The ranges, defaults and names are plain text, not read from the parameters or the parser,
    // so a change to either has to be repeated here. The text is also printed after a parse error.
    return "usage: klev-render [INPUT ...] [-o OUTPUT | -d FOLDER] [--bits 16|24|32f] [--PARAM VALUE ...]\n"
           "\n"
           "Runs audio files (WAV, AIFF or AIFF-C with integer or 32- or 64-bit float samples, or FLAC;\n"
           "mono or stereo) through Klev Saturation and writes stereo files at their own sample rates,\n"
           "lined up with the inputs and as long (the plug-in's latency is compensated and its tail\n"
           "flushed). Files are read, processed and written a block at a time, so any length fits in a\n"
           "few megabytes. Without INPUT a built-in demo is rendered (klev-demo.wav, 24-bit).\n"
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
           "Where to write:\n"
           "  -o, --output FILE     the output for one input (default: INPUT-klev next to it, with the\n"
           "                        input's extension)\n"
           "  -d, --dir FOLDER      the outputs for any number of inputs, each named INPUT-klev with its\n"
           "                        input's extension; the folder is made if it is missing\n"
           "  --format wav|aiff|flac  the file type of the names klev-render makes (with -o the name's\n"
           "                        extension decides: .wav, .aiff or .aif, .flac)\n"
           "\n"
           "Sample format: the input's, unless --bits says otherwise.\n"
           "  --bits 16|24|32f      16- or 24-bit integers, or 32-bit float. Float input gives float\n"
           "                        output (FLAC: 24-bit, the most it holds); 64-bit float input gives\n"
           "                        32-bit float output, as does 32-bit integer input. A bypassed render\n"
           "                        in the input's own format is bit-identical to the input. Integer\n"
           "                        output clips above 0 dBFS: the renderer says how many samples\n"
           "                        clipped and the peak level; keep them with --bits 32f or a lower\n"
           "                        --out. 16-bit output gets TPDF dither (+-1 LSB triangular, the same\n"
           "                        on every run) except where the signal already is exact 16-bit values\n"
           "                        (a bypassed 16-bit input, digital silence).\n"
           "\n"
           "Settings:\n"
           "  --preset NAME         start from a factory or user preset (the name in any case, in\n"
           "                        quotes if it has spaces); parameters on the command line apply on top\n"
           "  --list-presets        the factory presets (name, category, what each is for), then the\n"
           "                        user's presets\n"
           "  --save-preset NAME    save this render's settings as a user preset, where the plug-in's\n"
           "                        preset bar and VST3 hosts find it (~/.vst3/presets/Tarnwick/\n"
           "                        Klev Saturation/NAME.vstpreset); an existing one is replaced\n"
           "  --state FILE          load a saved state block (as the plug-in saves it in a project);\n"
           "                        parameters given on the command line apply on top\n"
           "  --save-state FILE     write the state block this render used\n"
           "\n"
           "Other:\n"
           "  -j, --jobs N          files rendered at once (default: one per core)\n"
           "  --block N             samples per processing block, 1 to 16384 [512]\n"
           "  --quality 4|8|16      oversampling of the curve [4, or the --state file's]: 8 and 16\n"
           "                        fold less of a hard-driven high tone back into the audio, cost more\n"
           "                        CPU and add latency (compensated here)\n"
           "  -h, --help            this text\n"
           "  -V, --version         the version of klev-render and the plug-in it runs\n"
           "\n"
           "A damaged file whose header claims more audio than it holds is rendered as far as it goes,\n"
           "with a warning; FLAC frames the decoder cannot read come out as silence, with a warning.\n"
           "A file that cannot be read to its end (a read error, or audio missing at the start) is an\n"
           "error, and its output is not written. Exit status: 0 when every file was rendered, 1 when\n"
           "one failed (the others are still written), 2 for a bad command line; interrupted (Ctrl-C,\n"
           "SIGTERM), it removes its unfinished files and ends with that signal.\n"
           "\n"
           "Examples:\n"
           "  klev-render mix.wav --type Tube --drive 18 --mix 70 -o mix-tube.wav\n"
           "  klev-render take1.wav take2.flac take3.aif -d rendered --type Tape --flutter 30\n"
           "  klev-render master.wav --bits 16 --out -1 -o master-16.flac\n"
           "  klev-render vocal.wav --state tube.state --drive 12 --save-state tube-12.state\n"
           "  klev-render drums.wav --preset \"drum bus glue\" --mix 80\n";
}

// Walks the arguments once from left to right and stops at the first error, which can leave
// options partly filled; callers should use it only on success. Values are fetched by moving the
// loop's own index forward.
std::optional<juce::String> parseRenderOptions (const juce::StringArray& args, RenderOptions& options)
{
    // Relative names are resolved against the working directory, and an absolute path comes
    // through getChildFile unchanged.
    const auto here = juce::File::getCurrentWorkingDirectory();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next argument whatever it looks like, so "--out -1" reads -1 as the value and
        // not as an option. It moves i, so the loop goes on after the value; arg is still bound to
        // the option's own name, as the error messages need. Call it at most once per option.
        const auto needsValue = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        const auto isAny = [&] (std::initializer_list<const char*> names)
        {
            for (const auto* name : names)
                if (arg == name)
                    return true;
            return false;
        };

        // Flags are only recorded, and parsing goes on, so the caller sees them after the rest of
        // the line has been checked.
        if (isAny ({"-h", "--help"}))
        {
            options.showHelp = true;
            continue;
        }
        if (arg == "--list-presets")
        {
            options.listPresets = true;
            continue;
        }
        if (isAny ({"-V", "--version"}))
        {
            options.showVersion = true;
            continue;
        }
        // Lists the fixed options that take a value. What is not in it is a parameter, an unknown
        // option or an input. A new option with a value needs both an entry here and a branch
        // below, since the last branch treats what reaches it as a job count.
        if (! isAny ({"-o",
                      "--output",
                      "-d",
                      "--dir",
                      "--format",
                      "--bits",
                      "--state",
                      "--save-state",
                      "--preset",
                      "--save-preset",
                      "-j",
                      "--jobs",
                      "--block",
                      "--quality"}))
        {
            // Tested before the single dash, which would match these too. A lone "-" is taken as a
            // file of that name, and a file whose name begins with a dash can be given as
            // "./-take.wav".
            if (arg.startsWith ("--"))
            {
                const auto id = arg.substring (2);
                if (! isParameterId (id))
                    return "unknown option " + arg + " (see --help)";
                const auto value = needsValue();
                if (! value)
                    return arg + " needs a value";
                // Kept as typed, because the range or the choice names are known only to the
                // parameter. A repeated option overwrites the earlier one: "--drive 9 --drive 18"
                // leaves 18.
                options.settings[id] = *value;
            }
            else if (arg.startsWith ("-") && arg != "-")
                return "unknown option " + arg + " (see --help)";
            else
                options.inputs.add (here.getChildFile (arg));
            continue;
        }

        const auto value = needsValue();
        if (! value)
            return arg + " needs a value";
        if (isAny ({"-o", "--output"}))
            options.output = here.getChildFile (*value);
        else if (isAny ({"-d", "--dir"}))
            options.outputFolder = here.getChildFile (*value);
        else if (arg == "--state")
            options.stateToLoad = here.getChildFile (*value);
        else if (arg == "--save-state")
            options.stateToSave = here.getChildFile (*value);
        else if (arg == "--preset")
            options.preset = *value;
        else if (arg == "--save-preset")
        {
            // Checked during parsing, so an unusable name is refused before any file is rendered.
            // The name is stored without surrounding spaces.
            if (const auto problem = UserPresets::problemWithName (*value); problem.isNotEmpty())
                return "--save-preset: " + problem;
            options.presetToSave = value->trim();
        }
        else if (arg == "--format")
        {
            options.container = containerForWord (*value);
            if (! options.container)
                return "--format takes wav, aiff or flac, not \"" + *value + "\"";
        }
        else if (arg == "--bits")
        {
            options.bits = sampleFormatForWord (*value);
            if (! options.bits)
                return "--bits takes 16, 24 or 32f, not \"" + *value + "\"";
        }
        else if (arg == "--quality")
        {
            // The range merely bounds the number; which factors exist is decided by
            // oversamplingFromFactor. Both kinds of refusal end in the same message.
            const auto factor = parseCount (*value, 1, 16);
            const auto oversampling = factor ? oversamplingFromFactor (*factor) : std::nullopt;
            if (! oversampling)
                return "--quality takes 4, 8 or 16, not \"" + *value + "\"";
            // Left unset when --quality is absent, which lets the caller keep the quality that
            // came with a loaded state.
            options.oversampling = *oversampling;
        }
        else if (arg == "--block")
        {
            const auto count = parseCount (*value, 1, 16384);
            if (! count)
                return "--block takes a whole number from 1 to 16384, not \"" + *value + "\"";
            options.blockSize = *count;
        }
        else
        {
            // Reached by -j and --jobs, hence arg in the message. Zero is refused, so an
            // options.jobs of 0 can only mean that the option was not given.
            const auto count = parseCount (*value, 1, 256);
            if (! count)
                return arg + " takes a whole number from 1 to 256, not \"" + *value + "\"";
            options.jobs = *count;
        }
    }
    // Tested after the loop so that the order of the two options does not matter. A
    // default-constructed File stands for an option that was not given.
    if (options.preset && options.stateToLoad != juce::File())
        return "--preset and --state each set every parameter: give one of them";
    return std::nullopt;
}

// Refuses a value that does not fit instead of clamping it, and returns before touching the
// parameter, so an error leaves the old value in place.
std::optional<juce::String> applySetting (juce::RangedAudioParameter& parameter, const juce::String& typed)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        auto index = -1;
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (typed.trim()))
                index = i;
        // Names are tried first, so a choice whose name is itself a number is matched by name and
        // not by position. Otherwise a whole number counts from zero: with four choices, 0 to 3
        // are accepted and 4 is refused.
        if (index < 0)
            if (const auto number = parseNumber (typed); number
                                                         && juce::exactlyEqual (*number, std::floor (*number))
                                                         && *number >= 0 && *number < choice->choices.size())
                index = static_cast<int> (*number);
        if (index < 0)
            return "--" + parameter.paramID + " takes one of " + choice->choices.joinIntoString ("|")
                   + ", not \"" + typed + "\"";
        // The host-facing setter takes a position from 0 to 1, not an index: of four choices,
        // index 2 becomes 2/3.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (index)));
        return std::nullopt;
    }

    const auto& range = parameter.getNormalisableRange();
    // Cuts off a unit before parsing: "18 dB" becomes "18 ", which parseNumber trims to 18, and
    // "70%" becomes "70". The dB is matched in any case. A unit alone leaves an empty text, which
    // is refused.
    const auto number = parseNumber (
        typed.upToFirstOccurrenceOf ("dB", false, true).upToFirstOccurrenceOf ("%", false, false));
    // Both ends of the range are allowed. With a range of 0 to 36, 36 passes and 36.5 gets the
    // message, which quotes the limits from the parameter itself.
    if (! number || *number < range.start || *number > range.end)
        return "--" + parameter.paramID + " takes a number from " + juce::String (range.start) + " to "
               + juce::String (range.end) + ", not \"" + typed + "\"";
    // Converted by the parameter's own range, so any skew it defines is respected.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (*number)));
    return std::nullopt;
}
