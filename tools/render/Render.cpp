// klev-render: runs audio files through the plug-in's own processor, offline.
#include <cstdio>
#include <unistd.h>

#include "plugin/Processor.h"
#include "state/StateBlock.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLibrary.h"
#include "presets/UserPresets.h"
#include "tools/render/Interrupt.h"
#include "tools/render/RenderJobs.h"
#include "tools/render/RenderOptions.h"

namespace
{
// A state block is a few hundred bytes; anything this big is not one.
constexpr juce::int64 largestStateFile = 1 << 20;

// Prints the message and hands the exit code back without exiting, so main can write "return fail
// (...)". The code is 1 for work that failed; callers pass 2 for a bad command line.
int fail (const juce::String& message, int code = 1)
{
    std::fprintf (stderr, "klev-render: %s\n", message.toRawUTF8());
    return code;
}

/** A one-line progress bar, drawn only when stderr is a terminal. */
class Progress
{
public:
    Progress()
        : enabled (isatty (2) != 0)
    {
    }

    // Does nothing when the total is zero or unknown, which also keeps the division below from
    // dividing by zero.
    void update (juce::int64 done, juce::int64 total)
    {
        if (! enabled || total <= 0)
            return;
        // Clamped because a damaged file can yield a frame count that differs from the expected
        // one. With 44100 of 132300 frames done this gives 33, so 33 * 30 / 100 = 9 hashes and 21
        // dashes are drawn.
        const auto percent = static_cast<int> (std::min<juce::int64> (100, 100 * done / total));
        // Blocks arrive far more often than the percentage moves, so an unchanged figure is not
        // redrawn.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const auto filled = percent * 30 / 100;
        // The carriage return goes back to the start of the line, and the fixed width of the bar
        // and of the number makes each drawing cover the last one completely.
        std::fprintf (stderr,
                      "\r[%s%s] %3d%%",
                      std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (30 - filled), '-').c_str(),
                      percent);
        std::fflush (stderr);
    }

    void finish()
    {
        // A negative lastPercent means no bar is on screen, so no stray newline is printed. The
        // reset below makes a second call harmless, which main relies on when an interruption
        // follows a finished job.
        if (enabled && lastPercent >= 0)
            std::fprintf (stderr, "\n");
        lastPercent = -1;
    }

private:
    bool enabled;
    int lastPercent = -1;
};

std::optional<juce::String> loadState (SaturationProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        return "no such state file: " + file.getFullPathName();
    juce::MemoryBlock block;
    // The size is tested first so that a huge file is refused without being loaded. The cap of
    // 1048576 bytes also guarantees that the cast to int below cannot overflow.
    if (file.getSize() > largestStateFile || ! file.loadFileAsData (block))
        return "cannot read " + file.getFullPathName() + " as a Klev Saturation state block";
    if (! StateBlock::read (processor.parameters, block.getData(), static_cast<int> (block.getSize())))
        return file.getFullPathName() + " is not a Klev Saturation state block";
    return std::nullopt;
}

std::optional<juce::String> saveState (const juce::MemoryBlock& block, const juce::File& file)
{
    // The folder is not created here, so its absence gets a message of its own instead of a
    // general write error.
    if (! file.getParentDirectory().isDirectory())
        return "the folder for the state file does not exist: " + file.getParentDirectory().getFullPathName();
    // The block goes to a temporary file beside the target and replaces it only once fully
    // written, so a failed write leaves an earlier state file as it was. The temporary file is
    // removed when this object goes out of scope.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithData (block.getData(), block.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return "cannot write " + file.getFullPathName();
    return std::nullopt;
}

void warnOfSkippedPresets (const juce::StringArray& problems)
{
    for (const auto& problem : problems)
        std::fprintf (stderr, "klev-render: warning: user presets: %s\n", problem.toRawUTF8());
}

void listPresets()
{
    for (const auto& preset : FactoryPresets::all())
        std::printf ("%-22s %-9s %s\n",
                     preset.name.toRawUTF8(),
                     preset.category.toRawUTF8(),
                     preset.description.toRawUTF8());
    juce::StringArray problems;
    for (const auto& preset : UserPresets::list (problems))
        std::printf ("%-22s %-9s %s\n",
                     preset.name.toRawUTF8(),
                     "User",
                     preset.file.getFullPathName().toRawUTF8());
    // Warnings go to stderr while the list goes to stdout, so redirected output holds presets
    // only.
    warnOfSkippedPresets (problems);
}

