# SPDX-License-Identifier: MIT
"""The reference: every docstring's examples run, help(pcmz) lists every
name, the stubs name the same, and the version is the project's."""

import array
import ast
import doctest
import inspect
import io
import os
import pathlib
import pydoc
import wave

import numpy as np
import pytest

import pcmz


def test_every_example_in_the_docstrings_runs():
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    tests = finder.find(pcmz, "pcmz")
    for name in pcmz.__all__:
        tests += finder.find(getattr(pcmz, name), f"pcmz.{name}",
                             globs={"pcmz": pcmz, "np": np, "io": io, "array": array})
    attempted = 0
    for test in tests:
        result = runner.run(test)
        attempted += result.attempted
        assert result.failed == 0, test.name
    assert attempted >= 20


def test_help_reads_as_a_reference():
    text = pydoc.render_doc(pcmz, renderer=pydoc.plaintext)
    for name in pcmz.__all__:
        if name != "__version__":
            assert name in text, name
            assert getattr(pcmz, name).__doc__, name
    assert "read_samples(file, form='binary')" in text


def test_the_stubs_name_what_the_module_has():
    stubs = pathlib.Path(pcmz.__file__).with_name("__init__.pyi")
    assert pathlib.Path(pcmz.__file__).with_name("py.typed").exists()
    tree = ast.parse(stubs.read_text())
    named = {node.name for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    named |= {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    public = {name for name in named if not name.startswith("_")} | {"__version__"} & named
    assert public == set(pcmz.__all__)


TYPED_USE = """
import array
import io

import numpy as np
import pytest
import numpy.typing as npt

import pcmz

samples: npt.NDArray[np.int16] = np.zeros(4, np.int16)
codes: npt.NDArray[np.uint8] = pcmz.encode(samples)
back: npt.NDArray[np.int16] = pcmz.decode(codes, out=np.empty(4, np.int16))
into: bytearray = pcmz.encode(back, out=bytearray(4))
pcmz.decode(b"\\x00")
pcmz.encode(array.array("h", [1]))
pcmz.write_codes(io.BytesIO(), codes, form="text")
pcmz.write_samples("x.raw", back)
rate: int | None = pcmz.read_wav(open("x.wav", "rb")).rate
try:
    pcmz.read_samples("x.txt", "text")
except pcmz.FormatError as error:
    line: int = error.line
    found: int | None = error.found
pcmz.read_samples("x", form="hex")
pcmz.encode([1, 2])
"""


def test_the_stubs_type_check_a_use_of_the_module(tmp_path, monkeypatch):
    api = pytest.importorskip("mypy.api")
    (tmp_path / "use.py").write_text(TYPED_USE)
    # The package as built, stubs and all.
    monkeypatch.setenv("MYPYPATH", str(pathlib.Path(pcmz.__file__).parent.parent))
    out, _, status = api.run(["--no-incremental", "--cache-dir", os.devnull, str(tmp_path / "use.py")])
    errors = [line.split(": error: ")[1] for line in out.splitlines() if ": error: " in line]
    # The two wrong calls at the end, and nothing else.
    assert status == 1 and len(errors) == 2, out
    assert 'Argument "form" to "read_samples" has incompatible type' in errors[0]
    assert 'No overload variant of "encode" matches argument type "List[int]"' in errors[1]


def test_the_readme_example_runs(tmp_path, monkeypatch, capsys):
    readme = (pathlib.Path(__file__).resolve().parents[1] / "README.md").read_text()
    start = readme.index("```python\n") + len("```python\n")
    example = readme[start:readme.index("```\n", start)]
    assert len(example.splitlines()) <= 10
    samples = np.arange(-32768, 32768, 13, dtype=np.int16)
    with wave.open(str(tmp_path / "speech.wav"), "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(8000)
        file.writeframes(samples.astype("<i2").tobytes())
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "python/README.md", "exec"), {})  # noqa: S102 - the page's own code
    assert capsys.readouterr().out == "16-bit PCM 1 8000\n"
    assert (tmp_path / "speech.txt").read_bytes()[:5] == b"%02X%02X\n" % tuple(reversed(pcmz.encode(samples[:2])))


def test_the_version_is_the_projects():
    assert pcmz.__version__ == os.environ["PCMZ_PROJECT_VERSION"]


SIGNATURES = {
    "encode": "(samples, out=None)",
    "decode": "(codes, out=None)",
    "read_samples": "(file, form='binary')",
    "read_codes": "(file, form='binary')",
    "write_samples": "(file, samples, form='binary')",
    "write_codes": "(file, codes, form='binary')",
    "read_wav": "(file)",
    "write_wav": "(file, samples, rate)",
}


def test_every_function_has_its_signature():
    functions = {name for name in pcmz.__all__ if callable(getattr(pcmz, name)) and not isinstance(getattr(pcmz, name), type)}
    assert functions == set(SIGNATURES)
    for name, signature in SIGNATURES.items():
        assert str(inspect.signature(getattr(pcmz, name))) == signature, name
    # Called by those names, as the signature says.
    assert pcmz.encode(samples=np.zeros(1, np.int16), out=None).shape == (1,)
