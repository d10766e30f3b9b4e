#!/usr/bin/env python3
"""Draws the measurement report from klev-measure's CSV files.

    plot_report.py DATA_FOLDER REPORT_MD [FINGERPRINTS]

Writes one PNG per figure into DATA_FOLDER and the report, REPORT_MD, which shows them with the
caption each CSV file carries (how it was made) and the tables. FINGERPRINTS, the sound
fingerprints of the tests, puts their THD values beside the report's.
"""
import csv
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

# The plug-in's palette.
BG, PANEL, CREAM, CYAN, BLUE = "#10131c", "#181d2a", "#f7ecd2", "#19f0d8", "#3d8bff"
ORANGE, VIOLET = "#ff9f43", "#c77dff"
CHARACTERS = ["Tape", "Tube", "Transistor", "Fuzz"]
CHARACTER_COLOURS = {"Tape": ORANGE, "Tube": CYAN, "Transistor": BLUE, "Fuzz": VIOLET}
DRIVE_SHADES = {"0": 0.4, "12": 0.6, "24": 0.8, "36": 1.0}

plt.rcParams.update({
    "figure.facecolor": BG, "axes.facecolor": PANEL, "savefig.facecolor": BG,
    "axes.edgecolor": "#3a4258", "axes.labelcolor": CREAM, "text.color": CREAM,
    "xtick.color": CREAM, "ytick.color": CREAM, "grid.color": "#2c3346", "grid.linewidth": 0.6,
    "axes.grid": True, "font.size": 9, "legend.facecolor": PANEL, "legend.edgecolor": "#3a4258",
    "legend.fontsize": 8, "axes.titlesize": 10, "axes.titleweight": "bold",
    # The same bytes on every run: no creation date, a fixed hash salt.
    "svg.hashsalt": "klev", "path.simplify": False,
})


def read(folder, name):
    """Returns (caption, rows as dicts) of NAME.csv."""
    with open(os.path.join(folder, name + ".csv"), newline="") as f:
        caption = f.readline()[2:].strip()
        return caption, list(csv.DictReader(f))


def save(fig, folder, name):
    fig.savefig(os.path.join(folder, name + ".png"), dpi=100, metadata={"Software": None})
    plt.close(fig)


def shade(colour, amount):
    """The colour mixed towards the panel by 1 - amount."""
    c = np.array(matplotlib.colors.to_rgb(colour))
    p = np.array(matplotlib.colors.to_rgb(PANEL))
    return tuple(p + (c - p) * amount)


def curve_axes(ax, rows, character):
    for drive, amount in DRIVE_SHADES.items():
        pts = [r for r in rows if r["character"] == character and r["drive_db"] == drive]
        x = [float(r["input"]) for r in pts]
        colour = shade(CHARACTER_COLOURS[character], amount)
        ax.plot(x, [float(r["editor"]) for r in pts], color=colour, lw=1.8, label=f"{drive} dB")
        ax.plot(x[::5], [float(r["measured"]) for r in pts][::5], "o", ms=2.2, color=CREAM, alpha=0.7)
    ax.set_xlim(-1, 1)
    ax.set_ylim(-1.6, 1.15)
    ax.set_xlabel("input")
    ax.set_ylabel("output")


def harmonic_axes(ax, rows, character):
    pts = [r for r in rows if r["character"] == character]
    floor = -120.0
    h = [int(r["harmonic"]) for r in pts]
    level = [max(float(r["dbc"]), floor) for r in pts]
    colours = [CYAN if r["parity"] == "even" else VIOLET for r in pts]
    ax.bar(h, [v - floor for v in level], bottom=floor, color=colours, width=0.7)
    ax.set_xticks(h)
    ax.set_ylim(floor, 0)
    ax.set_xlabel("harmonic")
    ax.set_ylabel("dBc")


