# SPDX-License-Identifier: MIT
"""What crosses the border between Python and the module: every path the os
module takes, file objects that answer oddly, arguments of the wrong kind;
each refused in words that say what was given, none of them pybind11's."""

import io
import os

import numpy as np
import pytest

import pcmz

SAMPLES = np.arange(-2000, 2000, 7, dtype=np.int16)


@pytest.mark.parametrize("name", [b"caf\xe9.raw", "caf\udce9.raw", "caf\u00e9 \u266a.raw"],
                         ids=["bytes not UTF-8", "str with surrogate escapes", "str beyond ASCII"])
def test_every_name_the_os_module_takes(tmp_path, name):
    path = os.path.join(os.fsencode(tmp_path) if isinstance(name, bytes) else str(tmp_path), name)
    for form in ("binary", "text"):
        pcmz.write_samples(path, SAMPLES, form=form)
        np.testing.assert_array_equal(pcmz.read_samples(path, form=form), SAMPLES)
        pcmz.write_codes(path, pcmz.encode(SAMPLES), form=form)
        np.testing.assert_array_equal(pcmz.read_codes(path, form=form), pcmz.encode(SAMPLES))
    # The name in a message: bytes that are not UTF-8 as escapes.
    with pytest.raises(pcmz.WavError) as raised:
        pcmz.read_wav(path)
    shown = os.fsencode(path).decode("utf-8", "backslashreplace")
    assert str(raised.value).startswith(f"{shown} is not a WAV file: ")


def test_content_passed_for_a_name_says_so():
    content = b"RIFF" + (36).to_bytes(4, "little") + b"WAVEfmt " + bytes(20)
    for call in (pcmz.read_wav, pcmz.read_codes, lambda file: pcmz.write_codes(file, b"\x01")):
        with pytest.raises(TypeError) as raised:
            call(content)
        assert str(raised.value) == (f"file is given {len(content)} bytes that cannot name a file (they hold a NUL "
                                     "byte): a file's content, where its name or a binary file object is taken; "
                                     "io.BytesIO(content) reads bytes in memory")


class Answering(io.RawIOBase):
    """A raw file whose readinto and write return `answer`."""

    def __init__(self, answer):
        super().__init__()
        self.answer = answer

    def readable(self):
        return True

    def writable(self):
        return True

    def readinto(self, buffer):
        return self.answer

    def write(self, data):
        return self.answer


class Reading:
    """A file with read only, which returns `answer`."""

    def __init__(self, answer):
        self.answer = answer

    def read(self, size):
        return self.answer


MISBEHAVING = {
    "readinto -1": (lambda: pcmz.read_codes(Answering(-1)), OSError, r"readinto\(\) returned -1, an "
                    r"invalid length \(should have been between 0 and \d+\)"),
    "readinto too many": (lambda: pcmz.read_wav(Answering(1 << 40)), OSError,
                          r"readinto\(\) returned 1099511627776, an invalid length"),
    "readinto a str": (lambda: pcmz.read_samples(Answering("ok"), "text"), TypeError,
                       r"readinto\(\) returned 'ok', not an int"),
    "readinto a float": (lambda: pcmz.read_wav(Answering(1.0)), TypeError, r"readinto\(\) returned 1.0, not an int"),
    "write -1": (lambda: pcmz.write_codes(Answering(-1), b"\x01"), OSError,
                 r"write\(\) returned -1, an invalid length \(should have been between 0 and 1\)"),
    "write 'ok'": (lambda: pcmz.write_samples(Answering("ok"), SAMPLES, "text"), TypeError,
                   r"write\(\) returned 'ok', not an int"),
    "write too many": (lambda: pcmz.write_codes(Answering(5), b"\x01"), OSError, r"write\(\) returned 5, an invalid"),
    "read a str": (lambda: pcmz.read_codes(Reading("0001\n")), TypeError,
                   r"read\(\) returned str, not bytes \(is it opened in text mode\?\)"),
    "read too many": (lambda: pcmz.read_wav(Reading(bytes(1 << 21))), OSError,
                      r"read\(\) returned 2097152 bytes, more than the \d+ asked for"),
}


@pytest.mark.parametrize("call, error, words", MISBEHAVING.values(), ids=MISBEHAVING.keys())
def test_a_misbehaving_file_object_is_named_with_what_it_returned(call, error, words):
    with pytest.raises(error, match=f"^the file's {words}") as raised:
        call()
    assert "pybind11" not in str(raised.value)


WRONG_ARGUMENTS = [
    lambda: pcmz.read_samples("x", form=5),
    lambda: pcmz.read_codes("x", form="b\udce9"),
    lambda: pcmz.write_samples("x", SAMPLES, form=None),
    lambda: pcmz.read_wav(3.5),
    lambda: pcmz.read_wav(bytearray(b"RIFF")),
    lambda: pcmz.encode(SAMPLES, out=5),
    lambda: pcmz.decode("abc"),
]


@pytest.mark.parametrize("call", WRONG_ARGUMENTS)
def test_no_message_names_pybind11(tmp_path, call):
    os.chdir(tmp_path)
    with pytest.raises((TypeError, ValueError)) as raised:
        call()
    assert "pybind11" not in str(raised.value) and "Unable to cast" not in str(raised.value)
    assert not os.path.exists("x")


def test_what_a_message_shows_of_a_value_is_short_and_printable():
    with pytest.raises(TypeError, match=r"readinto\(\) returned '\\udce9", ) as raised:
        pcmz.read_codes(Answering("\udce9" * 1000))
    assert str(raised.value).endswith("..., not an int")
    for state in [("data", "name", (True,) + (1,) * 8), (b"", "name", ()), (b"",)]:
        with pytest.raises(ValueError, match="a WavData's state holds"):
            pcmz.WavData.__new__(pcmz.WavData).__setstate__(state)
