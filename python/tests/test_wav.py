# SPDX-License-Identifier: MIT
"""read_wav walks as riffpeel walks: every layout of riffpeel's own tests,
compared with what the built riffpeel copies or the reason it gives; pipes;
the fmt fields and .samples."""

import io
import os
import pickle
import subprocess
import re
import struct
import threading
import warnings
import wave

import numpy as np
import pytest

import pcmz
from conftest import RIFFPEEL, run_program


def le(value, count):
    return value.to_bytes(count, "little")


def chunk(name, body):
    return name + le(len(body), 4) + body + (b"\0" if len(body) % 2 else b"")


def chunk_declaring(name, size, body):
    return name + le(size, 4) + body


def wav_file(form, *chunks):
    body = b"".join(chunks)
    return form + le(len(body) + 4, 4) + b"WAVE" + body


def fmt_body(tag, channels, rate, bits):
    frame = channels * ((bits + 7) // 8)
    return struct.pack("<HHIIHH", tag, channels, rate, rate * frame, frame, bits)


def pcm_fmt(bits):
    return fmt_body(1, 1, 8000, bits)


def ds64(data_size):
    return chunk(b"ds64", le(0, 8) + le(data_size, 8) + le(0, 8) + le(0, 4))


FOUR = b"\x00\x7F\x80\xFF"
EVERY_BYTE = bytes(range(256))
LIST_BODY = b"INFOISFT" + le(14, 4) + b"Lavf59.27.100\0"
MULAW_FMT = fmt_body(7, 1, 8000, 8) + le(0, 2)
EXTENSIBLE_FMT = (fmt_body(0xFFFE, 1, 8000, 24) + le(22, 2) + le(24, 2) + le(4, 4)
                  + b"\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71")


def streamed(placeholder, audio):
    return b"RIFF" + le(placeholder, 4) + b"WAVE" + chunk(b"fmt ", pcm_fmt(16)) + chunk_declaring(b"data", placeholder, audio)


# name: (file, data copied or None where riffpeel refuses the file)
LAYOUTS = {
    "canonical": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)), chunk(b"data", FOUR)), FOUR),
    "every byte value": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)), chunk(b"data", EVERY_BYTE)), EVERY_BYTE),
    "LIST before data": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)), chunk(b"LIST", LIST_BODY),
                                  chunk(b"data", FOUR)), FOUR),
    "18-byte fmt and fact": (wav_file(b"RIFF", chunk(b"fmt ", MULAW_FMT), chunk(b"fact", le(4, 4)),
                                      chunk(b"data", FOUR)), FOUR),
    "40-byte fmt": (wav_file(b"RIFF", chunk(b"fmt ", EXTENSIBLE_FMT), chunk(b"LIST", LIST_BODY),
                             chunk(b"data", b"abcdef")), b"abcdef"),
    "JUNK before fmt": (wav_file(b"RIFF", chunk(b"JUNK", bytes(28)), chunk(b"fmt ", pcm_fmt(16)),
                                 chunk(b"data", FOUR)), FOUR),
    "odd chunk before data": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)), chunk(b"note", b"xyz"),
                                       chunk(b"data", FOUR)), FOUR),
    "odd data": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)), chunk(b"data", b"abc"), chunk(b"LIST", LIST_BODY)),
                 b"abc"),
    "RF64 takes the ds64 size": (wav_file(b"RF64", ds64(6), chunk(b"fmt ", pcm_fmt(8)),
                                          chunk_declaring(b"data", 0xFFFFFFFF, b"sixbyt"), chunk(b"LIST", LIST_BODY)),
                                 b"sixbyt"),
    "BW64 over 4 GiB, cut short": (wav_file(b"BW64", ds64(0x100000004), chunk(b"fmt ", pcm_fmt(16)),
                                            chunk_declaring(b"data", 0xFFFFFFFF, b"wxyz")), b"wxyz"),
    "RF64 without ds64": (wav_file(b"RF64", chunk(b"fmt ", pcm_fmt(8)), chunk_declaring(b"data", 0xFFFFFFFF, FOUR)),
                          FOUR),
    "streamed placeholder": (streamed(0xFFFFFFFF, FOUR), FOUR),
    "truncated data chunk": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)), chunk_declaring(b"data", 10, b"sixbyt")),
                             b"sixbyt"),
    "no fmt chunk": (wav_file(b"RIFF", chunk(b"data", FOUR)), FOUR),
    "data size 0": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)), chunk(b"data", b""), chunk(b"LIST", LIST_BODY)),
                    b""),
    "empty file": (b"", None),
    "ends inside the RIFF header": (b"RIFF" + le(4, 4) + b"WAV", None),
    "RIFX": (b"RIFX" + le(4, 4) + b"WAVE", None),
    "RIFF but not WAVE": (b"RIFF" + le(4, 4) + b"AVI ", None),
    "FLAC": (b"fLaC\0\0\0\x22" + bytes(34), None),
    "Ogg": (b"OggS\0\x02" + bytes(30), None),
    "text": (b"This is not a WAV file at all.\n", None),
    "ends inside a chunk header": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8))) + b"dat", None),
    "no chunks": (wav_file(b"RIFF"), None),
    "no data chunk": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)), chunk(b"LIST", LIST_BODY)), None),
    "chunk running past the end": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(8)),
                                            chunk_declaring(b"LIST", 100, b"short"), chunk(b"data", b"abcd")), None),
    "largest chunk size past the end": (wav_file(b"RIFF", chunk_declaring(b"JUNK", 0xFFFFFFFF, b"x"),
                                                 chunk(b"data", b"abcd")), None),
    "ds64 cut short": (wav_file(b"RF64", chunk_declaring(b"ds64", 28, bytes(10))), None),
    "audio past the declared size": (wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)),
                                              chunk_declaring(b"data", 4, FOUR + EVERY_BYTE)), FOUR),
}