std::optional<juce::String> applyPreset (SaturationProcessor& processor, const juce::String& name)
{
    // Factory presets are looked up first, so a user preset that shares a name with one cannot be
    // reached from here.
    if (const auto* preset = FactoryPresets::find (name))
    {
        FactoryPresets::apply (*preset, processor.parameters);
        return std::nullopt;
    }
    PresetLibrary library;
    juce::StringArray problems;
    for (const auto& preset : library.list (problems))
    {
        // The library's list can hold presets that are not the user's; those are passed over, as
        // the factory lookup above has already failed.
        if (! preset.isUser || ! preset.name.equalsIgnoreCase (name.trim()))
            continue;
        juce::String error;
        const auto values = library.load (preset, error);
        if (! values)
            return error;
        klev::applyValues (processor, *values);
        return std::nullopt;
    }
    // Problems are reported only when nothing matched, since a file skipped for one of them may be
    // the preset that was asked for.
    warnOfSkippedPresets (problems);
    return "no factory or user preset is called \"" + name + "\"; the closest factory presets are \""
           + FactoryPresets::closestNames (name).joinIntoString ("\", \"")
           + "\" (--list-presets shows them all)";
}

juce::String describeSettings (SaturationProcessor& processor)
{
    // The bypass choice reads "Active" for a processing plug-in, which in a summary line reads
    // like "bypass on": say what happens instead.
    juce::StringArray summary{RawValue::isOn (processor.getRawParameters().bypass->load()) ? "bypassed"
                                                                                           : "processing"};
    // Reads the values back from the parameters, not from what was typed, so the summary shows
    // what the processor holds after state, preset and command line have been combined. Bypass is
    // left out because the first entry already tells it.
    for (const auto* id : ParamID::hostOrder)
    {
        if (juce::String (id) == ParamID::bypass)
            continue;
        auto* parameter = processor.parameters.getParameter (id);
        summary.add (juce::String (id) + " " + parameter->getCurrentValueAsText() + parameter->getLabel());
    }
    // Oversampling is not among the IDs in hostOrder, so it is added by hand, and only when it
    // differs from the default, for example as "quality 8x".
    if (processor.getOversampling() != defaultOversampling)
        summary.add ("quality " + juce::String (factorOf (processor.getOversampling())) + "x");
    return summary.joinIntoString (", ");
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // the parameter tree runs a timer
    interrupt::install();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    std::vector<RenderJob> jobs;
    // The whole command line is parsed before any flag is acted on, so a bad option beside --help
    // still ends with status 2. If several of the information flags are given, version wins over
    // help, and help over the preset list.
    if (const auto error = parseRenderOptions (args, options))
        return fail (*error + "\n\n" + renderUsage(), 2);
    if (options.showVersion)
    {
        // The plug-in's own version string: both come from the one project version.
        std::printf ("klev-render %s\n", JucePlugin_VersionString);
        return 0;
    }
    if (options.showHelp)
    {
        // Passed through "%s" because the text contains percent signs that printf would otherwise
        // take for conversions.
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }
    if (options.listPresets)
    {
        listPresets();
        return 0;
    }
    // Outputs are named and checked before a state file, preset or folder is written, so a refused
    // plan leaves nothing behind.
    if (const auto error = planRenders (options, jobs))
        return fail (*error, 2);

    // The settings: a saved state or a preset first, then what the command line says on top of it.
    SaturationProcessor settingsProcessor;
    if (options.stateToLoad != juce::File())
        if (const auto error = loadState (settingsProcessor, options.stateToLoad))
            return fail (*error);
    // Parsing refuses --preset together with --state, so at most one of these two starting points
    // is applied.
    if (options.preset)
        if (const auto error = applyPreset (settingsProcessor, *options.preset))
            return fail (*error, 2);
    // The pointer can be dereferenced unchecked because parsing stores only IDs found in
    // ParamID::hostOrder. The map yields them sorted by ID, not in the order typed.
    for (const auto& [id, typed] : options.settings)
        if (const auto error = applySetting (*settingsProcessor.parameters.getParameter (id), typed))
            return fail (*error, 2);
    if (options.oversampling)
        settingsProcessor.setOversampling (*options.oversampling);

    JobSettings settings;
    // Must come after all settings are applied: this block is what each worker's processor is
    // restored from, so a later change to settingsProcessor would not be heard. The same block is
    // what --save-state writes.
    settingsProcessor.getStateInformation (settings.state);
    settings.bits = options.bits;
    settings.blockSize = options.blockSize;
    if (options.stateToSave != juce::File())
        if (const auto error = saveState (settings.state, options.stateToSave))
            return fail (*error);
    // Saved before rendering starts, so the preset remains even if a file fails later.
    if (options.presetToSave)
    {
        if (const auto saved =
                PresetLibrary().save (*options.presetToSave, klev::captureValues (settingsProcessor));
            saved.failed())
            return fail (saved.getErrorMessage());
        std::printf ("saved the user preset \"%s\" in %s\n",
                     options.presetToSave->toRawUTF8(),
                     UserPresets::folder().getFullPathName().toRawUTF8());
    }

    // Made only after the settings were accepted, so a mistyped value does not leave an empty
    // folder.
    if (options.outputFolder != juce::File() && ! options.outputFolder.isDirectory())
        if (const auto made = options.outputFolder.createDirectory(); made.failed())
            return fail ("cannot make the folder " + options.outputFolder.getFullPathName() + ": "
                         + made.getErrorMessage());

    const auto settingsText = describeSettings (settingsProcessor);
    const auto single = jobs.size() == 1;
    const auto workers = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    Progress progress;
    size_t done = 0, failures = 0;

    // The finished callback runs one call at a time, so done and failures need no lock. Live
    // progress is passed only for a single job; a batch gets an empty function and prints a
    // numbered line per file instead.
    renderAll (
        jobs,
        settings,
        workers,
        [&] (size_t index, const JobOutcome& outcome)
        {
            // Ends the bar's line first, or the message would be printed onto the end of it.
            progress.finish();
            ++done;
            // A job cut short by the signal is not counted as a failure, but one that completed
            // before it took effect is still reported.
            if (! outcome.ok && interrupt::pending() != 0)
                return; // said once, below
            const auto& job = jobs[index];
            for (const auto& warning : outcome.warnings)
                std::fprintf (stderr, "klev-render: warning: %s\n", warning.toRawUTF8());
            if (! outcome.ok)
            {
                ++failures;
                // Used here for its message alone; the returned code is dropped and the other jobs
                // carry on.
                fail (single ? outcome.error : job.input.getFileName() + ": " + outcome.error);
                return;
            }
            if (single)
                std::printf ("rendered %s (%s; %s)\n",
                             job.output.getFullPathName().toRawUTF8(),
                             outcome.summary.toRawUTF8(),
                             settingsText.toRawUTF8());
            else
                std::printf ("[%d/%d] rendered %s (%s)\n",
                             static_cast<int> (done),
                             static_cast<int> (jobs.size()),
                             job.output.getFullPathName().toRawUTF8(),
                             outcome.summary.toRawUTF8());
            // Redirected stdout is buffered in large pieces; flushing shows each file's line as
            // soon as it is done.
            std::fflush (stdout);
        },
        single ? JobProgress ([&] (juce::int64 framesDone, juce::int64 expected)
                              { progress.update (framesDone, expected); })
               : JobProgress());

    if (interrupt::pending() != 0)
    {
        progress.finish();
        // Death by a signal does not flush stdio, so lines already printed must be pushed out
        // before dieOfPending.
        std::fflush (stdout);
        fail ("interrupted; unfinished files were removed");
        interrupt::dieOfPending();
    }
    if (! single)
        std::printf ("%d of %d files rendered (%s)\n",
                     static_cast<int> (jobs.size() - failures),
                     static_cast<int> (jobs.size()),
                     settingsText.toRawUTF8());
    // One failure is enough for status 1, even if the rest were written: with 2 failures in 5 jobs
    // the line above says 3 of 5.
    return failures == 0 ? 0 : 1;
}