def plot_curves_and_harmonics(folder):
    _, curves = read(folder, "transfer-curves")
    _, harmonics = read(folder, "harmonics")

    fig, axes = plt.subplots(1, 4, figsize=(12, 3.2), constrained_layout=True)
    for ax, character in zip(axes, CHARACTERS):
        curve_axes(ax, curves, character)
        ax.set_title(character, color=CHARACTER_COLOURS[character])
    axes[0].legend(title="drive (lines: the editor's curve,\ndots: measured)", loc="lower right",
                   title_fontsize=7)
    save(fig, folder, "transfer-curves")

    fig, axes = plt.subplots(1, 4, figsize=(12, 2.8), constrained_layout=True, sharey=True)
    for ax, character in zip(axes, CHARACTERS):
        harmonic_axes(ax, harmonics, character)
        ax.set_title(character, color=CHARACTER_COLOURS[character])
    save(fig, folder, "harmonics")

    for character in CHARACTERS:
        fig, (left, right) = plt.subplots(1, 2, figsize=(8, 2.8), constrained_layout=True)
        curve_axes(left, curves, character)
        left.legend(loc="lower right", title="drive")
        left.set_title(f"{character}: transfer curve", color=CHARACTER_COLOURS[character])
        harmonic_axes(right, harmonics, character)
        right.set_title("harmonics of a 1 kHz sine, drive 18 dB", color=CREAM)
        save(fig, folder, "character-" + character.lower())


def plot_drive(folder):
    _, thd = read(folder, "thd")
    fig, ax = plt.subplots(figsize=(7, 3.6), constrained_layout=True)
    series = [(c, "0", c) for c in CHARACTERS] + [("Tape", "50", "Tape, flutter 50 %")]
    for character, flutter, name in series:
        pts = [r for r in thd if r["character"] == character and r["flutter_pct"] == flutter]
        drive = [float(r["drive_db"]) for r in pts]
        colour = CHARACTER_COLOURS[character] if flutter == "0" else CREAM
        ax.plot(drive, [float(r["thd_db"]) for r in pts], color=colour, lw=1.6, label=f"{name}: THD")
        ax.plot(drive, [float(r["thd_n_db"]) for r in pts], color=colour, lw=1, ls="--",
                label=f"{name}: THD+N")
    ax.set_xlabel("drive (dB)")
    ax.set_ylabel("dB against the fundamental")
    ax.legend(ncol=2)
    save(fig, folder, "thd")

    _, level = read(folder, "level")
    fig, ax = plt.subplots(figsize=(7, 3.6), constrained_layout=True)
    for character in CHARACTERS:
        colour = CHARACTER_COLOURS[character]
        for setting, style in (("on", "-"), ("off", "--")):
            pts = [r for r in level if r["character"] == character and r["autogain"] == setting]
            ax.plot([float(r["drive_db"]) for r in pts], [float(r["output_rms_dbfs"]) for r in pts],
                    color=colour, ls=style, lw=1.5, marker="o", ms=3,
                    label=f"{character}, auto gain {setting}")
    ax.axhline(-15.05, color=CREAM, lw=0.8, ls=":", label="input")
    ax.set_xlabel("drive (dB)")
    ax.set_ylabel("output RMS (dBFS)")
    ax.legend(ncol=2, fontsize=7)
    save(fig, folder, "level")


FILTER_TITLES = {
    "tilt": "Tone tilt (Transistor, drive 0 dB)",
    "tape": "Tape: head bump and low-pass against drive",
    "fuzz": "Fuzz: its low-pass",
    "tilt-rates": "Tone tilt at -100 and +100 % at four rates",
}