def riffpeel_lines(stderr, source):
    """riffpeel's reason and its warnings, each less what its printer puts
    before the words."""
    lines = stderr.decode().splitlines()
    warnings_given = [line[len("riffpeel: warning: "):] for line in lines if line.startswith("riffpeel: warning: ")]
    reasons = [line[len(f"riffpeel: {source}: "):] for line in lines if line.startswith(f"riffpeel: {source}: ")]
    return reasons, warnings_given


@pytest.mark.parametrize("file, data", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_every_layout_as_riffpeel_walks_it(tmp_path, file, data):
    source = tmp_path / "in.wav"
    source.write_bytes(file)
    # Onto standard output, as the module keeps the data: no destination
    # for a suggested command to name.
    status, stdout, stderr = run_program(RIFFPEEL, source, "-")
    reasons, riffpeel_warnings = riffpeel_lines(stderr, source)
    if data is None:
        assert status != 0
        with pytest.raises(pcmz.WavError) as raised:
            pcmz.read_wav(source)
        message = str(raised.value)
        assert isinstance(raised.value, ValueError)
        # riffpeel's reason line, word for word.
        assert reasons == [raised.value.reason]
        what = "has no data chunk" if b"has no data chunk" in stderr else "is not a WAV file"
        assert message == f"{source} {what}: {raised.value.reason}"
        return
    assert status == 0, (stdout, stderr)
    assert stdout == data
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        wav = pcmz.read_wav(source)
    assert wav.data == data
    assert [str(warning.message) for warning in caught] == riffpeel_warnings
    assert all(warning.category is pcmz.WavWarning for warning in caught)
    # A pipe, a few bytes at a time, gives the same.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pcmz.WavWarning)
        assert pcmz.read_wav(Trickle(file)).data == data


def test_audio_past_the_declared_size_is_left_with_riffpeels_warning(tmp_path):
    source = tmp_path / "long.wav"
    source.write_bytes(wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)), chunk_declaring(b"data", 2000, bytes(range(250)) * 32)))
    status, stdout, stderr = run_program(RIFFPEEL, source, "-")
    assert status == 0 and len(stdout) == 2000
    with pytest.warns(pcmz.WavWarning) as caught:
        wav = pcmz.read_wav(source)
    assert wav.data == stdout
    assert [str(warning.message) for warning in caught] == riffpeel_lines(stderr, source)[1]
    assert str(caught[0].message) == (f"{source}: 6000 more bytes follow the 2000 that its data chunk declares, and "
                                      "they are not chunks: they look like audio. Only the declared bytes are copied; "
                                      f"all of them, from the data chunk's start to the file's end: tail -c +45 {source}")
    assert issubclass(pcmz.WavWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", pcmz.WavWarning)
        with pytest.raises(pcmz.WavWarning):
            pcmz.read_wav(source)


def test_sox_stream_past_2_gib_keeps_the_audio_after_the_placeholder(tmp_path):
    # A sparse file: sox's placeholder size and a megabyte of audio past it,
    # the way sox streams more than 2 GiB to a pipe.
    placeholder = 0x7FFFF000
    tail = bytes(range(256)) * 4096
    source = tmp_path / "stream.wav"
    with open(source, "wb") as file:
        file.write(streamed(placeholder, b""))
        file.seek(placeholder, os.SEEK_CUR)
        file.write(tail)
    status, stdout, stderr = run_program(RIFFPEEL, source, tmp_path / "out.raw")
    assert status == 0, (stdout, stderr)
    copied = (tmp_path / "out.raw").stat().st_size
    assert copied == placeholder + len(tail)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        data = pcmz.read_wav(source).data
    assert len(data) == copied
    with open(tmp_path / "out.raw", "rb") as out:
        out.seek(placeholder - 4096)
        assert data[placeholder - 4096:] == out.read()
    del data


@pytest.mark.parametrize("after, left_over", [
    (b"\0", 0),
    (b"\0" * 512, 0),
    (chunk_declaring(b"note", 3, b"xyz"), 0),
    (chunk(b"LIST", b"INFO") + b"\0" * 512, 0),
    (b"\0" * 20 + b"\x01", 21),
], ids=["stray zero", "sector padding", "odd chunk without pad", "chunk then padding", "padding then audio"])
def test_padding_after_the_data_is_no_audio_as_riffpeel_tells(tmp_path, after, left_over):
    source = tmp_path / "padded.wav"
    source.write_bytes(wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)), chunk(b"data", FOUR)) + after)
    status, stdout, stderr = run_program(RIFFPEEL, source, "-")
    assert status == 0 and stdout == FOUR
    lines = riffpeel_lines(stderr, source)[1]
    assert len(lines) == (1 if left_over else 0)
    assert all(f": {left_over} more bytes follow the 4 " in line for line in lines)
    # A file by its path and one in memory, which is sought in the same way.
    for file in (source, io.BytesIO(source.read_bytes())):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            assert pcmz.read_wav(file).data == FOUR
        said = [str(warning.message) for warning in caught]
        assert said == lines if file is source else len(said) == len(lines)


