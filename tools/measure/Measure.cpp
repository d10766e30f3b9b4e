// klev-measure: the numbers behind the measurement report, from the plug-in's own processor.
//   klev-measure [--out FOLDER]          every measurement, as CSV files (default docs/measurements)
//   klev-measure --short [--out FOLDER]  only the 9.5 kHz alias table and the THD at drive 18 dB,
//                                        the figures the tests hold to the sound fingerprints
#include <functional>
#include <iostream>

#include <juce_events/juce_events.h>

#include "tools/measure/Measurements.h"

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // the parameter tree runs a timer
    bool brief = false;
    juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("docs/measurements");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--short")
            brief = true;
        else if (arg == "--out" && i + 1 < argc)
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
        {
            std::cerr << "usage: klev-measure [--short] [--out FOLDER]\n";
            return 2;
        }
    }
    if (! folder.createDirectory())
    {
        std::cerr << "klev-measure: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    using namespace measurements;
    std::vector<std::function<Table()>> jobs{aliasTable};
    if (brief)
        jobs.emplace_back ([] { return distortionAgainstDrive ({18.0}); });
    else
    {
        std::vector<double> drives;
        for (int drive = 0; drive <= 36; ++drive)
            drives.push_back (drive);
        jobs.emplace_back ([drives] { return distortionAgainstDrive (drives); });
        for (auto job : {transferCurves,
                         harmonics,
                         levelAgainstDrive,
                         filterResponses,
                         flutter,
                         alignment,
                         engineConstants})
            jobs.emplace_back (job);
        for (auto quality : {Oversampling::x4, Oversampling::x8, Oversampling::x16})
            for (auto character : {Character::fuzz, Character::transistor})
                jobs.emplace_back ([=] { return aliasSweep (character, quality); });
    }
    for (const auto& job : jobs)
    {
        const auto table = job();
        if (! table.writeInto (folder))
        {
            std::cerr << "klev-measure: cannot write " << table.name << ".csv in " << folder.getFullPathName()
                      << "\n";
            return 1;
        }
        std::cout << folder.getChildFile (table.name + ".csv").getFullPathName() << "\n";
    }
    return 0;
}