def plot_filters(folder):
    _, rows = read(folder, "filters")
    for figure, title in FILTER_TITLES.items():
        pts = [r for r in rows if r["figure"] == figure]
        labels = list(dict.fromkeys(r["label"] for r in pts))
        fig, ax = plt.subplots(figsize=(7, 3.2), constrained_layout=True)
        palette = [ORANGE, CYAN, CREAM, BLUE, VIOLET, "#ff6b81", "#7bed9f", "#eccc68"]
        for i, label in enumerate(labels):
            line = [r for r in pts if r["label"] == label]
            ax.semilogx([float(r["frequency_hz"]) for r in line], [float(r["gain_db"]) for r in line],
                        color=palette[i % len(palette)], lw=1.4 if figure != "tilt-rates" else 1.0,
                        ls="-" if figure != "tilt-rates" or i % 2 == 0 else "--", label=label)
        ax.set_xlim(20, 20000)
        ax.set_xlabel("frequency (Hz)")
        ax.set_ylabel("gain (dB)")
        ax.set_title(title)
        ax.legend(ncol=2 if len(labels) > 4 else 1, fontsize=7)
        save(fig, folder, "filters-" + figure)


def plot_flutter(folder):
    _, rows = read(folder, "flutter")
    t = [float(r["time_s"]) for r in rows]
    fig, ax = plt.subplots(figsize=(8, 3), constrained_layout=True)
    ax.plot(t, [float(r["flutter_100_cents"]) for r in rows], color=ORANGE, lw=1, label="flutter 100 %")
    ax.plot(t, [float(r["flutter_50_cents"]) for r in rows], color=CYAN, lw=1, label="flutter 50 %")
    ax.set_xlabel("time (s)")
    ax.set_ylabel("pitch (cents)")
    ax.legend()
    save(fig, folder, "flutter")


def plot_alias_sweeps(folder, quality=""):
    """The sweeps at one quality: "" for 4x, "-8x" or "-16x"."""
    fig, axes = plt.subplots(1, 2, figsize=(11, 3.6), constrained_layout=True, sharey=True)
    for ax, character in zip(axes, ["Fuzz", "Transistor"]):
        with open(os.path.join(folder, f"alias-sweep-{character.lower()}{quality}.csv"), newline="") as f:
            f.readline()
            data = list(csv.reader(f))
        freqs = np.array([float(v) for v in data[0][1:]])
        times = np.array([float(r[0]) for r in data[1:]])
        levels = np.array([[float(v) for v in r[1:]] for r in data[1:]]).T
        ax.grid(False)
        mesh = ax.pcolormesh(times, freqs / 1000, levels, vmin=-140, vmax=0, cmap="magma",
                             shading="nearest", rasterized=True)
        ax.set_title(f"{character}, drive 24 dB, {quality.lstrip('-') or '4x'}", color=CHARACTER_COLOURS[character])
        ax.set_xlabel("time (s)")
    axes[0].set_ylabel("frequency (kHz)")
    fig.colorbar(mesh, ax=axes, label="dB")
    save(fig, folder, "alias-sweep" + quality)


def fingerprint_thd(path):
    """THD at drive 18 dB, tone 0 %, per character, from the sound fingerprints."""
    values = {}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                for character in CHARACTERS:
                    if fields[0] == f"{character} drive 18 tone 0":
                        values[character] = float(fields[3])
    return values


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines)