def test_a_stream_that_ends_in_a_pad_byte_leaves_it_out():
    # sox's 24-bit mono stream of 501 bytes, cut short of its placeholder
    # size, with the pad byte that makes it even.
    audio = (bytes(range(1, 256)) * 2)[:501]
    file = (b"RIFF" + le(0x7FFFF024, 4) + b"WAVE" + chunk(b"fmt ", fmt_body(1, 1, 8000, 24))
            + chunk_declaring(b"data", 0x7FFFF000 - 0x7FFFF000 % 3, audio + b"\0"))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pcmz.WavWarning)
        assert pcmz.read_wav(Trickle(file)).data == audio
        assert pcmz.read_wav(io.BytesIO(file)).data == audio


class Trickle(io.RawIOBase):
    """A pipe that gives three bytes a read."""

    def __init__(self, data):
        super().__init__()
        self.data = data

    def readable(self):
        return True

    def readinto(self, buffer):
        count = min(3, len(buffer), len(self.data))
        buffer[:count] = self.data[:count]
        self.data = self.data[count:]
        return count


def test_fmt_fields_and_samples():
    samples = np.array([0, 1, -1, 32767, -32768, 5], dtype=np.int16)
    wav = pcmz.read_wav(io.BytesIO(wav_file(b"RIFF", chunk(b"fmt ", fmt_body(1, 2, 44100, 16)),
                                            chunk(b"data", samples.astype("<i2").tobytes()))))
    assert (wav.format, wav.format_name, wav.channels, wav.rate, wav.bits) == (1, "16-bit PCM", 2, 44100, 16)
    # One column a channel.
    np.testing.assert_array_equal(wav.samples, samples.reshape(3, 2))
    assert wav.samples.dtype == np.int16
    assert repr(wav) == "<pcmz.WavData: 16-bit PCM, 2 channels, 44100 Hz, 12 bytes>"


