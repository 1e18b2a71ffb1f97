# SPDX-License-Identifier: MIT
"""What encode and decode take without a copy, and what they refuse, with
messages that say what was given and what is needed."""

import array
import pathlib
import sys

import numpy as np
import pytest

import pcmz

SAMPLES = np.array([0, 1000, -1000, 32767], dtype=np.int16)
CODES = pcmz.encode(SAMPLES)


@pytest.mark.parametrize("samples", [
    SAMPLES,
    array.array("h", SAMPLES.tolist()),
    memoryview(SAMPLES.tobytes()).cast("h"),
    SAMPLES.astype("<i2"),
    SAMPLES.astype("=i2"),
    np.ascontiguousarray(SAMPLES.reshape(2, 2)),
], ids=["ndarray", "array.array", "memoryview", "little-endian dtype", "native dtype", "2-D"])
def test_sample_buffers_taken(samples):
    codes = pcmz.encode(samples)
    assert codes.tolist() == np.asarray(CODES).reshape(np.asarray(samples).shape).tolist()


@pytest.mark.parametrize("codes", [
    CODES, bytes(CODES), bytearray(CODES), array.array("B", CODES.tolist()), memoryview(bytes(CODES))])
def test_code_buffers_taken(codes):
    assert pcmz.decode(codes).tolist() == pcmz.decode(CODES).tolist()


def test_read_only_arrays_are_read_in_place():
    samples = SAMPLES.copy()
    samples.setflags(write=False)
    assert pcmz.encode(samples).tolist() == CODES.tolist()


REFUSED = [
    # call, exception, words the message must hold
    (lambda: pcmz.encode(SAMPLES.astype(np.float64)), TypeError, "given a numpy.ndarray of float64"),
    (lambda: pcmz.encode(SAMPLES.astype(np.int32)), TypeError, "given a numpy.ndarray of int32"),
    (lambda: pcmz.encode(SAMPLES.astype(np.uint16)), TypeError, "given a numpy.ndarray of uint16"),
    (lambda: pcmz.encode(SAMPLES.astype(">i2")), TypeError, "given a numpy.ndarray of >i2"),
    (lambda: pcmz.encode(bytes(8)), TypeError, "given a bytes of format 'B' (1 byte an item)"),
    (lambda: pcmz.encode(array.array("l", [1])), TypeError, "format 'l'"),
    (lambda: pcmz.encode([1, 2, 3]), TypeError, "samples must be a buffer of int16 samples"),
    (lambda: pcmz.encode(5), TypeError, "given int"),
    (lambda: pcmz.decode(np.zeros(3, np.int8)), TypeError, "codes must hold uint8 codes"),
    (lambda: pcmz.decode(SAMPLES), TypeError, "given a numpy.ndarray of int16"),
    (lambda: pcmz.decode("abc"), TypeError, "given str"),
    (lambda: pcmz.encode(np.zeros(10, np.int16)[::2]), ValueError, "must be C-contiguous"),
    (lambda: pcmz.encode(np.zeros((3, 4), np.int16).T), ValueError, "of shape (4, 3)"),
    (lambda: pcmz.decode(np.zeros(10, np.uint8)[::3]), ValueError, "must be C-contiguous"),
    (lambda: pcmz.encode(SAMPLES, out=np.zeros(4, np.int16)), TypeError, "out must hold uint8 codes"),
    (lambda: pcmz.encode(SAMPLES, out=np.zeros(3, np.uint8)), ValueError,
     "out must have the shape of the samples, (4,); given (3,)"),
    (lambda: pcmz.encode(SAMPLES, out=np.zeros((2, 2), np.uint8)), ValueError, "given (2, 2)"),
    (lambda: pcmz.encode(SAMPLES, out=bytes(4)), ValueError, "out must be writable; given a read-only bytes"),
    (lambda: pcmz.decode(CODES, out=np.zeros(8, np.int16)[::2]), ValueError, "must be C-contiguous"),
    (lambda: pcmz.decode(CODES, out=[0, 0, 0, 0]), TypeError, "out must be a buffer of int16 samples"),
]


@pytest.mark.parametrize("call, error, words", REFUSED, ids=[words for _, _, words in REFUSED])
def test_refused_with_what_was_given(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


def test_out_sharing_memory_with_the_source_is_refused():
    memory = np.zeros(16, dtype=np.uint8)
    samples = memory[:8].view(np.int16)
    with pytest.raises(ValueError, match="must not share memory"):
        pcmz.encode(samples, out=memory[4:8])
    # Next to each other is not sharing.
    assert pcmz.encode(samples, out=memory[8:12]).tolist() == [0xEF] * 4


def test_empty_and_zero_dimensional():
    assert pcmz.encode(np.zeros(0, np.int16)).shape == (0,)
    assert pcmz.decode(b"").shape == (0,)
    scalar = pcmz.encode(np.array(1000, dtype=np.int16))
    assert scalar.shape == () and int(scalar) == 0x91


@pytest.mark.parametrize("dtype", sorted(set(np.typecodes["All"]) - {"O", "M", "m", "S", "U", "V"}))
def test_every_other_dtype_is_refused_by_both(dtype):
    values = np.zeros(4, dtype=dtype)
    for convert, taken in ((pcmz.encode, np.int16), (pcmz.decode, np.uint8)):
        if values.dtype == np.dtype(taken):
            assert convert(values).shape == (4,)
            continue
        with pytest.raises(TypeError, match=f"given a numpy.ndarray of {values.dtype}"):
            convert(values)


# Every kind of refusal, after the buffer was taken or before: `given` is
# what the call is given to refuse, a NumPy array or a bytearray.
def refusals(tmp_path):
    missing = tmp_path / "no such folder" / "out"
    return {
        "wrong item": (np.ones(64, np.float32), lambda given: pcmz.encode(given), TypeError),
        "codes for samples": (bytearray(64), lambda given: pcmz.encode(given), TypeError),
        "samples for codes": (np.ones(64, np.int16), lambda given: pcmz.decode(given), TypeError),
        "not contiguous": (bytearray(64), lambda given: pcmz.encode(memoryview(given).cast("h")[::2]), ValueError),
        "a column": (np.ones((8, 8), np.int16), lambda given: pcmz.encode(given[:, 0]), ValueError),
        "out of another shape": (bytearray(3), lambda given: pcmz.encode(SAMPLES, out=given), ValueError),
        "out of another item": (bytearray(8), lambda given: pcmz.decode(CODES, out=given), TypeError),
        "out sharing memory": (bytearray(8), lambda given: pcmz.encode(np.frombuffer(given, np.int16)[:2],
                                                                       out=memoryview(given)[2:4]), ValueError),
        "a source for out": (np.ones(4, np.uint8), lambda given: pcmz.encode(given, out=given), TypeError),
        "a file that cannot be opened": (bytearray(8), lambda given: pcmz.write_codes(missing, given), OSError),
        "a form that is not one": (np.ones(4, np.int16), lambda given: pcmz.write_samples(missing, given, "hex"),
                                   ValueError),
        "samples for write_codes": (bytearray(8), lambda given: pcmz.write_samples(missing, given), TypeError),
    }


@pytest.mark.parametrize("kind", refusals(pathlib.Path()).keys())
def test_a_refused_buffer_is_released(tmp_path, kind):
    given, call, error = refusals(tmp_path)[kind]
    before = sys.getrefcount(given)
    for _ in range(3):
        with pytest.raises(error):
            call(given)
    assert sys.getrefcount(given) == before
    if isinstance(given, bytearray):
        given.extend(b"more")  # "Existing exports of data" while a view is held
    else:
        given.resize(given.size * 2, refcheck=True)
