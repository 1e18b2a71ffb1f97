# SPDX-License-Identifier: MIT
"""python -m pcmz and python -m pcmz.riffpeel are the programs: the same
messages on the same streams, the same files and the same statuses as the
built programs on the same arguments."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import PCMZ, RIFFPEEL

WAV = (b"RIFF" + (40).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little")
       + bytes.fromhex("01000100401f0000803e000002001000") + b"data" + (4).to_bytes(4, "little") + b"\x01\x02\x03\x04")

RUNS = [
    ("pcmz", []),
    ("pcmz", ["e", "b", "in.wav", "t", "out.txt"]),
    ("pcmz", ["e", "t", "bad.txt", "b", "out.cod"]),
    ("pcmz", ["d", "b", "in.wav", "b", "-"]),
    ("pcmz", ["e", "x", "in.wav", "b", "out"]),
    ("pcmz", ["e", "b", "missing", "b", "out"]),
    ("riffpeel", ["in.wav", "out.raw"]),
    ("riffpeel", ["in.wav", "-"]),
    ("riffpeel", ["bad.txt", "out.raw"]),
    ("riffpeel", ["in.wav", "in.wav"]),
    ("riffpeel", ["in.wav"]),
]


def run_in(folder, command):
    done = subprocess.run(command, cwd=folder, capture_output=True, check=False, env=os.environ)
    files = {path.name: path.read_bytes() for path in sorted(Path(folder).iterdir())}
    return done.returncode, done.stdout, done.stderr, files


@pytest.mark.parametrize("program, arguments", RUNS, ids=[" ".join([p, *a]) for p, a in RUNS])
def test_python_m_runs_the_program(tmp_path, program, arguments):
    results = []
    module = "pcmz" if program == "pcmz" else "pcmz.riffpeel"
    built = PCMZ if program == "pcmz" else RIFFPEEL
    for name, command in (("built", [built]), ("module", [sys.executable, "-m", module])):
        folder = tmp_path / name
        folder.mkdir()
        (folder / "in.wav").write_bytes(WAV)
        (folder / "bad.txt").write_bytes(b"0001\nzz\n")
        results.append(run_in(folder, command + arguments))
    assert results[0] == results[1]
    assert results[0][0] != 0 or arguments  # the table holds failures and successes
