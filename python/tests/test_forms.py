# SPDX-License-Identifier: MIT
"""The four stream forms: what the module writes equals, byte for byte, what
the program writes for the same values, and what the program writes reads
back as those values; the text the program takes, bad text with the
program's reason, odd ends, empty files, paths, file objects and pipes."""

import io
import mmap
import os
import pathlib
import re
import threading
import warnings

import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import pcmz
from conftest import PCMZ, run_pcmz, run_program

FORMS = ["binary", "text"]
LETTER = {"binary": "b", "text": "t"}
SOME_SAMPLES = np.arange(-32768, 32768, 97, dtype=np.int16)


def text_codes_read_back(codes):
    """Codes as a text code file gives them back: an odd count gains the
    partner of the lone last code."""
    return np.append(codes, 0xEF).astype(np.uint8) if len(codes) % 2 else codes


@pytest.mark.parametrize("count", [0, 1, 2, 3, 1001, len(SOME_SAMPLES)])
@pytest.mark.parametrize("source_form", FORMS)
@pytest.mark.parametrize("destination_form", FORMS)
def test_encoding_as_the_program_does(tmp_path, count, source_form, destination_form):
    samples = SOME_SAMPLES[:count]
    source = tmp_path / "samples"
    pcmz.write_samples(source, samples, form=source_form)
    np.testing.assert_array_equal(pcmz.read_samples(source, form=source_form), samples)
    program_file = run_pcmz(f"e {LETTER[source_form]} {LETTER[destination_form]}", source, tmp_path / "codes")

    module_file = tmp_path / "module"
    pcmz.write_codes(module_file, pcmz.encode(pcmz.read_samples(source, source_form)), form=destination_form)
    assert module_file.read_bytes() == program_file

    codes = pcmz.read_codes(tmp_path / "codes", form=destination_form)
    expected = pcmz.encode(samples)
    if destination_form == "text":
        expected = text_codes_read_back(expected)
    np.testing.assert_array_equal(codes, expected)


@pytest.mark.parametrize("count", [0, 1, 2, 3, 999, 256])
@pytest.mark.parametrize("source_form", FORMS)
@pytest.mark.parametrize("destination_form", FORMS)
def test_decoding_as_the_program_does(tmp_path, count, source_form, destination_form):
    codes = (np.arange(count) * 37 % 256).astype(np.uint8)
    source = tmp_path / "codes"
    pcmz.write_codes(source, codes, form=source_form)
    program_file = run_pcmz(f"d {LETTER[source_form]} {LETTER[destination_form]}", source, tmp_path / "samples")

    read = pcmz.read_codes(source, form=source_form)
    np.testing.assert_array_equal(read, text_codes_read_back(codes) if source_form == "text" else codes)
    module_file = tmp_path / "module"
    pcmz.write_samples(module_file, pcmz.decode(read), form=destination_form)
    assert module_file.read_bytes() == program_file
    np.testing.assert_array_equal(pcmz.read_samples(tmp_path / "samples", destination_form), pcmz.decode(read))


@given(st.lists(st.integers(-32768, 32767), max_size=300))
def test_text_samples_round_trip(values):
    samples = np.array(values, dtype=np.int16)
    out = io.BytesIO()
    pcmz.write_samples(out, samples, form="text")
    assert out.getvalue() == b"".join(b"%04X\n" % (v & 0xFFFF) for v in values)
    np.testing.assert_array_equal(pcmz.read_samples(io.BytesIO(out.getvalue()), form="text"), samples)


@given(st.binary(max_size=301))
def test_text_codes_round_trip(raw):
    codes = np.frombuffer(raw, dtype=np.uint8)
    out = io.BytesIO()
    pcmz.write_codes(out, codes, form="text")
    pairs = [raw[i:i + 2] + (b"\xEF" if i + 1 == len(raw) else b"") for i in range(0, len(raw), 2)]
    assert out.getvalue() == b"".join(b"%02X%02X\n" % (pair[1], pair[0]) for pair in pairs)
    np.testing.assert_array_equal(pcmz.read_codes(io.BytesIO(out.getvalue()), "text"), text_codes_read_back(codes))


# Text the program reads: each file here converts with status 0.
READABLE_TEXT = {
    "CR LF": b"0000\r\n7FFF\r\n8000\r\n",
    "lower case": b"abcd\nffff\n",
    "blanks, tabs, blank lines": b"  12\t\n\n\n 0034 \n",
    "several to a line": b"1 2 3\n4\n",
    "signs and prefixes": b"+1\n-1\n0x1F\n-0x1\n0XfF\n",
    "five digits read as four and one": b"12345\n",
    "no last line end": b"0001\n0002",
    "empty": b"",
    "a memory file of $writememh": b"// 0x00000000\n0000\nffff\n// 0x00000002\n1234\n",
    "comments and addresses": b"/* vectors\n */ @0 0001 // one\n@1\n0002\n",
}