@pytest.mark.parametrize("fmt, words", [
    (MULAW_FMT, "holds mu-law, 1 channel, 8000 Hz, not 16-bit PCM"),
    (EXTENSIBLE_FMT, "holds 24-bit PCM (WAVE_FORMAT_EXTENSIBLE), 1 channel, 8000 Hz, not 16-bit PCM"),
    (fmt_body(3, 1, 48000, 32), "holds 32-bit float, 1 channel, 48000 Hz"),
    (pcm_fmt(8), "holds 8-bit unsigned PCM"),
    (None, "has no fmt chunk"),
], ids=["mu-law", "extensible 24-bit", "float", "8-bit", "no fmt"])
def test_samples_only_of_16_bit_pcm(fmt, words):
    chunks = ([chunk(b"fmt ", fmt)] if fmt else []) + [chunk(b"data", FOUR)]
    wav = pcmz.read_wav(io.BytesIO(wav_file(b"RIFF", *chunks)))
    assert wav.data == FOUR
    with pytest.raises(ValueError, match=re.escape(words)):
        wav.samples


def test_odd_16_bit_data_raises_half_sample():
    wav = pcmz.read_wav(io.BytesIO(wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)), chunk(b"data", b"\x01\x00\x02"))))
    with pytest.raises(pcmz.HalfSampleError) as raised:
        wav.samples
    assert raised.value.samples.tolist() == [1]


def test_a_wav_file_from_a_pipe(tmp_path):
    samples = np.resize(np.arange(-32768, 32768, 3, dtype=np.int16), 2_000_000)
    file = wav_file(b"RIFF", chunk(b"fmt ", pcm_fmt(16)), chunk(b"data", samples.astype("<i2").tobytes()))
    read_end, write_end = os.pipe()
    with open(read_end, "rb", buffering=0) as reader, open(write_end, "wb") as writer:
        thread = threading.Thread(target=lambda: (writer.write(file), writer.close()))
        thread.start()
        wav = pcmz.read_wav(reader)
        thread.join()
    np.testing.assert_array_equal(wav.samples, samples)


def sox_and_ffprobe_see(path):
    """The rate, channels and frames (samples of each channel) that sox and ffprobe read in a file."""
    sox = [subprocess.run(["soxi", option, str(path)], capture_output=True, check=True, text=True).stdout
           for option in ("-r", "-c", "-s")]
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,duration_ts",
                            "-of", "csv=p=0", str(path)], capture_output=True, check=True, text=True)
    return tuple(int(word) for word in sox), tuple(int(word) for word in probe.stdout.strip().split(","))


