/*
 * Each public function here produces one table: it synthesises a test signal, sends it through
 * `render` with a Settings made for the case, and reduces the left output channel to rows of text.
 * engineConstants is the exception, reading its values without rendering. Steady tones are
 * analysed over whole periods after a settling time, so a delay only shifts their phase. Where
 * output is matched to input or to a time, the reading position is moved by the latency that the
 * render reports.
 */
#include "tools/measure/Measurements.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Characters.h"
#include "engine/Flutter.h"
#include "engine/PostFilters.h"
#include "tools/measure/AliasReference.h"
#include "tools/measure/Analysis.h"
#include "tools/measure/Fft.h"
#include "tools/measure/ProcessorRun.h"

namespace measurements
{
namespace
{
constexpr double rate = 48000.0;

// Converts decibels to an amplitude ratio, so -6 dB is about 0.501.
double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

/** A sine of `cycles` cycles in every `period` samples, exactly periodic in the sample index. */
std::vector<float> periodicSine (int numSamples, int cycles, int period, double peakDb)
{
    std::vector<float> s ((size_t) numSamples);
    const auto amplitude = gainOf (peakDb);
    // The phase is reduced to a whole step within the period before the sine is taken, so samples
    // one period apart are identical and rounding does not grow with the index. The product is
    // formed in 64 bits to keep long signals from overflowing it.
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = static_cast<float> (
            amplitude * std::sin (2.0 * M_PI * ((long long) cycles * i % period) / period));
    return s;
}

// The 1 kHz test tone at 48 kHz, and where it is analysed: 100 periods after half a second, by
// which time the DC blocker and the envelopes have settled far enough for a ratio of levels.
constexpr int toneSettle = 24000, toneLength = 4800;

/** The small-signal gain of a character's curve at drive 0 dB (its slope at 0). */
double curveSlopeAtZero (Character c)
{
    // The difference is taken across zero, so a constant offset in the curve drops out and both
    // halves of an asymmetric curve count equally.
    const Characters::Curve curve (c);
    constexpr float step = 1.0e-3f;
    return (double (curve (step)) - double (curve (-step))) / (2.0 * step);
}
std::vector<float> tone1k (int numSamples)
{
    return periodicSine (numSamples, 1, 48, -12.0);
}

/** The harmonics of the test tone through a character, auto gain off (its glide would modulate
    the level inside the window). */
analysis::Distortion toneDistortion (Character c, double drive, double flutter)
{
    Settings s;
    s.type = c;
    s.drive = drive;
    s.flutter = flutter;
    // The input ends exactly where the analysed stretch ends. Latency is not added, since for a
    // settled periodic tone it changes only the phase, which the distortion figures do not use.
    const auto out = render (s, rate, tone1k (toneSettle + toneLength));
    return analysis::distortion (out.left, 1000.0, rate, toneSettle, toneLength);
}

} // namespace

Table transferCurves()
{
    Table t{"transfer-curves",
            "Output against input of a triangle ramp (0 to -1 in 0.5 s, -1 to +1 in 1 s, back to 0 in "
            "0.5 s) at 48 kHz, read on its rising second, lined up by the reported latency, with the "
            "DC blocker's known first-order response undone; tone 0 %, flutter 0 %, auto gain off, "
            "mix 100 %, output 0 dB. 'editor' is the curve the editor draws, the character's curve "
            "at the drive's gain (the editor shows the part within +-min(3/gain, 1)).",
            {"character", "drive_db", "input", "measured", "editor"},
            {}};
    constexpr int quarter = 24000, step = 300;
    std::vector<float> ramp (4 * quarter + 4800, 0.0f);
    // Starts at 0, reaches -1 at sample 24000, crosses 0 at 48000 and reaches +1 at 72000. Going
    // down first lets the measured rise cover the full range without a jump at the start.
    for (int i = 0; i < 4 * quarter; ++i)
        ramp[(size_t) i] = static_cast<float> (i < quarter       ? -double (i) / quarter
                                               : i < 3 * quarter ? -1.0 + double (i - quarter) / quarter
                                                                 : 1.0 - double (i - 3 * quarter) / quarter);
    const auto pole = double (PostFilters::dcPole);
    for (auto c : allCharacters)
        for (auto drive : {0.0, 12.0, 24.0, 36.0})
        {
            Settings s;
            s.type = c;
            s.drive = drive;
            const auto out = render (s, rate, ramp);
            // A first-order DC blocker computes y[i] = x[i] - x[i-1] + pole * y[i-1]; solved for
            // x[i], that is the sum below. Every value builds on the one before, so the loop has
            // to run from the start and not just over the stretch that is read. Leaving the first
            // value at 0 fits a ramp that begins at 0.
            std::vector<double> undone (out.left.size());
            for (size_t i = 1; i < undone.size(); ++i)
                undone[i] = undone[i - 1] + out.left[i] - pole * out.left[i - 1];

            const Characters::Curve curve (c);
            const auto g = juce::Decibels::decibelsToGain (static_cast<float> (drive));
            // 300 samples are 0.0125 of input, which gives 161 points from -1 to +1 for each curve
            // and drive. The measured value is read later by the latency, while the editor's value
            // comes directly from the same input sample.
            for (int i = quarter; i <= 3 * quarter; i += step)
                t.add ({characterName (c),
                        fixed (drive, 0),
                        fixed (ramp[(size_t) i], 4),
                        fixed (undone[(size_t) (i + out.latency)], 5),
                        fixed (curve (ramp[(size_t) i] * g), 5)});
        }
    return t;
}

Table harmonics()
{
    Table t{"harmonics",
            "Harmonics 2 to 10 of a 1 kHz sine at -12 dBFS, 48 kHz, over 100 periods after 0.5 s; drive "
            "18 dB, tone 0 %, flutter 0 %, auto gain off, mix 100 %, output 0 dB.",
            {"character", "harmonic", "dbc", "parity"},
            {}};
    for (auto c : allCharacters)
    {
        const auto d = toneDistortion (c, 18.0, 0.0);
        // The array is indexed by harmonic number, so the loop starts at 2. The floor of -200 dB
        // also replaces the -inf that a harmonic with no power would give.
        for (int h = 2; h <= analysis::highestHarmonic; ++h)
            t.add ({characterName (c),
                    std::to_string (h),
                    fixed (std::max (d.harmonicsDbc[(size_t) h], -200.0), 2),
                    h % 2 == 0 ? "even" : "odd"});
    }
    return t;
}

Table distortionAgainstDrive (const std::vector<double>& drives)
{
    Table t{"thd",
            "THD (harmonics 2 to 10) and THD+N (all but the fundamental and DC) of a 1 kHz sine at -12 "
            "dBFS, 48 kHz, over 100 periods after 0.5 s; tone 0 %, auto gain off (its glide would "
            "modulate the level inside the window), mix 100 %, output 0 dB; "
            "flutter 0 %, and Tape once more at flutter 50 % (the sound fingerprints' setting; flutter "
            "moves only Tape). Each component is the power within its band of a Blackman-Harris "
            "windowed spectrum (the main lobe and 1 % of its frequency), so a pitch that the flutter "
            "moves still counts in full.",
            {"character", "flutter_pct", "drive_db", "thd_db", "thd_n_db"},
            {}};
    // Adds one row per drive for one character and flutter amount, each from a fresh render, so
    // nothing carries over between drives.
    const auto measure = [&t, &drives] (Character c, double flutter)
    {
        for (auto drive : drives)
        {
            const auto d = toneDistortion (c, drive, flutter);
            t.add ({characterName (c),
                    fixed (flutter, 0),
                    fixed (drive, 0),
                    fixed (d.thdDb, 3),
                    fixed (d.thdNDb, 3)});
        }
    };
    for (auto c : allCharacters)
        measure (c, 0.0);
    // These rows repeat the Tape drives, and only the flutter_pct column tells them apart from the
    // earlier ones.
    measure (Character::tape, 50.0);
    return t;
}

Table levelAgainstDrive()
{
    Table t{"level",
            "RMS output level of a 1 kHz sine at -12 dBFS peak (-15.05 dBFS RMS), 48 kHz, over the "
            "last 0.5 s of 3.5 s; tone 0 %, flutter 0 %, mix 100 %, output 0 dB; auto gain on and off.",
            {"character", "drive_db", "autogain", "output_rms_dbfs"},
            {}};
    // 168000 samples are 3.5 s, and the measured window of 24000 from 144000 ends exactly there.
    // The 3 s before it give the auto gain time to finish its glide; the window itself holds 500
    // whole periods.
    const auto input = tone1k (168000);
    for (auto c : allCharacters)
        for (auto autoGain : {true, false})
            for (int drive = 0; drive <= 36; drive += 3)
            {
                Settings s;
                s.type = c;
                s.drive = drive;
                s.autoGain = autoGain;
                const auto out = render (s, rate, input);
                t.add ({characterName (c),
                        std::to_string (drive),
                        autoGain ? "on" : "off",
                        fixed (analysis::rmsDb (out.left, 144000, 24000), 3)});
            }
    return t;
}

namespace
{
/** The magnitude response of the whole wet path at log-spaced frequencies from 20 Hz to 20 kHz,
    divided by the curve's small-signal gain `slope`: 8 s of white noise at `rmsDb` through it,
    lined up by the latency, and the cross spectrum of output and input over the power spectrum of
    the input (Welch's method, Hann windows of about a third of a second, half overlapping). What
    the curve adds that is not a linear copy of its input averages out. */
std::vector<std::pair<double, double>>
    response (const Settings& s, double sampleRate, double rmsDb, double slope)
{
    // The first quarter second is left out of the averages so that start-up behaviour does not
    // count.
    const auto length = static_cast<int> (8.0 * sampleRate), skip = static_cast<int> (0.25 * sampleRate);
    // The block length follows the sample rate, which keeps the resolution just under 3 Hz: 48 kHz
    // asks for 16000 and gets 16384 samples, or 2.93 Hz per bin; 192 kHz gets 65536 and the same
    // spacing.
    const auto size = fft::sizeAtLeast (static_cast<int> (sampleRate / 3.0));
    // A fixed seed gives the same noise on every run and for every setting at a given rate, so
    // curves do not differ because of the noise itself.
    juce::Random random (0x6b6c6576);
    const auto amplitude = gainOf (rmsDb) * std::sqrt (3.0); // uniform noise: RMS = peak / sqrt 3
    std::vector<float> noise ((size_t) length);
    for (auto& x : noise)
        x = static_cast<float> (amplitude * (2.0 * random.nextDouble() - 1.0));
    const auto out = render (s, sampleRate, noise);

    std::vector<std::complex<double>> cross ((size_t) size / 2 + 1), input ((size_t) size / 2 + 1);
    std::vector<std::complex<double>> x ((size_t) size), y ((size_t) size);
    // The bound includes the latency because the output block is read that much later than the
    // input block. A last stretch too short for a full block is dropped.
    for (int start = skip; start + size + out.latency <= length; start += size / 2)
    {
        for (int i = 0; i < size; ++i)
        {
            // Input and output get the same window, so its gain cancels when the spectra are
            // divided.
            const auto window = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / size);
            x[(size_t) i] = window * noise[(size_t) (start + i)];
            y[(size_t) i] = window * out.left[(size_t) (start + i + out.latency)];
        }
        fft::forward (x);
        fft::forward (y);
        for (size_t k = 0; k < cross.size(); ++k)
        {
            // The part of the output that is a linear copy keeps a constant phase against the
            // input and adds up over the blocks; unrelated parts have varying phase and tend to
            // cancel. The sums must therefore stay complex, with the magnitude taken only after
            // the last block.
            cross[k] += std::conj (x[k]) * y[k];
            input[k] += std::norm (x[k]);
        }
    }

