#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the Python module against the C it binds and against audioop:

- encode and decode of a 256 MiB sample array (128 Mi values), into an
  array given as out= and into a new one, against the C block functions
  doing the same (bench/codec_block_time): target within 1.2 times;
- one call on 160 samples (a 20 ms frame at 8 kHz): target under 2 us;
- audioop.lin2ulaw and ulaw2lin of Python 3.11 (G.711 mu-law, gone from
  3.13's standard library) on the same arrays: targets at least 10 times
  faster to encode and 4 times to decode;
- reading and writing each stream form through the module against the
  program's own run on the same file: target within 1.3 times for text.

Prints a Markdown table the README can take; exits 1 when a figure misses
its target. Each figure is the median of --runs runs.

    /usr/bin/python3 bench/python_bench.py [--runs N] [--mib N] [--text-mib N] [BUILD_DIR]

BUILD_DIR defaults to build/release (the test workflow makes it, module
included). BENCH_DIR sets where the files go (default BUILD_DIR/bench-data;
about 4 times --text-mib of space).
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time
import timeit
import warnings

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent


def median_time(function, runs, before=None):
    """The median of runs timed calls; before() runs untimed ahead of each."""
    times = []
    for _ in range(runs):
        if before:
            before()
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
        del result
    return statistics.median(times)


def bench_samples(count):
    """Sample i is the low 16 bits of i * 40503, as codec_block_time makes."""
    return ((np.arange(count, dtype=np.uint64) * 40503) & 0xFFFF).astype(np.uint16).view(np.int16)


def measure_codec(pcmz, audioop, build, args, row):
    """The codec on --mib of samples, against the C and audioop, and one
    20 ms frame."""
    # The codec on 256 MiB of samples.
    count = args.mib * 1024 * 1024 // 2
    samples = bench_samples(count)
    codes = pcmz.encode(samples)
    # Written once before, as the C's warm buffers are.
    code_out = np.full(count, 1, np.uint8)
    sample_out = np.full(count, 1, np.int16)
    contenders = {
        "encode_out": lambda: pcmz.encode(samples, out=code_out),
        "decode_out": lambda: pcmz.decode(codes, out=sample_out),
        "encode_new": lambda: pcmz.encode(samples),
        "decode_new": lambda: pcmz.decode(codes),
        "lin2ulaw": lambda: audioop.lin2ulaw(samples, 2),
        "ulaw2lin": lambda: audioop.ulaw2lin(codes, 2),
    }
    # Round after round, every contender three times running (the median of
    # those), the C among them: a machine busy for a while slows all of them
    # alike, and each contender finds the caches as it left them.
    times = {name: [] for name in [*contenders, "encode_warm", "encode_fresh", "decode_warm", "decode_fresh"]}
    for _ in range(args.runs):
        c_run = subprocess.run([build / "bench" / "codec_block_time", str(count), "3"],
                               check=True, capture_output=True, text=True).stdout
        for line in c_run.splitlines():
            name, value = line.split()
            times[name].append(float(value))
        for name, function in contenders.items():
            times[name].append(median_time(function, 3))
    t = {name: statistics.median(values) for name, values in times.items()}
    size = f"{args.mib} MiB of samples"
    row(f"encode, out= ({size})", t["encode_out"], t["encode_warm"], 1.2)
    row(f"decode, out= ({size})", t["decode_out"], t["decode_warm"], 1.2)
    row(f"encode, new array ({size})", t["encode_new"], t["encode_fresh"], 1.2)
    row(f"decode, new array ({size})", t["decode_new"], t["decode_fresh"], 1.2)
    # audioop on the same arrays: it takes any buffer, and makes new bytes.
    row(f"encode vs audioop.lin2ulaw ({size})", t["encode_new"], t["lin2ulaw"], 10, higher_is_better=True)
    row(f"decode vs audioop.ulaw2lin ({size})", t["decode_new"], t["ulaw2lin"], 4, higher_is_better=True)

    # One 20 ms frame.
    frame = samples[:160].copy()
    frame_codes = codes[:160].copy()
    calls = 200_000
    per_encode = min(timeit.repeat(lambda: pcmz.encode(frame), number=calls, repeat=5)) / calls
    per_decode = min(timeit.repeat(lambda: pcmz.decode(frame_codes), number=calls, repeat=5)) / calls
    frame_out = np.empty(160, np.uint8)
    per_encode_out = min(timeit.repeat(lambda: pcmz.encode(frame, out=frame_out), number=calls, repeat=5)) / calls
    row("encode, 160 samples (vs 2 us)", per_encode, 2e-6, 1.0)
    row("decode, 160 codes (vs 2 us)", per_decode, 2e-6, 1.0)
    row("encode, 160 samples, out= (vs 2 us)", per_encode_out, 2e-6, 1.0)



def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=str(ROOT / "build" / "release"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--mib", type=int, default=256, help="size of the sample array (default 256)")
    parser.add_argument("--text-mib", type=int, default=160,
                        help="size of the sample text file (default 160, 32 Mi samples)")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    sys.path.insert(0, str(build / "python"))
    import pcmz  # noqa: E402 - the build's own

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import audioop  # noqa: E402 - deprecated in 3.11, the comparison asked for

    rows = []
    missed = []

    def row(what, seconds, against, target=None, higher_is_better=False):
        ratio = against / seconds if higher_is_better else seconds / against
        ok = target is None or (ratio >= target if higher_is_better else ratio <= target)
        if not ok:
            missed.append(what)
        mark = "" if target is None else (f" (target {'≥' if higher_is_better else '≤'} {target})" + ("" if ok else " MISSED"))
        rows.append((what, seconds, against, f"{ratio:.2f}{mark}"))

    measure_codec(pcmz, audioop, build, args, row)
    # The stream forms against the program on the same files.
    data = pathlib.Path(os.environ.get("BENCH_DIR", build / "bench-data"))
    data.mkdir(parents=True, exist_ok=True)
    text_count = args.text_mib * 1024 * 1024 // 5
    values = bench_samples(text_count)
    value_codes = pcmz.encode(values)
    files = {
        "samples.raw": lambda path: pcmz.write_samples(path, values, "binary"),
        "samples.txt": lambda path: pcmz.write_samples(path, values, "text"),
        "codes.bin": lambda path: pcmz.write_codes(path, value_codes, "binary"),
        "codes.txt": lambda path: pcmz.write_codes(path, value_codes, "text"),
    }
    for name, write in files.items():
        write(data / name)
    program = build / "pcmz" / "pcmz"
    out = data / "out"

    def remove_out():
        out.unlink(missing_ok=True)

    def run_program(*words):
        return lambda: subprocess.run([program, *words], check=True, stdout=subprocess.DEVNULL)

    text_size = f"{text_count // (1024 * 1024)} Mi values"
    forms = [
        ("read_samples text", lambda: pcmz.read_samples(data / "samples.txt", "text"),
         run_program("e", "t", data / "samples.txt", "b", out), "pcmz e t → b", 1.3),
        ("read_codes text", lambda: pcmz.read_codes(data / "codes.txt", "text"),
         run_program("d", "t", data / "codes.txt", "b", out), "pcmz d t → b", 1.3),
        ("write_samples text", lambda: pcmz.write_samples(out, values, "text"),
         run_program("d", "b", data / "codes.bin", "t", out), "pcmz d b → t", 1.3),
        ("write_codes text", lambda: pcmz.write_codes(out, value_codes, "text"),
         run_program("e", "b", data / "samples.raw", "t", out), "pcmz e b → t", 1.3),
        ("read_samples binary", lambda: pcmz.read_samples(data / "samples.raw"),
         run_program("e", "b", data / "samples.raw", "b", out), "pcmz e b → b", None),
        ("write_samples binary", lambda: pcmz.write_samples(out, values),
         run_program("d", "b", data / "codes.bin", "b", out), "pcmz d b → b", None),
    ]
    for what, module_call, program_call, program_words, target in forms:
        # The two take turns, so that neither has the page cache to itself.
        module_times, program_times = [], []
        for _ in range(args.runs):
            module_times.append(median_time(module_call, 1, remove_out))
            program_times.append(median_time(program_call, 1, remove_out))
        row(f"{what} ({text_size}) vs {program_words}", statistics.median(module_times),
            statistics.median(program_times), target)
    remove_out()

    print("| measurement | module | against | ratio |")
    print("| --- | ---: | ---: | --- |")
    for what, seconds, against, ratio in rows:
        print(f"| {what} | {format_time(seconds)} | {format_time(against)} | {ratio} |")
    if missed:
        print(f"\nmissed: {', '.join(missed)}")
        return 1
    return 0


def format_time(seconds):
    if seconds < 1e-3:
        return f"{seconds * 1e6:.2f} µs"
    return f"{seconds * 1e3:.1f} ms"


if __name__ == "__main__":
    sys.exit(main())
