# SPDX-License-Identifier: MIT
import array
import os
import shutil
from typing import Any, Literal, Protocol, Union

import numpy as np
import numpy.typing as npt

# What the buffer protocol gives the module, as far as a type checker of
# any Python 3 version can name it.
_Buffer = Union[bytes, bytearray, memoryview, array.array[Any], npt.NDArray[Any]]

__version__: str

class _ReadableBinary(Protocol):
    def read(self, size: int = ..., /) -> bytes: ...

class _WritableBinary(Protocol):
    # The module hands its writes over as memoryviews.
    def write(self, data: memoryview, /) -> int | None: ...

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Form = Literal["binary", "text"]

class FormatError(ValueError):
    line: int
    column: int
    found: int | None

class HalfSampleError(ValueError):
    samples: npt.NDArray[np.int16]

class SameFileError(shutil.SameFileError): ...

class WavError(ValueError):
    reason: str

class WavWarning(UserWarning): ...
class ContainerWarning(UserWarning): ...

class WavData:
    @property
    def data(self) -> bytes: ...
    @property
    def format(self) -> int | None: ...
    @property
    def format_name(self) -> str | None: ...
    @property
    def channels(self) -> int | None: ...
    @property
    def rate(self) -> int | None: ...
    @property
    def bits(self) -> int | None: ...
    @property
    def samples(self) -> npt.NDArray[np.int16]: ...

def encode(samples: _Buffer, out: _Buffer | None = None) -> npt.NDArray[np.uint8]: ...
def decode(codes: _Buffer, out: _Buffer | None = None) -> npt.NDArray[np.int16]: ...
def read_samples(file: _Path | _ReadableBinary, form: _Form = "binary") -> npt.NDArray[np.int16]: ...
def read_codes(file: _Path | _ReadableBinary, form: _Form = "binary") -> npt.NDArray[np.uint8]: ...
def write_samples(file: _Path | _WritableBinary, samples: _Buffer, form: _Form = "binary") -> None: ...
def write_codes(file: _Path | _WritableBinary, codes: _Buffer, form: _Form = "binary") -> None: ...
def read_wav(file: _Path | _ReadableBinary) -> WavData: ...