    std::vector<std::pair<double, double>> points;
    constexpr int count = 161;
    for (int i = 0; i < count; ++i)
    {
        // Equal ratios from 20 Hz at i = 0 to 20 kHz at i = 160; the middle point, i = 80, is
        // about 632 Hz.
        const auto f = 20.0 * std::pow (1000.0, i / double (count - 1));
        const auto bin = f * size / sampleRate;
        // The wanted frequency usually lies between two bins, so their gains are blended. At 48
        // kHz, 20 Hz is bin 6.83: 17 % of bin 6 and 83 % of bin 7. At 44.1 kHz, 20 kHz is near bin
        // 7430 of 8192, so k + 1 stays inside the arrays.
        const auto k = static_cast<size_t> (bin);
        const auto frac = bin - (double) k;
        const auto gainAt = [&] (size_t j) { return std::abs (cross[j]) / input[j].real(); };
        const auto gain = (1.0 - frac) * gainAt (k) + frac * gainAt (k + 1);
        points.emplace_back (f, 20.0 * std::log10 (gain / slope));
    }
    return points;
}
} // namespace

Table filterResponses()
{
    Table t{"filters",
            "Magnitude of the whole wet path (oversampling, curve, DC blocker, character filters, tilt) "
            "from 8 s of white noise, as the cross spectrum of output and input over the input's power "
            "spectrum (Hann windows of a third of a second), divided by the curve's small-signal gain; "
            "auto gain off, flutter 0 %, mix 100 %, output 0 dB. The noise reaches the curve at -30 dBFS "
            "RMS, where it is nearly linear: the tilt through Transistor at drive 0 dB; Tape's head bump "
            "and low-pass at each drive with the noise lowered by the drive; Fuzz at drive 0 dB, the "
            "noise lowered by its own gain (engine-constants.csv), which is divided out. 48 kHz unless "
            "the rate says otherwise.",
            {"figure", "label", "rate_hz", "frequency_hz", "gain_db"},
            {}};
    const auto add =
        [&t] (const char* figure, const std::string& label, double sampleRate, const auto& points)
    {
        for (const auto& [f, db] : points)
            t.add ({figure, label, fixed (sampleRate, 0), fixed (f, 2), fixed (db, 3)});
    };

    // This object is used again for the sample-rate comparison at the end, which relies on the
    // type set here. A slope of 1 is passed because Transistor's curve has unit gain near zero.
    Settings tilt;
    tilt.type = Character::transistor;
    for (auto tone : {-100.0, -50.0, 0.0, 50.0, 100.0})
    {
        tilt.tone = tone;
        add ("tilt", "tone " + fixed (tone, 0) + " %", rate, response (tilt, rate, -30.0, 1.0));
    }

    // No type is set, so this figure follows the default character of Settings.
    Settings tape;
    for (auto drive : {0.0, 18.0, 36.0})
    {
        // Lowering the noise by the drive keeps the level at the curve the same: at 36 dB the
        // noise goes in at -66 dBFS and arrives at -30. The drive's gain, about 63 in that case,
        // is passed as the slope so that it is divided out and the three curves can be compared.
        tape.drive = drive;
        add ("tape",
             "drive " + fixed (drive, 0) + " dB",
             rate,
             response (tape, rate, -30.0 - drive, gainOf (drive)));
    }

    Settings fuzz;
    fuzz.type = Character::fuzz;
    // Fuzz has gain of its own even at 0 dB of drive. The reference curve's slope at zero is 4.8 /
    // tanh (1.6), about 5.2 or 14.3 dB, so the noise goes in near -44.3 dBFS to meet the curve's
    // bend at the same level as in the other figures.
    const auto fuzzGainDb = 20.0 * std::log10 (curveSlopeAtZero (Character::fuzz));
    add ("fuzz", "drive 0 dB", rate, response (fuzz, rate, -30.0 - fuzzGainDb, gainOf (fuzzGainDb)));

    for (auto sampleRate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (auto tone : {-100.0, 100.0})
        {
            // Only the tone changes here; it is set on every pass, so the value left over from the
            // first figure does not matter.
            tilt.tone = tone;
            add ("tilt-rates",
                 "tone " + fixed (tone, 0) + " % at " + fixed (sampleRate / 1000.0, 1) + " kHz",
                 sampleRate,
                 response (tilt, sampleRate, -30.0, 1.0));
        }
    return t;
}

Table flutter()
{
    Table t{"flutter",
            "Pitch of a 1 kHz sine at -12 dBFS through Tape at drive 0 dB, 48 kHz, in cents, every 5 ms "
            "over 4 s from 0.1 s (demodulated to 0 Hz, averaged over one period); tone 0 %, auto gain "
            "off, mix 100 %; the drift from the same fixed seed in both runs.",
            {"time_s", "flutter_50_cents", "flutter_100_cents"},
            {}};
    // In samples: 0.1 s of settling, 4 s of analysis and one reading every 5 ms, which is five
    // periods of the tone.
    constexpr int from = 4800, length = 192000, step = 240;
    // The extra 4800 samples leave room for the analysis to start later by the latency, which must
    // not exceed them.
    const auto input = tone1k (from + length + 4800);
    std::vector<std::vector<double>> pitch;
    for (auto amount : {50.0, 100.0})
    {
        Settings s;
        s.flutter = amount;
        const auto out = render (s, rate, input);
        pitch.push_back (analysis::pitchCents (out.left, 1000.0, rate, from + out.latency, length, step));
    }
    // Both runs use the same length and step, so they have equally many readings. Each reading is
    // the phase change over one step and is stamped with the step's end: the first, from 0.100 to
    // 0.105 s, is listed at 0.105.
    for (size_t i = 0; i < pitch[0].size(); ++i)
        t.add ({fixed ((double) (from + (int) (i + 1) * step) / rate, 3),
                fixed (pitch[0][i], 3),
                fixed (pitch[1][i], 3)});
    return t;
}

Table aliasSweep (Character c, Oversampling quality)
{
    constexpr int length = 144000, window = 1024, hop = 768;
    const auto factor = std::to_string (factorOf (quality)) + "x";
    // The table's name becomes its file name, so a quality other than the default adds its factor
    // to keep the sweeps of one character apart.
    Table t{
        std::string ("alias-sweep-") + juce::String (characterName (c)).toLowerCase().toStdString()
            + (quality == defaultOversampling ? "" : "-" + factor),
        std::string ("Spectrogram of a 20 Hz to 20 kHz exponential sine sweep at -6 dBFS over 3 s, 48 kHz, "
                     "through ")
            + characterName (c) + " at drive 24 dB, quality " + factor
            + "; tone 0 %, flutter 0 %, auto gain off, mix 100 %. Hann windows of 1024 "
              "samples every 768; level in dB against the loudest cell. Harmonics rise with the sweep; "
              "components that fold back at half the rate fall.",
        {"time_s"},
        {}};
    std::vector<float> sweep ((size_t) length);
    // The instantaneous frequency is 20 * exp (k * t / duration), about 632 Hz at 1.5 s. The sine
    // below takes the integral of that as its phase; the - 1 makes the phase start at 0.
    const auto k = std::log (20000.0 / 20.0), duration = length / rate, amplitude = gainOf (-6.0);
    for (int i = 0; i < length; ++i)
        sweep[(size_t) i] = static_cast<float> (
            amplitude
            * std::sin (2.0 * M_PI * 20.0 * duration / k * (std::exp (i / rate / duration * k) - 1.0)));
    Settings s;
    s.type = c;
    s.drive = 24.0;
    s.oversampling = quality;
    const auto out = render (s, rate, sweep);

    // The frequency columns are added here, after time_s, in the same order as the cells of each
    // row. With 1024 samples per window they are 46.875 Hz apart, 513 in all.
    for (int bin = 0; bin <= window / 2; ++bin)
        t.columns.push_back (fixed (bin * rate / window, 1));
    std::vector<std::vector<double>> frames;
    // A tiny positive start keeps the later division valid even if the output is silent.
    double loudest = 1.0e-30;
    for (int start = 0; start + out.latency + window <= length; start += hop)
    {
        // Shifted by the latency so that the times in the table refer to the sweep as it went in.
        const auto begin = out.left.begin() + start + out.latency;
        frames.push_back (fft::powerSpectrum (std::vector<double> (begin, begin + window), true));
        loudest = std::max (loudest, *std::max_element (frames.back().begin(), frames.back().end()));
    }
    // A second pass is needed because the loudest cell, the 0 dB reference for all levels, is
    // known only once every frame has been transformed.
    for (size_t f = 0; f < frames.size(); ++f)
    {
        // A row is stamped with the middle of its window: the first at 512 / 48000 s, about 0.011,
        // the second at about 0.027.
        std::vector<std::string> row{fixed ((double) (f * hop + window / 2) / rate, 3)};
        for (auto p : frames[f])
            row.push_back (fixed (std::max (analysis::powerDb (p / loudest), -160.0), 0));
        t.add (std::move (row));
    }
    return t;
}

Table aliasTable()
{
    Table t{"alias",
            "Energy that is neither DC nor a harmonic of a 9.5 kHz sine at -6 dBFS (exactly 19 cycles in "
            "96 samples), 48 kHz, over 4800 samples after 1 s, in dBc, at each quality (4x, 8x and 16x "
            "oversampling; at 16x Fuzz also averages its curve over each step); drive 24 dB, tone 0 %, "
            "flutter 0 %, auto gain off, mix 100 %. 'reference_64x' is the character's static curve alone "
            "(no filters) "
            "in double precision at 64x the rate, then an ideal low-pass: far less aliasing than 4x, "
            "though not none, since a curve that bends abruptly still makes harmonics beyond 64x.",
            {"character", "quality", "drive_db", "measured_dbc", "reference_64x_dbc"},
            {}};
    // The 4800 samples hold 50 of the 96-sample periods, so the harmonics and everything that
    // folds back land exactly on analysis frequencies. Only 9.5 and 19 kHz lie below half the
    // rate; the third harmonic, 28.5 kHz, folds to 19.5 kHz and is counted as aliasing.
    constexpr int settle = 48000, length = 4800;
    const auto input = periodicSine (settle + length, 19, 96, -6.0);
    for (auto quality : {Oversampling::x4, Oversampling::x8, Oversampling::x16})
        for (auto c : allCharacters)
        {
            Settings s;
            s.type = c;
            s.drive = 24.0;
            s.oversampling = quality;
            const auto out = render (s, rate, input);
            // The reference must be given the same drive, level, cycles and period as the render.
            // It does not depend on the quality, so its value repeats for a character in each
            // quality's rows.
            t.add ({characterName (c),
                    std::to_string (factorOf (quality)),
                    "24",
                    fixed (analysis::nonHarmonicDbc (out.left, 9500.0, rate, settle, length), 2),
                    fixed (std::max (aliasFreeNonHarmonicDbc (c, 24.0, gainOf (-6.0), 19, 96), -300.0), 1)});
        }
    return t;
}

Table alignment()
{
    Table t{
        "alignment",
        "Latency reported at each rate, the lag of the peak of an impulse through the wet path (Transistor, "
        "drive 0 dB, auto gain off), and the largest difference between the input delayed by the reported "
        "latency and the output, for 1 s of white noise at -6 dBFS peak: with mix 0 % (Tape at 18 dB, "
        "output 0 dB) and with bypass on; -inf means identical.",
        {"rate_hz",
         "reported_samples",
         "reported_ms",
         "wet_peak_lag_samples",
         "mix0_residual_dbfs",
         "bypass_residual_dbfs"},
        {}};
    for (auto sampleRate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        const auto n = static_cast<int> (sampleRate);
        juce::Random random (0x6b6c6576);
        std::vector<float> noise ((size_t) n);
        // Uniform noise between -0.5 and 0.5. It is kept in single precision like the rendered
        // output, so a pure delay can match it bit for bit.
        for (auto& x : noise)
            x = 0.5f * (2.0f * random.nextFloat() - 1.0f);
        // The latency has to be shorter than these 4096 samples for the peak to appear in the
        // output.
        std::vector<float> impulse ((size_t) 4096, 0.0f);
        impulse[0] = 0.5f;

        Settings wet;
        wet.type = Character::transistor;
        const auto peak = render (wet, sampleRate, impulse);
        // Compares magnitudes, since the largest sample may be negative. The impulse sits at
        // sample 0, so the position of the peak is itself the lag.
        const auto lag = std::max_element (peak.left.begin(),
                                           peak.left.end(),
                                           [] (float a, float b) { return std::abs (a) < std::abs (b); })
                         - peak.left.begin();
        Settings dryOnly;
        dryOnly.drive = 18.0;
        dryOnly.mix = 0.0;
        Settings bypassed;
        bypassed.bypass = true;
        // Each residual below uses the latency reported by its own run, so the bypassed path is
        // checked against what it reports itself.
        const auto mix0 = render (dryOnly, sampleRate, noise);
        const auto bypass = render (bypassed, sampleRate, noise);
        // The residuals get no floor, unlike the levels in other tables, because -inf is the
        // meaningful result here.
        t.add ({fixed (sampleRate, 0),
                std::to_string (mix0.latency),
                fixed (1000.0 * mix0.latency / sampleRate, 3),
                std::to_string (lag),
                fixed (analysis::residualDb (noise, mix0.left, mix0.latency), 1),
                fixed (analysis::residualDb (noise, bypass.left, bypass.latency), 1)});
    }
    return t;
}
Table engineConstants()
{
    Table t{"engine-constants",
            "Constants the report's text quotes, read from the engine itself: the DC blocker's pole "
            "(a fixed coefficient per sample), Fuzz's gain at drive 0 dB (its curve's slope at 0), "
            "and the flutter's wow and flutter rates and the random drift's interval.",
            {"name", "value"},
            {}};
    t.add ({"dc_pole", fixed (PostFilters::dcPole, 6)});
    // The same slope, in dB, by which filterResponses lowers the noise for Fuzz, so the table
    // shows the amount that was divided out.
    t.add ({"fuzz_gain_db", fixed (20.0 * std::log10 (curveSlopeAtZero (Character::fuzz)), 2)});
    t.add ({"wow_hz", fixed (TapeFlutter::wowHz, 2)});
    t.add ({"flutter_hz", fixed (TapeFlutter::flutterHz, 2)});
    t.add ({"drift_interval_samples", std::to_string (TapeFlutter::samplesPerDriftTarget)});
    return t;
}
} // namespace measurements