@pytest.mark.parametrize("text", READABLE_TEXT.values(), ids=READABLE_TEXT.keys())
def test_text_read_as_the_program_reads_it(tmp_path, text):
    source = tmp_path / "text"
    source.write_bytes(text)
    samples = pcmz.read_samples(source, form="text")
    assert run_pcmz("e t b", source, tmp_path / "codes") == pcmz.encode(samples).tobytes()
    with warnings.catch_warnings():
        # Values of one or two digits alone are warned of, as pcmz does.
        warnings.simplefilter("ignore", pcmz.FormWarning)
        codes = pcmz.read_codes(source, form="text")
    assert run_pcmz("d t b", source, tmp_path / "samples") == pcmz.decode(codes).astype("<i2").tobytes()


def pcmz_first_line(expected_status, *words):
    """pcmz run on `words`, checked to end with its status: the first line it
    prints on standard error."""
    status, _, stderr = run_program(PCMZ, *words)
    assert status == expected_status, stderr
    return stderr.decode().splitlines()[0]


# Bad text: where pcmz stops and the reason it gives.
BAD_TEXT = {
    "a letter": (b"0001\n12 G\n", 2, 4, ord("G")),
    "a comment": (b"# samples\n", 1, 1, ord("#")),
    "a comma": (b"0001,0002\n", 1, 5, ord(",")),
    "a sign alone at the end": (b"0001\n-", 2, 2, None),
    "a sign before a blank": (b"- 1\n", 1, 2, ord(" ")),
    "a byte-order mark": (b"\xEF\xBB\xBF0001\n", 1, 1, 0xEF),
    "UTF-16": (b"\xFF\xFE0\x000\x00", 1, 1, 0xFF),
    "a NUL byte": (b"00\x0001\n", 1, 3, 0),
    "a character beyond ASCII": ("0001\n\u00e9\n".encode(), 2, 1, 0xC3),
    "an address that is not the next index": (b"0001\n@5\n0002\n", 2, 1, ord("@")),
    "a comment never closed": (b"0001\n  /* samples\n", 2, 3, ord("/")),
}


@pytest.mark.parametrize("text, line, column, found", BAD_TEXT.values(), ids=BAD_TEXT.keys())
def test_bad_text_raises_with_the_programs_reason(tmp_path, text, line, column, found):
    source = tmp_path / "bad.txt"
    source.write_bytes(text)
    reason = pcmz_first_line(4, "e", "t", source, "b", tmp_path / "out")
    assert reason.startswith("pcmz: ")
    for read in (pcmz.read_samples, pcmz.read_codes):
        with pytest.raises(pcmz.FormatError) as raised:
            read(source, form="text")
        error = raised.value
        assert isinstance(error, ValueError)
        assert str(error) == reason[len("pcmz: "):]
        assert (error.line, error.column, error.found) == (line, column, found)
    # A file object has no path: the message names its type.
    with pytest.raises(pcmz.FormatError, match=r"^<BytesIO>: line \d+, column \d+: found "):
        pcmz.read_samples(io.BytesIO(text), form="text")


def test_an_odd_byte_raises_with_the_whole_samples_the_program_converts(tmp_path):
    source = tmp_path / "odd.raw"
    source.write_bytes(SOME_SAMPLES[:5].astype("<i2").tobytes() + b"\x7F")
    status, stdout, _ = run_program(PCMZ, "e", "b", source, "b", tmp_path / "codes")
    assert status == 4 and b"Half A Sample" in stdout
    with pytest.raises(pcmz.HalfSampleError, match="odd.raw ends in half a sample: 11 bytes") as raised:
        pcmz.read_samples(source)
    np.testing.assert_array_equal(raised.value.samples, SOME_SAMPLES[:5])
    assert pcmz.encode(raised.value.samples).tobytes() == (tmp_path / "codes").read_bytes()
    # Codes have no half: an odd count of bytes is an odd count of codes.
    assert pcmz.read_codes(source).tolist() == list(source.read_bytes())


def test_empty_files(tmp_path):
    empty = tmp_path / "empty"
    empty.write_bytes(b"")
    for form in FORMS:
        assert pcmz.read_samples(empty, form).shape == (0,)
        assert pcmz.read_codes(empty, form).shape == (0,)
        pcmz.write_samples(tmp_path / "out", np.zeros(0, np.int16), form)
        assert (tmp_path / "out").read_bytes() == b""


