# SPDX-License-Identifier: MIT
"""What the module's tests share: the built programs, run as a script runs
them, and the C functions' tables."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
from hypothesis import settings

# Enough examples to find the odd counts and shapes; no deadline, since a
# shared machine can be slow for a moment.
settings.register_profile("pcmz", max_examples=200, deadline=None)
settings.load_profile("pcmz")

PCMZ = os.environ.get("PCMZ_PROGRAM", "")
RIFFPEEL = os.environ.get("RIFFPEEL_PROGRAM", "")


def run_program(*words, cwd=None):
    """Runs a built program; returns its status, stdout and stderr."""
    done = subprocess.run([str(word) for word in words], capture_output=True, cwd=cwd, check=False)
    return done.returncode, done.stdout, done.stderr


def run_pcmz(mode, source, destination):
    """pcmz with its three mode letters ("e t b": the direction, the
    source's form, the destination's), checked to succeed; returns the
    destination's bytes."""
    direction, source_form, destination_form = mode.split()
    status, stdout, stderr = run_program(PCMZ, direction, source_form, source, destination_form, destination)
    assert status == 0, (stdout, stderr)
    return Path(destination).read_bytes()


@pytest.fixture(scope="session")
def c_tables(tmp_path_factory):
    """The scalar C functions' codes for every sample (index sample + 32768)
    and samples for every code."""
    path = tmp_path_factory.mktemp("tables") / "tables.bin"
    subprocess.run([os.environ["PCMZ_CODEC_TABLES"], str(path)], check=True)
    raw = path.read_bytes()
    codes = np.frombuffer(raw[:65536], dtype=np.uint8)
    samples = np.frombuffer(raw[65536:], dtype="<i2").astype(np.int16)
    return codes, samples
