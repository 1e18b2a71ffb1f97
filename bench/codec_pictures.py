#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draws the codec beside G.711 mu-law, from figures bench/codec_accuracy
measures, as the SVG pictures README.md shows:

  snr.svg        round-trip SNR of 8 kHz speech against its RMS level, pcmz
                 and G.711, every decibel from -60 to 0 dBFS (the README's
                 accuracy table is six of these points);
  expansion.svg  what each code decodes to against what G.711 decodes the
                 same samples to, and both round trips near zero.

The speech is the README's: espeak-ng's voice saying one sentence, made 8
kHz mono 16-bit by sox and taken out of its WAV file by riffpeel.

    /usr/bin/python3 bench/codec_pictures.py [--out DIR] [BUILD_DIR]

BUILD_DIR defaults to build/release, DIR to bench/pictures. Needs
python3-matplotlib, espeak-ng and sox (Debian packages).
"""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402 - after the back end is chosen

ROOT = pathlib.Path(__file__).resolve().parent.parent
SENTENCE = "The quick brown fox jumps over the lazy dog."
TABLE_LEVELS = [-10, -20, -26, -30, -40, -50]
PCMZ_COLOUR = "#c0392b"
G711_COLOUR = "#2c6fbb"


def make_speech(build, directory):
    """The README's speech file, raw 16-bit samples at 8 kHz."""
    for tool in ("espeak-ng", "sox"):
        if shutil.which(tool) is None:
            sys.exit(f"codec_pictures: {tool} is not installed (Debian package {tool})")
    subprocess.run(["espeak-ng", "-w", directory / "speech22.wav", SENTENCE], check=True)
    # -R: the dither sox adds when it resamples is seeded the same every time.
    subprocess.run(["sox", "-R", directory / "speech22.wav", "-r", "8000", "-b", "16", "-c", "1", "-e", "signed",
                    directory / "speech8k.wav"], check=True)
    subprocess.run([build / "riffpeel" / "riffpeel", directory / "speech8k.wav", directory / "speech8k.raw"],
                   check=True, stdout=subprocess.DEVNULL)
    return directory / "speech8k.raw"


def measured_snr(build, speech, levels):
    """codec_accuracy's table: level -> (G.711 dB, pcmz dB)."""
    output = subprocess.run([build / "bench" / "codec_accuracy", speech, *map(str, levels)],
                            check=True, capture_output=True, text=True).stdout
    table = {}
    for line in output.splitlines():
        words = line.split()
        if len(words) == 5 and words[1] == "dBFS":
            table[float(words[0])] = (float(words[2]), float(words[3]))
    return table


def measured_codes(build):
    """codec_accuracy --codes: (lowest, highest, pcmz value, G.711 value) per code."""
    output = subprocess.run([build / "bench" / "codec_accuracy", "--codes"],
                            check=True, capture_output=True, text=True).stdout
    return [tuple(int(word) for word in line.split()[1:]) for line in output.splitlines()[1:]]


def style():
    plt.rcParams.update({
        "svg.fonttype": "none",  # text stays text: small files, searchable
        "svg.hashsalt": "pcmz",  # the same ids every time, so a remade file differs only where the figures do
        "font.size": 10,
        "axes.grid": True,
        "grid.alpha": 0.3,
        "axes.spines.top": False,
        "axes.spines.right": False,
    })


def draw_snr(table, path):
    levels = sorted(table)
    figure, axes = plt.subplots(figsize=(7.2, 4.2))
    axes.plot(levels, [table[level][0] for level in levels], color=G711_COLOUR, label="G.711 µ-law")
    axes.plot(levels, [table[level][1] for level in levels], color=PCMZ_COLOUR, label="pcmz")
    marked = [level for level in TABLE_LEVELS if level in table]
    axes.plot(marked, [table[level][0] for level in marked], "o", color=G711_COLOUR, markersize=4)
    axes.plot(marked, [table[level][1] for level in marked], "o", color=PCMZ_COLOUR, markersize=4)
    gap_level = -20
    if gap_level in table:
        g711, pcmz = table[gap_level]
        axes.annotate("", xy=(gap_level, pcmz), xytext=(gap_level, g711),
                      arrowprops={"arrowstyle": "<->", "color": "0.3"})
        axes.text(gap_level - 0.8, (g711 + pcmz) / 2, f"{g711 - pcmz:.1f} dB\nat {gap_level} dBFS", va="center",
                  ha="right", color="0.3")
    axes.set_xlabel("RMS level of the speech (dBFS)")
    axes.set_ylabel("round-trip SNR (dB)")
    axes.set_title("Encode then decode, 8 kHz speech: pcmz beside G.711 µ-law", loc="left")
    axes.legend(loc="lower right", frameon=False)
    axes.set_xlim(min(levels), max(levels))
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})
    plt.close(figure)


def draw_expansion(codes, path):
    figure, (per_code, near_zero) = plt.subplots(1, 2, figsize=(9.6, 4.4))
    g711 = [code[3] for code in codes]
    difference = [code[2] - code[3] for code in codes]
    per_code.axhline(0, color="0.6", linewidth=1, linestyle="--")
    per_code.plot(g711, difference, ".", color=PCMZ_COLOUR, markersize=4)
    per_code.set_xscale("symlog", linthresh=256)
    per_code.set_xlabel("G.711 decodes the code's samples to (linear within ±256)")
    per_code.set_ylabel("pcmz's value less G.711's")
    per_code.set_title("What each code decodes to, beside G.711", loc="left")

    # The round trip as a staircase over the samples near zero, where
    # segment 0 reads its steps in reverse.
    span = 420
    xs, pcmz_steps, g711_steps = [], [], []
    for lowest, highest, pcmz_value, g711_value in codes:
        if highest < -span or lowest > span:
            continue
        lowest, highest = max(lowest, -span), min(highest, span)
        xs += [lowest, highest + 1]
        pcmz_steps += [pcmz_value, pcmz_value]
        g711_steps += [g711_value, g711_value]
    near_zero.plot([-span, span], [-span, span], "--", color="0.6", linewidth=1, label="the sample itself")
    near_zero.plot(xs, g711_steps, color=G711_COLOUR, linewidth=1.2, label="G.711 µ-law")
    near_zero.plot(xs, pcmz_steps, color=PCMZ_COLOUR, linewidth=1.2, label="pcmz")
    near_zero.set_xlim(-span, span)
    near_zero.set_xlabel("sample")
    near_zero.set_ylabel("decoded after encoding")
    near_zero.set_title("The round trip near zero", loc="left")
    near_zero.legend(loc="upper left", frameon=False)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=str(ROOT / "build" / "release"))
    parser.add_argument("--out", default=str(ROOT / "bench" / "pictures"))
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    style()
    with tempfile.TemporaryDirectory() as directory:
        speech = make_speech(build, pathlib.Path(directory))
        table = measured_snr(build, speech, range(-60, 1))
    draw_snr(table, out / "snr.svg")
    draw_expansion(measured_codes(build), out / "expansion.svg")
    for level in TABLE_LEVELS:
        g711, pcmz = table[level]
        print(f"{level:4d} dBFS  G.711 {g711:5.1f} dB  pcmz {pcmz:5.1f} dB")
    print(f"wrote {out / 'snr.svg'} and {out / 'expansion.svg'}")


if __name__ == "__main__":
    main()