def write_report(folder, report, fingerprints):
    rel = os.path.relpath(folder, os.path.dirname(os.path.abspath(report)))

    def figure(name, title, data=None):
        """The picture with its caption; pictures that share a data file show only their title."""
        if data:
            return f"![{title}]({rel}/{name}.png)\n"
        caption, _ = read(folder, name)
        return f"![{title}]({rel}/{name}.png)\n\n*{caption}* Data: [{name}.csv]({rel}/{name}.csv).\n"

    _, thd = read(folder, "thd")
    fp = fingerprint_thd(fingerprints)
    thd_rows = []
    for character, flutter in [(c, "0") for c in CHARACTERS] + [("Tape", "50")]:
        row = next(r for r in thd if r["character"] == character and r["flutter_pct"] == flutter
                   and r["drive_db"] == "18")
        # The fingerprints run every character with flutter at 50 %, which moves only Tape.
        same = character != "Tape" or flutter == "50"
        thd_rows.append([character, flutter, row["thd_db"], row["thd_n_db"],
                         f"{fp[character]:.3f}" if same and character in fp else "-"])
    alias_caption, alias = read(folder, "alias")
    by_quality = {(r["character"], r["quality"]): r for r in alias}
    alias_rows = [[c] + [by_quality[(c, q)]["measured_dbc"] for q in ("4", "8", "16")]
                  + [by_quality[(c, "4")]["reference_64x_dbc"]] for c in CHARACTERS]
    _, constant_rows = read(folder, "engine-constants")
    constants = {r["name"]: float(r["value"]) for r in constant_rows}
    dc_corner = lambda rate: -math.log(constants["dc_pole"]) * rate / (2 * math.pi)  # noqa: E731
    drift = int(constants["drift_interval_samples"])
    _, curve_rows = read(folder, "transfer-curves")
    # How far the processor's dots lie from the curve, per character: the largest gap and where.
    gaps = {}
    for r in curve_rows:
        gap = abs(float(r["measured"]) - float(r["editor"]))
        if gap >= gaps.get(r["character"], (-1.0,))[0]:
            gaps[r["character"]] = (gap, r["drive_db"], float(r["input"]))
    close = [c for c in CHARACTERS if gaps[c][0] < 0.001]
    apart = [c for c in CHARACTERS if gaps[c][0] >= 0.001]
    curve_text = (f"{' and '.join(close)} sit on their lines within 0.001. "
                  if close else "") + " ".join(
        f"{c}'s dots leave its line by up to {gaps[c][0]:.3f} (at {gaps[c][1]} dB, input {gaps[c][2]:g}): "
        "its filters act on the ramp too, most where the curve bends sharply." for c in apart)
    align_caption, align = read(folder, "alignment")

    text = f"""# Klev Saturation, measured

What the plug-in does to a signal, measured from its own processor (the same code as the plug-ins
and `klev-render`, not a copy of the DSP) by `build/tools/klev-measure` and drawn by
`tools/measure/plot_report.py`. `bash scripts/measure.sh` regenerates every number, picture and
this page in under a minute; on one machine the data files come out the same on every run. Each
figure says how it was made; the data behind it sits beside it in `docs/measurements/`.

## Transfer curves

{figure("transfer-curves", "Transfer curves of the four characters at drive 0, 12, 24 and 36 dB")}
The lines are each character's curve at the drive's gain, computed by the engine's own curve code,
which the editor's display draws as well; the dots are the whole processor's output, filters
included, with the DC blocker undone. {curve_text}
"Tube" and "Fuzz" are asymmetric (even harmonics); "Fuzz" adds {constants["fuzz_gain_db"]:.1f} dB of gain of its own.

## Harmonics

{figure("harmonics", "Harmonics 2 to 10 of a 1 kHz sine through each character at 18 dB")}
Odd harmonics in violet, even ones in cyan, as in the editor.

## Distortion and level against drive

{figure("thd", "THD and THD+N against drive")}
At drive 18 dB, beside the values the sound fingerprints of the tests hold (the test command checks
that they agree within 0.05 dB):

{table(["character", "flutter (%)", "THD (dB)", "THD+N (dB)", "fingerprint THD (dB)"], thd_rows)}

{figure("level", "Output level against drive with auto gain on and off")}
With auto gain on, the output stays near the input's level however hard the curve is driven.

## Filters

*{read(folder, "filters")[0]}* Data: [filters.csv]({rel}/filters.csv).

{figure("filters-tilt", "The tone tilt at -100, -50, 0, +50 and +100 %", "filters")}
{figure("filters-tape", "Tape's head bump and low-pass at drive 0, 18 and 36 dB", "filters")}
{figure("filters-fuzz", "Fuzz's low-pass", "filters")}
{figure("filters-tilt-rates", "The tone tilt at 44.1, 48, 96 and 192 kHz", "filters")}
The tilt's curves at the four rates lie on top of each other: it does not depend on the rate.
Below about 40 Hz they part, and that is the DC blocker, not the tilt: its coefficient is fixed per
sample, so its corner lies at {dc_corner(44100):.1f} Hz at 44.1 kHz and at {dc_corner(192000):.1f} Hz at 192 kHz.

## Flutter

{figure("flutter", "Pitch deviation in cents over 4 s at flutter 50 and 100 %")}
The steady {constants["wow_hz"]:g} Hz wow and {constants["flutter_hz"]:g} Hz flutter sines swing the pitch by a few cents; the larger, quick
steps are the random drift, which heads for a new target every {drift} samples ({drift / 48:g} ms at 48 kHz).

## Aliasing

![Spectrograms of a log sweep through Fuzz and Transistor at 24 dB, 4x](alias-sweep.png)

*{read(folder, "alias-sweep-fuzz")[0]} The same for Transistor.* Data:
[alias-sweep-fuzz.csv]({rel}/alias-sweep-fuzz.csv), [alias-sweep-transistor.csv]({rel}/alias-sweep-transistor.csv).

![The same at 8x](alias-sweep-8x.png)

![The same at 16x](alias-sweep-16x.png)

The same sweeps at 8x and 16x. Data: [alias-sweep-fuzz-8x.csv]({rel}/alias-sweep-fuzz-8x.csv),
[alias-sweep-transistor-8x.csv]({rel}/alias-sweep-transistor-8x.csv),
[alias-sweep-fuzz-16x.csv]({rel}/alias-sweep-fuzz-16x.csv),
[alias-sweep-transistor-16x.csv]({rel}/alias-sweep-transistor-16x.csv).

{alias_caption}

{table(["character", "4x (dBc)", "8x (dBc)", "16x (dBc)", "64x reference (dBc)"], alias_rows)}

Data: [alias.csv]({rel}/alias.csv). The test command checks the 4x figures against the sound
fingerprints (within 0.1 dB).

What folds back here is made inside the curve, not let through by the filters: at 24 dB of drive a
9.5 kHz tone comes out of the curve nearly square, and every harmonic from the 11th up (104.5 kHz)
lies beyond half of the 4x rate (96 kHz) the moment it is made, where no filter can reach it. A
tone that high, driven that hard, is the worst case of 4x oversampling; lower tones and gentler
drive fold far less, as the spectrogram shows. The reference does the same at 64x: "Tube" and
"Transistor" are smooth and leave next to nothing, while "Tape" and "Fuzz" bend abruptly at zero
(their curvature jumps there), so their harmonics fall slowly and even 64x leaves a little.

The higher qualities move the folding point up: at 8x every harmonic below the 21st (199.5 kHz)
is made where the filters can still remove it, at 16x every one below the 41st. That is enough
for the smooth curves; for "Fuzz", whose harmonics fall slowest, 16x also averages the curve over
each step between samples (antiderivative anti-aliasing), which removes most of what is made above
even the 16x rate's half.

## Alignment

{align_caption}

{table(["rate (Hz)", "latency (samples)", "latency (ms)", "wet impulse peak (samples)",
        "mix 0 % residual (dBFS)", "bypass residual (dBFS)"],
       [[r["rate_hz"], r["reported_samples"], r["reported_ms"], r["wet_peak_lag_samples"],
         r["mix0_residual_dbfs"], r["bypass_residual_dbfs"]] for r in align])}

Data: [alignment.csv]({rel}/alignment.csv).
"""
    for name in ("alias-sweep", "alias-sweep-8x", "alias-sweep-16x"):
        text = text.replace(f"]({name}.png)", f"]({rel}/{name}.png)")
    with open(report, "w") as f:
        f.write(text)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    folder, report = sys.argv[1], sys.argv[2]
    fingerprints = sys.argv[3] if len(sys.argv) == 4 else None
    plot_curves_and_harmonics(folder)
    plot_drive(folder)
    plot_filters(folder)
    plot_flutter(folder)
    for quality in ("", "-8x", "-16x"):
        plot_alias_sweeps(folder, quality)
    write_report(folder, report, fingerprints)


if __name__ == "__main__":
    main()