def test_paths_of_every_kind_and_file_objects(tmp_path):
    samples = SOME_SAMPLES[:10]
    name = tmp_path / "s\u00e4mples.raw"
    pcmz.write_samples(str(name), samples)
    for path in (name, str(name), os.fsencode(name)):
        np.testing.assert_array_equal(pcmz.read_samples(path), samples)
    with open(name, "rb") as file:
        file.read(4)  # a file object is read from where it stands
        np.testing.assert_array_equal(pcmz.read_samples(file), samples[2:])
        assert not file.closed
    with open(tmp_path / "buffered", "wb") as file:
        file.write(b"x")
        pcmz.write_samples(file, samples, form="text")
        assert not file.closed
    assert (tmp_path / "buffered").read_bytes() == b"x" + b"".join(b"%04X\n" % (v & 0xFFFF) for v in samples)


def test_pipes_both_ways():
    samples = np.resize(SOME_SAMPLES, 300000)
    read_end, write_end = os.pipe()
    with open(read_end, "rb", buffering=0) as reader, open(write_end, "wb", buffering=0) as writer:
        thread = threading.Thread(target=lambda: (pcmz.write_samples(writer, samples, "text"), writer.close()))
        thread.start()
        read = pcmz.read_samples(reader, form="text")
        thread.join()
    np.testing.assert_array_equal(read, samples)


