// The measurement report's key numbers against the sound fingerprints: the program's short run
// (so the measurement code measures what the fingerprints do) and the committed report (so the
// report is not left behind when the sound changes).
#include <gtest/gtest.h>

#include <map>

#include <juce_core/juce_core.h>

#include "tests/sound/SoundMeasures.h"

namespace
{
const juce::File soundFolder{KLEV_SOUND_TEST_DIR};

/** Column `value` of every row of a CSV written by klev-measure, keyed by `key` columns. */
std::map<juce::String, double>
    readColumn (const juce::File& csv, const juce::StringArray& key, const juce::String& value)
{
    auto lines = juce::StringArray::fromLines (csv.loadFileAsString().trim());
    std::map<juce::String, double> result;
    if (lines.size() < 2 || ! lines[0].startsWith ("# "))
        return result;
    const auto header = juce::StringArray::fromTokens (lines[1], ",", {});
    for (int i = 2; i < lines.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", {});
        juce::StringArray name;
        for (const auto& column : key)
            name.add (fields[header.indexOf (column)]);
        result[name.joinIntoString (" ")] = fields[header.indexOf (value)].getDoubleValue();
    }
    return result;
}

/** The blessed fingerprint values: THD at drive 18 dB and the 9.5 kHz aliasing, per character. */
struct Blessed
{
    std::map<juce::String, double> thd, alias;
};

Blessed blessed()
{
    Blessed b;
    for (const auto& line :
         juce::StringArray::fromLines (soundFolder.getChildFile ("fingerprints.txt").loadFileAsString()))
        for (const auto* character : {"Tape", "Tube", "Transistor", "Fuzz"})
            if (line.startsWith (juce::String (character) + " drive 18 tone 0\t"))
                b.thd[character] = juce::StringArray::fromTokens (line, "\t", {})[3].getDoubleValue();
    for (const auto& line : juce::StringArray::fromLines (
             soundFolder.getChildFile ("alias-fingerprints.txt").loadFileAsString()))
        if (const auto fields = juce::StringArray::fromTokens (line, "\t", {}); fields.size() == 2)
            b.alias[fields[0]
                        .fromFirstOccurrenceOf ("alias ", false, false)
                        .upToFirstOccurrenceOf (" ", false, false)] = fields[1].getDoubleValue();
    return b;
}

void expectAgreement (const juce::File& folder)
{
    SCOPED_TRACE (folder.getFullPathName().toStdString());
    const auto expected = blessed();
    ASSERT_EQ (expected.thd.size(), 4u);
    ASSERT_EQ (expected.alias.size(), 4u);

    // The fingerprints run every character with flutter at 50 %, which moves only Tape.
    const auto thd =
        readColumn (folder.getChildFile ("thd.csv"), {"character", "flutter_pct", "drive_db"}, "thd_db");
    const auto alias =
        readColumn (folder.getChildFile ("alias.csv"), {"character", "quality"}, "measured_dbc");
    for (const auto& [character, db] : expected.thd)
    {
        const auto key = character + (character == "Tape" ? " 50 18" : " 0 18");
        ASSERT_EQ (thd.count (key), 1u) << key;
        EXPECT_NEAR (thd.at (key), db, sound::thdTolerance) << key;
    }
    for (const auto& [character, db] : expected.alias)
    {
        // The fingerprints run at the plug-in's default quality, 4x.
        ASSERT_EQ (alias.count (character + " 4"), 1u) << character;
        EXPECT_NEAR (alias.at (character + " 4"), db, sound::aliasTolerance) << character;
    }
}
} // namespace

TEST (MeasureReport, theShortRunAgreesWithTheSoundFingerprints)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    juce::ChildProcess measure;
    ASSERT_TRUE (
        measure.start (juce::StringArray{KLEV_MEASURE_PATH, "--short", "--out", folder.getFullPathName()}));
    const auto output = measure.readAllProcessOutput();
    ASSERT_EQ (measure.getExitCode(), 0u) << output;
    expectAgreement (folder);
    folder.deleteRecursively();
}

TEST (MeasureReport, theCommittedReportAgreesWithTheSoundFingerprints)
{
    expectAgreement (juce::File{KLEV_REPORT_DATA_DIR});
}