@pytest.mark.parametrize("riff_most", [None, 0], ids=["RIFF", "RF64"])
@pytest.mark.parametrize("shape", [(3001,), (3001, 2), (1000, 6)], ids=["mono", "stereo", "6 channels"])
def test_write_wav_is_read_by_riffpeel_sox_and_ffmpeg(tmp_path, shape, riff_most):
    samples = np.resize(np.arange(-32768, 32768, 37, dtype=np.int16), shape)
    path = tmp_path / "out.wav"
    if riff_most is None:
        pcmz.write_wav(path, samples, 22050)
    else:
        # Past the most a RIFF file holds, here every size: RF64.
        pcmz._pcmz._write_wav_within(path, samples, 22050, riff_data_at_most=riff_most)
    header = path.read_bytes()[:4]
    assert header == (b"RIFF" if riff_most is None else b"RF64")
    status, stdout, stderr = run_program(RIFFPEEL, path, "-")
    assert (status, stdout) == (0, samples.astype("<i2").tobytes()), stderr
    channels = 1 if len(shape) == 1 else shape[1]
    frames = shape[0]
    assert sox_and_ffprobe_see(path) == ((22050, channels, frames), (22050, channels, frames))
    wav = pcmz.read_wav(path)
    assert (wav.rate, wav.channels, wav.bits, wav.frames) == (22050, channels, 16, frames)
    np.testing.assert_array_equal(wav.samples, samples)


def test_write_wav_of_riff_is_the_header_pythons_wave_writes(tmp_path):
    samples = np.arange(-500, 500, dtype=np.int16).reshape(-1, 2)
    with wave.open(str(tmp_path / "wave.wav"), "wb") as file:
        file.setnchannels(2)
        file.setsampwidth(2)
        file.setframerate(48000)
        file.writeframes(samples.astype("<i2").tobytes())
    out = io.BytesIO()
    pcmz.write_wav(out, samples, 48000)
    assert out.getvalue() == (tmp_path / "wave.wav").read_bytes()


@pytest.mark.parametrize("samples, rate, error, words", [
    (np.zeros((2, 2, 2), np.int16), 8000, ValueError, "given shape (2, 2, 2)"),
    (np.zeros((4, 0), np.int16), 8000, ValueError, "of 1 to 32767 channels"),
    (np.zeros(4, np.int16), 0, ValueError, "rate must be an int from 1 to 2147483647 for 1 channel; given 0"),
    (np.zeros(4, np.int16), "8000", ValueError, "given '8000'"),
    (np.zeros(4, np.float32), 8000, TypeError, "samples must hold int16 samples"),
], ids=["3-D", "no channels", "rate 0", "rate a str", "float"])
def test_write_wav_refuses(tmp_path, samples, rate, error, words):
    with pytest.raises(error, match=re.escape(words)):
        pcmz.write_wav(tmp_path / "out.wav", samples, rate)
    assert not (tmp_path / "out.wav").exists()


def test_wav_data_frames_samples_once_and_pickled():
    stereo = np.arange(12, dtype=np.int16).reshape(6, 2)
    out = io.BytesIO()
    pcmz.write_wav(out, stereo, 8000)
    wav = pcmz.read_wav(io.BytesIO(out.getvalue()))
    assert wav.frames == 6 and wav.samples.shape == (6, 2)
    assert wav.samples is wav.samples and not wav.samples.flags.writeable
    again = pickle.loads(pickle.dumps(wav))
    assert (again.data, repr(again), again.frames) == (wav.data, repr(wav), 6)
    np.testing.assert_array_equal(again.samples, stereo)
    # A frame cut short.
    cut = pcmz.read_wav(io.BytesIO(wav_file(b"RIFF", chunk(b"fmt ", fmt_body(1, 2, 8000, 16)), chunk(b"data", bytes(6)))))
    assert cut.frames == 1
    with pytest.raises(ValueError, match="ends inside a frame: 3 samples"):
        cut.samples
    assert pcmz.read_wav(io.BytesIO(wav_file(b"RIFF", chunk(b"data", FOUR)))).frames is None
