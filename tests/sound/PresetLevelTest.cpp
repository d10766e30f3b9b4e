// Every factory preset over the two check signals: finite, no DC, no runaway peak, and an output
// level inside the window its data states.
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "tests/sound/SoundMeasures.h"

namespace
{
struct Levels
{
    bool finite;
    double rms, dc, peak;
};

Levels measure (const FactoryPresets::Preset& preset, const sound::Stereo& input, int settle)
{
    const auto output =
        sound::render ([&] (SaturationProcessor& p) { FactoryPresets::apply (preset, p.parameters); }, input);
    return {sound::allFinite (output),
            sound::rmsDb (output, settle),
            sound::dcDb (output, settle),
            sound::peakDb (output)};
}
/** What a preset does to the sound, for choosing its values: THD of a 1 kHz sine at -12 dBFS and
    the change of level of pink noise's bands around 100 Hz, 1 kHz and 8 kHz. */
void describe (const FactoryPresets::Preset& preset)
{
    const auto configure = [&] (SaturationProcessor& p) { FactoryPresets::apply (preset, p.parameters); };
    const auto second = static_cast<int> (sound::rate);
    const auto sine = sound::sineWave (second / 2 + 4800, 1000.0, -12.0);
    const auto noise = sound::pinkNoise (second + (1 << 16), -18.0, 3);
    const auto in = sound::thirdOctaveLevels (noise, second);
    const auto out = sound::thirdOctaveLevels (sound::render (configure, noise), second);
    std::printf ("%-22s thd %6.1f dB, bands 100 Hz %+5.1f, 1 kHz %+5.1f, 8 kHz %+5.1f dB\n",
                 preset.name.toRawUTF8(),
                 sound::thdDb (sound::render (configure, sine), 1000.0, second / 2, 4800),
                 out[7] - in[7],
                 out[17] - in[17],
                 out[26] - in[26]);
}
} // namespace

TEST (PresetLevels, everyPresetStaysInItsWindowOverNoiseAndSweep)
{
    // Auto-gain settles within a second (400 ms and 250 ms time constants); the levels are read after that.
    const auto second = static_cast<int> (sound::rate);
    const auto noise = sound::pinkNoise (4 * second, -18.0, 7);
    const auto sweep = sound::sineSweep (6 * second, -12.0);
    ASSERT_NEAR (sound::rmsDb (noise), -18.0, 1.0e-6);
    const auto show = std::getenv ("KLEV_SHOW_LEVELS") != nullptr;
    if (show)
        std::printf ("inputs: noise dc %.1f peak %.2f, sweep rms %.2f dc %.1f\n",
                     sound::dcDb (noise, second),
                     sound::peakDb (noise),
                     sound::rmsDb (sweep, second / 2),
                     sound::dcDb (sweep, second / 2));

    ASSERT_GE (FactoryPresets::all().size(), 16u);
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name.toStdString());
        for (const auto& [signal, input, window, settle] :
             {std::tuple{"noise", &noise, preset.noiseLevel, second},
              std::tuple{"sweep", &sweep, preset.sweepLevel, second / 2}})
        {
            const auto levels = measure (preset, *input, settle);
            SCOPED_TRACE (signal);
            EXPECT_TRUE (levels.finite);
            EXPECT_LT (levels.dc, -60.0);
            EXPECT_LE (levels.peak, 6.0);
            EXPECT_GE (levels.rms, window.lowest);
            EXPECT_LE (levels.rms, window.highest);
            if (show)
                std::printf ("%-22s %s rms %7.2f dc %7.1f peak %6.2f\n",
                             preset.name.toRawUTF8(),
                             signal,
                             levels.rms,
                             levels.dc,
                             levels.peak);
        }
        if (show)
            describe (preset);
    }
}
