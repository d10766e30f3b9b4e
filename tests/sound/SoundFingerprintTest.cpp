// Fingerprints of the plug-in's sound, kept in fingerprints.txt: for every factory preset, every
// saved project in states/ and a matrix of characters, drives and tones, the latency, the lag at
// which the output lines up with the input, the THD of a 1 kHz sine and the level of each
// third-octave band of pink noise. An unintended change to the sound fails here; a deliberate one
// is re-blessed with scripts/bless-sound.sh and a line in CHANGELOG.md.
#include <gtest/gtest.h>

#include "state/StateBlock.h"
#include "presets/FactoryPresets.h"
#include "tests/sound/SoundMeasures.h"

namespace
{
using sound::aliasTolerance, sound::bandTolerance, sound::thdTolerance;

const juce::File soundFolder{KLEV_SOUND_TEST_DIR};

// The name is the key a result is stored and looked up under, so it must be unique and hold no
// tab. configure goes to two renders and is also run on a third processor, so it has to leave the
// same settings on each call.
struct Case
{
    juce::String name;
    std::function<void (SaturationProcessor&)> configure;
};

struct Fingerprint
{
    // latency is what the processor reports, lag what is measured between input and output. Each
    // is compared with its own blessed value, not with the other.
    int latency = 0, lag = 0;
    double thd = 0;
    std::vector<double> bands;

    // fromLine() depends on this layout: five tab-separated fields, with the bands joined by
    // spaces inside the last. Three decimals mean a level read back can be up to 0.0005 dB from
    // the one measured.
    juce::String toLine (const juce::String& name) const
    {
        juce::String line = name + "\t" + juce::String (latency) + "\t" + juce::String (lag) + "\t"
                            + juce::String (thd, 3) + "\t";
        juce::StringArray levels;
        for (auto band : bands)
            levels.add (juce::String (band, 3));
        return line + levels.joinIntoString (" ");
    }

    static std::optional<std::pair<juce::String, Fingerprint>> fromLine (const juce::String& line)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        // Blank lines and the tab-free header lines are turned away here, as is a name holding a
        // tab, which would give six fields.
        if (fields.size() != 5)
            return std::nullopt;
        Fingerprint print{fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getDoubleValue(), {}};
        for (const auto& band : juce::StringArray::fromTokens (fields[4], " ", {}))
            print.bands.push_back (band.getDoubleValue());
        return std::pair{fields[0], print};
    }
};

/** The saved projects: one per character, every parameter away from its default. */
struct SavedProject
{
    const char* file;
    // reopenWithTheirSettings loops over hostOrder and indexes this array, so a longer hostOrder
    // needs more values here. The second value, 0 to 3 from tape to fuzz, uses the same numbering
    // as the type loop in cases().
    std::array<float, 8> values; // in ParamID::hostOrder
};

const std::vector<SavedProject>& savedProjects()
{
    // Static because cases() keeps references to these elements in lambdas that run after it has
    // returned.
    static const std::vector<SavedProject> projects{
        {"tape.state", {0, 0, 21.5f, -35, 40, 0, 85, -1.5f}},
        {"tube.state", {0, 1, 14.2f, 22, 65, 1, 60, 2.4f}},
        {"transistor.state", {0, 2, 27.8f, -80, 10, 1, 100, -6.0f}},
        {"fuzz.state", {0, 3, 33.0f, 55, 90, 0, 40, -9.5f}},
    };
    return projects;
}

void setAll (SaturationProcessor& p, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        testing_support::set (p, id, value);
}

