# SPDX-License-Identifier: MIT
"""The reference: every docstring's examples run, help(pcmz) lists every
name, the stubs name the same, and the version is the project's."""

import array
import ast
import doctest
import io
import os
import pathlib
import pydoc

import numpy as np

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


def test_the_version_is_the_projects():
    assert pcmz.__version__ == os.environ["PCMZ_PROJECT_VERSION"]
