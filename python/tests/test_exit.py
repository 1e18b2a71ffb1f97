# SPDX-License-Identifier: MIT
"""The interpreter exits cleanly while daemon threads are inside every kind
of call: each thread stands inside its call, the GIL given up for the
engines or taken back for a file object, when the main thread ends."""

import os
import subprocess
import sys
import textwrap

import pytest

SETUP = textwrap.dedent("""
    import io, sys, threading, time
    import numpy as np
    import pcmz
    folder = sys.argv[1]
    samples = np.resize(np.arange(-32768, 32768, 7, dtype=np.int16), 1 << 22)
    codes = pcmz.encode(samples)
    wav = (b"RIFF" + (36 + samples.nbytes).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little")
           + bytes.fromhex("01000100401f0000803e000002001000") + b"data" + samples.nbytes.to_bytes(4, "little")
           + samples.tobytes())
    open(folder + "/in.txt", "wb").write(b"0001\\n" * (1 << 20))
    open(folder + "/in.wav", "wb").write(wav)
    samples_out = np.empty_like(samples)
    codes_out = np.empty_like(codes)
""")

CALLS = {
    "encode": "pcmz.encode(samples, out=codes_out)",
    "decode": "pcmz.decode(codes, out=samples_out)",
    "read_samples text": "pcmz.read_samples(folder + '/in.txt', form='text')",
    "read_codes from a file object": "pcmz.read_codes(io.BytesIO(codes.tobytes()))",
    "write_samples text": "pcmz.write_samples(folder + '/out' + str(n) + '.txt', samples, form='text')",
    "write_codes to a file object": "pcmz.write_codes(io.BytesIO(), codes, form='text')",
    "read_wav": "pcmz.read_wav(folder + '/in.wav')",
    "read_wav from a file object": "pcmz.read_wav(io.BytesIO(wav)).samples",
    "write_wav": "pcmz.write_wav(folder + '/out' + str(n) + '.wav', samples, 8000)",
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_exit_with_daemon_threads_inside_the_call(tmp_path, call):
    program = SETUP + textwrap.dedent(f"""
        def loop(n):
            while True:
                {call}
        for n in range(4):
            threading.Thread(target=loop, args=(n,), daemon=True).start()
        time.sleep(0.2)
    """)
    for _ in range(3):
        done = subprocess.run([sys.executable, "-c", program, str(tmp_path)], capture_output=True, timeout=60,
                              check=False, env=os.environ)
        assert (done.returncode, done.stderr) == (0, b"")
