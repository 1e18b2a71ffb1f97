# SPDX-License-Identifier: MIT
"""The pcmz codec from Python: 16-bit PCM samples to 8-bit companded codes
and back, on NumPy arrays and other buffers, the four stream forms of the
pcmz program, and the WAV walk of riffpeel.

Everything here is the C++ of the programs, bound to Python: the codec's
block functions, pcmz's text reader and byte writer, riffpeel's chunk walk.

The codec
    encode(samples, out=None)        int16 buffer -> numpy.uint8 codes
    decode(codes, out=None)          uint8 buffer -> numpy.int16 samples

The stream forms, byte for byte as the program reads and writes them
    read_samples(file, form="binary")          "binary" or "text"
    read_codes(file, form="binary")
    write_samples(file, samples, form="binary")
    write_codes(file, codes, form="binary")

WAV files
    read_wav(file) -> WavData        .data, .format, .channels, .rate,
                                     .bits, .frames, .samples
    write_wav(file, samples, rate)   16-bit PCM, 1-D or (frames, channels)

Errors: FormatError (bad text), HalfSampleError (a binary sample file of
an odd size) and WavError (not a WAV file, no data chunk) are ValueErrors;
a file that cannot be opened, read or written raises OSError, and a
destination that the values to write are mapped from SameFileError (an
OSError), the file left as it was. riffpeel's
warnings are WavWarnings and pcmz's ContainerWarnings and FormWarnings
(UserWarnings), issued by warnings.warn.

A file is a path (str, bytes, os.PathLike) or a binary file object.

>>> import io
>>> import numpy as np
>>> import pcmz
>>> samples = np.array([0, 1000, -1000, 12345], dtype=np.int16)
>>> codes = pcmz.encode(samples)
>>> out = io.BytesIO()
>>> pcmz.write_codes(out, codes, form="text")
>>> out.getvalue()
b'91EF\\n388E\\n'
>>> pcmz.decode(codes)
array([  120,  1088, -1152, 12288], dtype=int16)
"""

from ._pcmz import (
    ContainerWarning,
    FormWarning,
    FormatError,
    HalfSampleError,
    SameFileError,
    WavData,
    WavError,
    WavWarning,
    __version__,
    decode,
    encode,
    read_codes,
    read_samples,
    read_wav,
    write_codes,
    write_samples,
    write_wav,
)

__all__ = [
    "ContainerWarning",
    "FormWarning",
    "FormatError",
    "HalfSampleError",
    "SameFileError",
    "WavData",
    "WavError",
    "WavWarning",
    "__version__",
    "decode",
    "encode",
    "read_codes",
    "read_samples",
    "read_wav",
    "write_codes",
    "write_samples",
    "write_wav",
]
