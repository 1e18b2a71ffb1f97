# SPDX-License-Identifier: MIT
"""Builds the extension with the project's CMake (pyproject.toml says how
to run it): configures the tree above this folder as a plain build with
PCMZ_PYTHON on, for the interpreter running this, builds the module's
target and puts the module where setuptools packs it."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
PROJECT = HERE.parent


def project_version():
    """The version in project(), which the module's __version__ also has."""
    text = (PROJECT / "CMakeLists.txt").read_text()
    return re.search(r"project\([^)]*VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(PROJECT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DPCMZ_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "pcmz_python", "-j", jobs], check=True)
        built = build / "python" / "pcmz" / pathlib.Path(self.get_ext_filename(ext.name)).name
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, destination)


setup(
    version=project_version(),
    ext_modules=[Extension("pcmz._pcmz", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