// The presets, the four projects, then 4 characters x 3 drives x 3 tones = 36 combinations.
// Adding, dropping or renaming one fails the comparison until the file is blessed again.
std::vector<Case> cases()
{
    std::vector<Case> all;
    // The lambda refers to the preset rather than copying it, so the list from
    // FactoryPresets::all() must outlive the returned cases.
    for (const auto& preset : FactoryPresets::all())
        all.push_back ({"preset " + preset.name, [&preset] (SaturationProcessor& p) {
                            FactoryPresets::apply (preset, p.parameters);
                        }});

    for (const auto& project : savedProjects())
        all.push_back (
            {juce::String ("project ") + project.file,
             [&project] (SaturationProcessor& p)
             {
                 juce::MemoryBlock block;
                 soundFolder.getChildFile ("states").getChildFile (project.file).loadFileAsData (block);
                 p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
             }});

    // Used for names only. The loop index sets the parameter, so a different order here would file
    // results under the wrong character.
    const char* characters[] = {"Tape", "Tube", "Transistor", "Fuzz"};
    for (int type = 0; type < 4; ++type)
        for (auto drive : {0.0f, 18.0f, 36.0f})
            for (auto tone : {-100.0f, 0.0f, 100.0f})
                all.push_back ({juce::String (characters[type]) + " drive " + juce::String (drive) + " tone "
                                    + juce::String (tone),
                                [=] (SaturationProcessor& p)
                                {
                                    // Flutter is at 50 in all 36 combinations, so its modulation
                                    // is part of these fingerprints and has to repeat from run to
                                    // run for them to match.
                                    setAll (p,
                                            {{ParamID::type, (float) type},
                                             {ParamID::drive, drive},
                                             {ParamID::tone, tone},
                                             {ParamID::flutter, 50.0f}});
                                }});
    return all;
}

// The noise render gives the lag and the bands, the sine render the THD, and a processor prepared
// here the latency, read only after configure and prepareToPlay so that it belongs to this setup.
Fingerprint fingerprintOf (const Case& c)
{
    // A second of settling, then 2^16 samples of pink noise for the bands and the alignment.
    const auto settle = static_cast<int> (sound::rate);
    const auto noise = sound::pinkNoise (settle + (1 << 16), -18.0, 11);
    const auto noiseOut = sound::render (c.configure, noise);

    // 100 periods of a 1 kHz sine, after half a second.
    const auto sine = sound::sineWave (settle / 2 + 4800, 1000.0, -12.0);
    const auto sineOut = sound::render (c.configure, sine);

    SaturationProcessor p;
    c.configure (p);
    p.prepareToPlay (sound::rate, sound::blockSize);

    return {p.getLatencySamples(),
            sound::bestLag (noise, noiseOut, settle, 8192, 160),
            sound::thdDb (sineOut, 1000.0, settle / 2, 4800),
            sound::thirdOctaveLevels (noiseOut, settle)};
}

juce::File fingerprintFile()
{
    return soundFolder.getChildFile ("fingerprints.txt");
}
} // namespace

TEST (SavedProjects, reopenWithTheirSettings)
{
    for (const auto& project : savedProjects())
    {
        SCOPED_TRACE (project.file);
        juce::MemoryBlock block;
        ASSERT_TRUE (soundFolder.getChildFile ("states").getChildFile (project.file).loadFileAsData (block));
        SaturationProcessor p;
        ASSERT_TRUE (StateBlock::read (p.parameters, block.getData(), static_cast<int> (block.getSize())));
        for (size_t i = 0; i < ParamID::hostOrder.size(); ++i)
            EXPECT_FLOAT_EQ (testing_support::get (p, ParamID::hostOrder[i]), project.values[i])
                << ParamID::hostOrder[i];
    }
}