class Failing(io.RawIOBase):
    """A file whose reads or writes fail part-way."""

    def __init__(self, fail_after):
        super().__init__()
        self.left = fail_after

    def readable(self):
        return True

    def writable(self):
        return True

    def readinto(self, buffer):
        if self.left <= 0:
            raise OSError(5, "the disk is gone")
        count = min(len(buffer), self.left, 1000)
        buffer[:count] = b"0001\n" * (count // 5) + b"0" * (count % 5)
        self.left -= count
        return count

    def write(self, data):
        if self.left <= 0:
            raise OSError(28, "No space left on device")
        self.left -= len(data)
        return len(data)


def test_errors_of_the_file_reach_the_caller(tmp_path):
    with pytest.raises(OSError, match="the disk is gone"):
        pcmz.read_samples(Failing(5000), form="text")
    with pytest.raises(OSError, match="No space left"):
        pcmz.write_samples(Failing(100), np.zeros(2000000, np.int16), form="text")
    with pytest.raises(FileNotFoundError):
        pcmz.read_codes(tmp_path / "missing")
    with pytest.raises(IsADirectoryError):
        pcmz.write_codes(tmp_path, b"\x00")


REFUSED_ARGUMENTS = [
    (lambda p: pcmz.read_samples(p, form="hex"), ValueError, "form must be 'binary' or 'text'; given 'hex'"),
    (lambda p: pcmz.read_samples(42), TypeError, "file must be a path (str, bytes or os.PathLike) or a binary"),
    (lambda p: pcmz.read_samples(io.StringIO("0001\n"), "text"), TypeError, "must be a binary file"),
    (lambda p: pcmz.write_samples(p, np.zeros(3, np.float32)), TypeError, "samples must hold int16 samples"),
    (lambda p: pcmz.write_codes(p, np.zeros(3, np.int16)), TypeError, "codes must hold uint8 codes"),
]


@pytest.mark.parametrize("call, error, words", REFUSED_ARGUMENTS, ids=[w for _, _, w in REFUSED_ARGUMENTS])
def test_arguments_refused(tmp_path, call, error, words):
    with pytest.raises(error, match=re.escape(words)):
        call(tmp_path / "file")
    # Refused before the destination is created.
    assert not (tmp_path / "file").exists()


def test_large_arrays_through_files(tmp_path):
    samples = np.resize(np.arange(-32768, 32768, dtype=np.int16), 3 * 1024 * 1024 + 1)
    for form in FORMS:
        path = tmp_path / form
        pcmz.write_samples(path, samples, form)
        np.testing.assert_array_equal(pcmz.read_samples(pathlib.Path(path), form), samples)


# A container read as binary samples: pcmz's warning, word for word.
CONTAINERS = {
    "WAV": b"RIFF" + (36).to_bytes(4, "little") + b"WAVEfmt " + bytes(28),
    "FLAC": b"fLaC" + bytes(40),
    "Ogg": b"OggS" + bytes(40),
}


@pytest.mark.parametrize("head", CONTAINERS.values(), ids=CONTAINERS.keys())
def test_a_container_read_as_samples_warns_as_pcmz_does(tmp_path, head):
    source = tmp_path / "take.wav"
    source.write_bytes(head)
    warning = pcmz_first_line(0, "e", "b", source, "b", tmp_path / "out")
    assert warning.startswith("pcmz: warning: ")
    with pytest.warns(pcmz.ContainerWarning) as caught:
        samples = pcmz.read_samples(source)
    assert [str(each.message) for each in caught] == [warning[len("pcmz: warning: "):]]
    assert samples.tobytes() == head
    assert issubclass(pcmz.ContainerWarning, UserWarning)


def test_no_container_warning_for_raw_samples_or_codes(tmp_path):
    source = tmp_path / "take.raw"
    source.write_bytes(CONTAINERS["WAV"])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pcmz.read_codes(source)
        pcmz.read_samples(io.BytesIO(bytes(48)))


# A source in another form than it is read in: pcmz's warnings, in its words
# (the form named as the module names it), the values read as they are.
def test_text_read_as_binary_warns_as_pcmz_does(tmp_path):
    source = tmp_path / "voice.txt"
    source.write_bytes(b"E2EF\n1F8E\n")
    for read, letter in [(pcmz.read_codes, "d"), (pcmz.read_samples, "e")]:
        warning = pcmz_first_line(0, letter, "b", source, "b", tmp_path / "out")
        assert warning.startswith("pcmz: warning: ")
        with pytest.warns(pcmz.FormWarning) as caught:
            values = read(source)
        assert values.tobytes() == source.read_bytes()
        [message] = [str(each.message) for each in caught]
        kept = warning[len("pcmz: warning: "):].index("its form ") + len("its form ")
        assert message == warning[len("pcmz: warning: "):][:kept] + 'is "text"'
    assert issubclass(pcmz.FormWarning, UserWarning)


def test_codes_one_a_line_read_as_text_warn_as_pcmz_does(tmp_path):
    source = tmp_path / "codes.mem"
    source.write_bytes(b"// an 8-bit memory\n@0\nef\ne2\n8e\n")
    warning = pcmz_first_line(0, "d", "t", source, "b", tmp_path / "out")
    with pytest.warns(pcmz.FormWarning) as caught:
        codes = pcmz.read_codes(source, "text")
    assert [str(each.message) for each in caught] == [warning[len("pcmz: warning: "):]]
    assert codes.tolist() == [0xEF, 0, 0xE2, 0, 0x8E, 0]


def test_no_form_warning_for_binary_data_or_text_as_pcmz_writes_it(tmp_path):
    source = tmp_path / "take"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for data, read, form in [
            (bytes(range(256)) * 4, pcmz.read_codes, "binary"),
            (SOME_SAMPLES.tobytes(), pcmz.read_samples, "binary"),
            (b"E2EF\n1F8E\nef\n", pcmz.read_codes, "text"),
            (b"ef\ne2\n", pcmz.read_samples, "text"),
            (b"ef\n-1\n", pcmz.read_codes, "text"),
        ]:
            source.write_bytes(data)
            read(source, form)


# The module never writes over its own source: values mapped from the
# destination are refused before it is truncated, under any of its names.
def mapped_sources(path):
    return {
        "numpy.memmap": lambda: np.memmap(path, np.uint8, mode="r"),
        "a slice of one": lambda: np.memmap(path, np.uint8, mode="r")[8:],
        "copy on write": lambda: np.memmap(path, np.uint8, mode="c"),
        "a view of an mmap": lambda: np.frombuffer(mmap.mmap(os.open(path, os.O_RDONLY), 0, prot=mmap.PROT_READ),
                                                   np.uint8),
    }


@pytest.mark.parametrize("source", mapped_sources("").keys())
@pytest.mark.parametrize("form", ["binary", "text"])
def test_the_destination_the_values_are_mapped_from_is_refused(tmp_path, source, form):
    path = tmp_path / "mm.cod"
    content = bytes(range(256)) * 16
    path.write_bytes(content)
    (tmp_path / "hard.cod").hardlink_to(path)
    (tmp_path / "soft.cod").symlink_to(path)
    codes = mapped_sources(path)[source]()
    names = [path, str(tmp_path / "hard.cod"), os.fsencode(tmp_path / "soft.cod")]
    for destination in names:
        with pytest.raises(pcmz.SameFileError) as raised:
            pcmz.write_codes(destination, codes, form=form)
        assert isinstance(raised.value, OSError)
        assert str(raised.value) == f"{os.fsdecode(destination)} is the file that the codes are mapped from; " \
                                    "it is left as it was"
        with pytest.raises(pcmz.SameFileError):
            pcmz.write_samples(destination, codes.view(np.int16), form=form)
    with open(path, "r+b") as file:
        with pytest.raises(pcmz.SameFileError):
            pcmz.write_codes(file, codes, form=form)
    assert path.read_bytes() == content
    # Another file is written as ever.
    pcmz.write_codes(tmp_path / "other.cod", codes, form=form)
    assert pcmz.read_codes(tmp_path / "other.cod", form=form).tobytes() == bytes(codes)
    del codes
