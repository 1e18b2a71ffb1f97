#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The include check against a copy of the tree: the copy as it is passes,
and each line of the table below, put into one file at a time as its second
line, fails at that line with the room it reaches, or passes.

    tests/check_includes_test.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile



def room(name):
    return f"of the room `{name}`"


# (file, the include put in as its second line, what the fault says, or None
# where the include keeps to the rule)
CASES = [
    # An engine reaching the platform layer or its program layer, spelt
    # every way a compiler takes.
    ("pcmz/engine/conversion.cpp", '#include "../../platform/exit_status.h"', room("platform")),
    ("pcmz/engine/text_reader.h", '#include "../run.h"', room("pcmz run")),
    ("pcmz/engine/hex_lines.cpp", "#include <platform//open_files.h>", room("platform")),
    ("pcmz/engine/byte_writer.cpp", '#include "..\\..\\platform\\kernel_copy.h"', room("platform")),
    ("riffpeel/engine/wav_chunks.cpp", '#include "../wav_reasons.h"', room("riffpeel reason lines")),
    ("riffpeel/engine/wav_chunks.h", '#  include "./../../Platform/Messages.h" // a comment', room("platform")),
    ("riffpeel/engine/wav_chunks.cpp", '#include "{tree}/riffpeel/run.h"', room("riffpeel run")),
    ("riffpeel/engine/wav_chunks.cpp", '#include "codec/pcmz/codec.h"', room("codec")),
    # The library others install, the byte seam and the platform layer.
    ("codec/codec.cpp", '#include "../io/byte_streams.h"', room("io")),
    ("io/byte_streams.cpp", '#include "codec/cpu_features.h"', room("codec")),
    ("reasons/command_words.h", '#include "../platform/exit_status.h"', room("platform")),
    ("platform/messages.cpp", '#include "pcmz/engine/conversion.h"', room("pcmz engine")),
    ("platform/open_files.cpp", '#include "../riffpeel/run.h"', room("riffpeel run")),
    # The program layers, the module, the leaf folders.
    ("pcmz/pass_reasons.cpp", '#include "platform/messages.h"', room("platform")),
    ("riffpeel/run.cpp", '#include "../pcmz/pass_reasons.h"', room("pcmz reason lines")),
    ("python/binding.cpp", '#include "../platform/open_files.h"', room("platform")),
    ("fuzz/fuzz_wav_walk.cpp", '#include "riffpeel/run.h"', room("riffpeel run")),
    ("tests/support/wav_builder.h", '#include "../../io/byte_streams.h"', room("io")),
    ("bench/codec_bench.cpp", '#include "platform/messages.h"', room("platform")),
    # Headers of the tree that only an include root the build lacks reaches.
    ("pcmz/engine/conversion.cpp", '#include "exit_status.h"', "reaches no file"),
    ("pcmz/engine/conversion.cpp", "#include <messages.h>", "reaches no file"),
    ("pcmz/engine/conversion.cpp", "#include PCMZ_HEADER", "cannot read"),
    # Allowed, however spelt.
    ("pcmz/engine/conversion.cpp", '#include "../../codec/pcmz/codec.h"', None),
    ("pcmz/engine/conversion.cpp", '#include "../engine/./text_reader.h"', None),
    ("pcmz/run.cpp", '#include "../reasons/command_words.h"', None),
    ("tests/codec_test.cpp", '#include "../platform/messages.h"', None),
    ("fuzz/make_corpus.cpp", "#include <support/wav_builder.h>", None),
]


def copy_tree(source, destination):
    def left_out(folder, names):
        return [
            name
            for name in names
            if name.startswith(".") and name != ".ci"
            or (os.path.samefile(folder, source) and name == "build")
            or os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))
        ]

    shutil.copytree(source, destination, ignore=left_out, symlinks=True)


def run_check(tree):
    result = subprocess.run(
        [sys.executable, os.path.join(tree, ".ci", "check-includes"), tree],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        check=False,
    )
    return result.returncode, result.stdout


def with_second_line(path, line, run):
    with open(path, encoding="utf-8") as source:
        original = source.read()
    first, _, rest = original.partition("\n")
    with open(path, "w", encoding="utf-8") as changed:
        changed.write(f"{first}\n{line}\n{rest}")
    try:
        return run()
    finally:
        with open(path, "w", encoding="utf-8") as restored:
            restored.write(original)


def main(source_dir):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.realpath(os.path.join(scratch, "tree"))
        copy_tree(os.path.realpath(source_dir), tree)
        status, output = run_check(tree)
        if status != 0 or output:
            failures.append(f"the tree as it is: status {status}, expected 0 and no output:\n{output}")
        for file, include, fault in CASES:
            include = include.format(tree=tree)
            status, output = with_second_line(os.path.join(tree, file), include, lambda: run_check(tree))
            if fault is None:
                if status != 0 or output:
                    failures.append(f"{file}: {include}: status {status}, expected 0 and no output:\n{output}")
                continue
            lines = output.splitlines()
            wanted = f"{file}:2: "
            if status != 1 or len(lines) != 1 or not lines[0].startswith(wanted) or fault not in lines[0]:
                failures.append(
                    f"{file}: {include}: status {status}, expected 1 and one line '{wanted}... {fault} ...':\n{output}"
                )
    for failure in failures:
        print(failure)
    print(f"{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: tests/check_includes_test.py SOURCE_DIR")
    sys.exit(main(sys.argv[1]))