TEST (SoundFingerprint, everyRenderMatchesItsBlessedFingerprint)
{
    // The variable's presence counts, whatever its value. The test then writes the file instead of
    // checking it, and the skip ending this block returns before any comparison.
    if (std::getenv ("KLEV_BLESS_SOUND") != nullptr)
    {
        juce::StringArray lines{"# Sound fingerprints: name, latency, lag, THD of a 1 kHz sine (dB), "
                                "third-octave band levels (dB, 20 Hz to 20 kHz).",
                                "# Written by scripts/bless-sound.sh; a deliberate change to the sound needs "
                                "a line in CHANGELOG.md."};
        for (const auto& c : cases())
            lines.add (fingerprintOf (c).toLine (c.name));
        ASSERT_TRUE (
            fingerprintFile().replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n"));
        GTEST_SKIP() << "blessed " << lines.size() - 2 << " fingerprints into "
                     << fingerprintFile().getFullPathName();
    }

    // A file that is not there gives no entries and fails the size check below.
    std::map<juce::String, Fingerprint> blessed;
    for (const auto& line : juce::StringArray::fromLines (fingerprintFile().loadFileAsString()))
        if (const auto entry = Fingerprint::fromLine (line); entry && ! line.startsWith ("#"))
            blessed[entry->first] = entry->second;

    const auto all = cases();
    // Not fatal, so the loop still names the cases concerned. Counts alone miss a rename, which
    // leaves them equal; the lookup by name catches it.
    EXPECT_EQ (blessed.size(), all.size())
        << "renders were added or removed: re-bless with scripts/bless-sound.sh";
    for (const auto& c : all)
    {
        SCOPED_TRACE (c.name.toStdString());
        const auto found = blessed.find (c.name);
        if (found == blessed.end())
        {
            ADD_FAILURE() << "no blessed fingerprint";
            continue;
        }
        const auto& expected = found->second;
        const auto actual = fingerprintOf (c);
        EXPECT_EQ (actual.latency, expected.latency);
        EXPECT_EQ (actual.lag, expected.lag);
        EXPECT_NEAR (actual.thd, expected.thd, thdTolerance);
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ (actual.bands.size(), expected.bands.size());
        // Only the band furthest from its blessed level is checked: if that one is within
        // tolerance, so are the others, and a failure gives one message instead of one per band.
        // With differences of 0.1, -0.4 and 0.3 dB, worst ends at 1; on a tie the earlier band
        // stays.
        size_t worst = 0;
        for (size_t b = 0; b < actual.bands.size(); ++b)
            if (std::abs (actual.bands[b] - expected.bands[b])
                > std::abs (actual.bands[worst] - expected.bands[worst]))
                worst = b;
        EXPECT_NEAR (actual.bands[worst], expected.bands[worst], bandTolerance)
            << "worst band: " << juce::roundToInt (sound::thirdOctaveCentres()[worst]) << " Hz";
    }
}

TEST (SoundFingerprint, aliasingOfA9500HzSineMatchesItsBlessedFingerprint)
{
    // What folds back of the harmonics above half the rate, per character at 24 dB of drive: a
    // change to the oversampler's filters or the curves shows here first.
    const auto file = soundFolder.getChildFile ("alias-fingerprints.txt");
    const auto settle = static_cast<int> (sound::rate), length = 4800;
    // At 48 kHz, 4800 samples hold 950 whole periods. The third harmonic, 28.5 kHz, folds back to
    // 19.5 kHz, which is no multiple of 9.5 kHz and so stands apart from the true harmonics.
    const auto sine = sound::sineWave (settle + length, 9500.0, -6.0);
    const char* characters[] = {"Tape", "Tube", "Transistor", "Fuzz"};
    // Filled before the branch below, so blessing and checking measure alike. The map sorts by
    // name, so the file lists Fuzz, Tape, Transistor, Tube whatever the loop's order.
    std::map<juce::String, double> measured;
    for (int type = 0; type < 4; ++type)
    {
        const auto out = sound::render (
            [type] (SaturationProcessor& p) {
                setAll (p,
                        {{ParamID::type, (float) type}, {ParamID::drive, 24.0f}, {ParamID::autogain, 0.0f}});
            },
            sine);
        measured[juce::String ("alias ") + characters[type] + " drive 24"] =
            sound::nonHarmonicDb (out, 9500.0, settle, length);
    }

    if (std::getenv ("KLEV_BLESS_SOUND") != nullptr)
    {
        juce::StringArray lines{
            "# Aliasing fingerprints: name, energy that is not harmonic of a 9.5 kHz sine at -6 "
            "dBFS (dB against the fundamental). Written by scripts/bless-sound.sh."};
        for (const auto& [name, db] : measured)
            lines.add (name + "\t" + juce::String (db, 3));
        ASSERT_TRUE (file.replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n"));
        GTEST_SKIP() << "blessed " << measured.size() << " aliasing fingerprints into "
                     << file.getFullPathName();
    }

    std::map<juce::String, double> blessed;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (const auto fields = juce::StringArray::fromTokens (line, "\t", {});
            fields.size() == 2 && ! line.startsWith ("#"))
            blessed[fields[0]] = fields[1].getDoubleValue();
    ASSERT_EQ (blessed.size(), measured.size()) << "re-bless with scripts/bless-sound.sh";
    for (const auto& [name, db] : measured)
    {
        // Has to come before the lookup below, where operator[] would add a missing name with a
        // level of 0 and compare against that.
        ASSERT_TRUE (blessed.count (name)) << name;
        EXPECT_NEAR (db, blessed[name], aliasTolerance) << name;
    }
}
