# SPDX-License-Identifier: MIT
"""encode and decode: every sample and every code against the C functions
and against the codec's defining formula, arrays of every shape, out=, and
several threads at once."""

import threading

import numpy as np
from hypothesis import given
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import pcmz

ALL_SAMPLES = np.arange(-32768, 32768, dtype=np.int16)
ALL_CODES = np.arange(256, dtype=np.uint8)


def formula_encode(samples):
    """The encoding rule as codec.h writes it down, independent of the C."""
    x = samples.astype(np.int64) >> 2
    v = 4 * np.abs(x) + 132
    segment = np.floor(np.log2(v)).astype(np.int64) - 7
    step = (v >> (segment + 3)) & 15
    negative = x < 0
    sign = np.where(segment == 0, negative, ~negative).astype(np.int64)
    low = np.where((segment > 0) & ~negative, step, 15 - step)
    codes = ((7 - segment) << 5) | (sign << 4) | low
    codes = np.where(x <= -8159, 0x00, np.where(x >= 8159, 0x1F, codes))
    return codes.astype(np.uint8)


def formula_decode(codes):
    """The sixteen-row expansion of codec.h."""
    row = codes.astype(np.int64) >> 4
    steps = codes.astype(np.int64) & 15
    k = row // 2
    base = np.where(row % 2 == 0, -(2 ** (15 - k)), 2 ** (14 - np.minimum(k, 14)))
    size = 2 ** (10 - np.minimum(k, 10))
    base = np.where(row == 14, 0, np.where(row == 15, -128, base))
    size = np.where(row >= 14, 8, size)
    return (base + size * steps).astype(np.int16)


def test_every_sample_and_code_as_the_c_functions_and_the_formula(c_tables):
    c_codes, c_samples = c_tables
    codes = pcmz.encode(ALL_SAMPLES)
    samples = pcmz.decode(ALL_CODES)
    assert codes.dtype == np.uint8 and samples.dtype == np.int16
    np.testing.assert_array_equal(codes, c_codes)
    np.testing.assert_array_equal(samples, c_samples)
    np.testing.assert_array_equal(codes, formula_encode(ALL_SAMPLES))
    np.testing.assert_array_equal(samples, formula_decode(ALL_CODES))
    # The header's examples.
    assert list(pcmz.encode(np.array([0, 100, 124, 1000, -1000, 12345, -12345], np.int16))) == [
        0xEF, 0xE2, 0xD0, 0x91, 0x8E, 0x38, 0x27]
    assert list(pcmz.decode(pcmz.encode(np.array([1000, 12345, 124, 32767, -1000, -121], np.int16)))) == [
        1088, 12288, 256, 31744, -1152, -272]


@given(hnp.arrays(np.int16, hnp.array_shapes(min_dims=0, max_dims=3, min_side=0, max_side=40)))
def test_arrays_of_any_shape_keep_it(samples):
    codes = pcmz.encode(samples)
    assert codes.shape == samples.shape
    np.testing.assert_array_equal(codes, formula_encode(samples))
    back = pcmz.decode(codes)
    assert back.shape == samples.shape
    np.testing.assert_array_equal(back, formula_decode(codes))


@given(st.integers(0, 5000), st.integers(0, 7))
def test_out_is_filled_and_returned_at_any_offset(count, offset):
    # Offsets into a larger buffer put the arrays at every alignment the
    # block functions can meet.
    big = np.zeros(count + 8, dtype=np.int16)
    samples = ALL_SAMPLES[(np.arange(count) * 7919) % 65536]
    codes_store = np.zeros(count + 8, dtype=np.uint8)
    codes = codes_store[offset:offset + count]
    assert pcmz.encode(samples, out=codes) is codes
    np.testing.assert_array_equal(codes, formula_encode(samples))
    out = big[1:count + 1] if offset % 2 else big[:count]
    assert pcmz.decode(codes, out=out) is out
    np.testing.assert_array_equal(out, formula_decode(codes))


def test_threads_convert_side_by_side():
    samples = np.resize(ALL_SAMPLES, 1 << 21)
    expected = formula_encode(samples)
    results = [None] * 8
    failures = []

    def work(index):
        try:
            for _ in range(5):
                codes = pcmz.encode(samples)
                back = pcmz.decode(codes)
            results[index] = (codes, back)
        except Exception as error:  # noqa: BLE001 - reported below
            failures.append(error)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures
    for codes, back in results:
        np.testing.assert_array_equal(codes, expected)
        np.testing.assert_array_equal(back, formula_decode(expected))
