// SPDX-License-Identifier: MIT
// The module's reference, as help() shows it; the examples are doctests,
// run by the tests (python/tests/test_docs.py).
#ifndef PCMZ_PYTHON_DOCSTRINGS_H
#define PCMZ_PYTHON_DOCSTRINGS_H

namespace pcmz_python::docs {

// Holds the text Python shows for the module's functions, result class, exceptions and warnings,
// as inline constants that live as long as the process. A function's text opens with its
// signature, a line "--" and a blank line, the form CPython splits off a built-in's docstring as
// its text signature; the other texts are plain prose. The longer ones are raw literals, so that a
// backslash reaches Python as typed; the characters )" inside one would end it early. The examples
// give exact results, so a change to the codec, a message or an array's printed form must be made
// here too.
inline constexpr const char* encode = R"(encode(samples, out=None)
--

Compresses 16-bit samples to 8-bit codes, one code a sample.

Returns a numpy.ndarray of uint8: a new one, or out itself where out is given.

samples is any C-contiguous buffer of int16 values: a NumPy array of
dtype int16 (of any shape), array.array('h'), a memoryview of format 'h'.
It is read where it lies, without a copy. The codes come back in a new
numpy.uint8 array of the same shape, or are written into out, which must be
a writable C-contiguous uint8 buffer of that shape, not sharing memory with
samples; out is then returned.

Any other dtype is refused with a TypeError, never converted, and a
non-contiguous array or an out of another shape with a ValueError. Large
arrays are converted with the GIL released; calls from several threads at
once are safe.

>>> pcmz.encode(np.array([0, 1000, -1000, 32767], dtype=np.int16))
array([239, 145, 142,  31], dtype=uint8)
>>> codes = np.empty(2, dtype=np.uint8)
>>> pcmz.encode(array.array('h', [124, -121]), out=codes) is codes
True
>>> codes
array([208, 207], dtype=uint8)
)";

// The round trip loses precision, as the examples show: encode turns 1000 into 145, which is 0x91,
// and 0x91 comes back as 1088; 12345 comes back as 12288, 57 lower. The padding inside the printed
// array is NumPy's own column alignment, and doctest compares blanks exactly unless told
// otherwise.
inline constexpr const char* decode = R"(decode(codes, out=None)
--

Expands 8-bit codes to 16-bit samples by the codec's sixteen-row rule (not
G.711's expansion: no half step is added and no bias taken off).

Returns a numpy.ndarray of int16: a new one, or out itself where out is given.

codes is any C-contiguous buffer of uint8 values: a NumPy array of dtype
uint8, bytes, bytearray, array.array('B'). It is read without a copy. The
samples come back in a new numpy.int16 array of the same shape, or are
written into out (a writable C-contiguous int16 buffer of that shape), which
is then returned. Other dtypes raise TypeError; a non-contiguous array or
an out of another shape, ValueError.

>>> pcmz.decode(bytes([0x91, 0xE0, 0x00, 0xFF]))
array([  1088,      0, -32768,     -8], dtype=int16)
>>> pcmz.decode(pcmz.encode(np.array([12345], dtype=np.int16)))
array([12288], dtype=int16)
)";

// In the text example "7FFF\r\n" gives 32767 with its CR dropped, "  -1" shows the blanks and the
// sign, and "0x12" gives 18, its prefix using two of the four characters. In the binary one the
// low byte comes first: 01 00 is 1, and 00 80 is 0x8000, which as int16 is -32768.
inline constexpr const char* read_samples = R"(read_samples(file, form='binary')
--

Reads every sample of a file in one of pcmz's two sample forms, as the
program reads them:

Returns a numpy.ndarray of int16.

  'binary'  16-bit little-endian samples, two bytes each;
  'text'    one hexadecimal value a line, as "%04X\n" writes them, read
            as the program reads its text: leading blanks, CR LF line
            ends, a sign and a 0x prefix are taken, four characters at most.

file is a path (str, bytes, os.PathLike) or a binary file object (opened
with 'rb', io.BytesIO, a pipe).

Bad text raises FormatError, with the line, the column and the byte found.
A binary file of an odd number of bytes raises HalfSampleError, which
carries the whole samples before the odd byte as .samples: the program, too,
converts those and reports the half sample as a failure. Binary samples
that begin with a container's header warn with a ContainerWarning, and ones
that begin as hex text does with a FormWarning.

>>> pcmz.read_samples(io.BytesIO(b"0000\n7FFF\r\n  -1\n0x12\n"), form="text")
array([    0, 32767,    -1,    18], dtype=int16)
>>> pcmz.read_samples(io.BytesIO(b"\x01\x00\x00\x80"))
array([     1, -32768], dtype=int16)
)";

inline constexpr const char* read_codes = R"(read_codes(file, form='binary')
--

Reads every code of a file in one of pcmz's two code forms:

Returns a numpy.ndarray of uint8.

  'binary'  one byte a code;
  'text'    one hexadecimal value a line, each a pair of codes with the
            second code first ("%02X%02X\n" of the second and the first),
            read by the same rules as sample text.

So text always gives an even number of codes: the last line of an odd
count, which write_codes and the program pair with 0xEF (the code of a
silent sample), gives that code too. file is a path or a binary file object.
Bad text raises FormatError. Binary codes that begin as hex text does, and a
text whose values all have at most two digits (one code a line), warn with
a FormWarning.

>>> pcmz.read_codes(io.BytesIO(b"8E91\nEFD0\n"), form="text")
array([145, 142, 208, 239], dtype=uint8)
)";

// 1088 is 0x0440, and -1 is written from its 16-bit pattern as FFFF. The 4 in "%04X" is only a
// least width, so a negative sample widened to a 32-bit int would print eight digits. C order
// means that [[0, 1], [2, 3]] goes out as 0, 1, 2, 3, which interleaves the channels of a (frames,
// channels) array.
inline constexpr const char* write_samples = R"(write_samples(file, samples, form='binary')
--

Writes samples (an int16 buffer, as encode takes them; an array of more
than one dimension in its C order) in a sample form, byte for byte as the
program writes it: 'binary', little-endian, two bytes a sample, or 'text',
"%04X\n" a sample (two's complement, upper case). file is a path, which is
created or truncated, or a binary file object, which is written at its
position and flushed, not closed.

Returns None.

>>> out = io.BytesIO()
>>> pcmz.write_samples(out, np.array([1088, -1], dtype=np.int16), form="text")
>>> out.getvalue()
b'0440\nFFFF\n'
)";

// The three codes of the example fill two lines, and read_codes gives four back: 145, 142, 208 and
// the added 239. The text form does not record that the count was odd, so a caller who needs the
// exact length must keep it apart.
inline constexpr const char* write_codes = R"(write_codes(file, codes, form='binary')
--

Writes codes (a uint8 buffer) in a code form, byte for byte as the program
writes it: 'binary', a byte a code, or 'text', a line a pair of codes with
the second code first. An odd count ends with the line the program writes
for a lone last code: 0xEF, the code of a silent sample, first, then the
code, so that it reads back as that code followed by 0xEF.

Returns None.

>>> out = io.BytesIO()
>>> pcmz.write_codes(out, bytes([0x91, 0x8E, 0xD0]), form="text")
>>> out.getvalue()
b'8E91\nEFD0\n'
)";

// This text has to stay a raw literal: in an ordinary one the \0 of the FLAC example would be a
// real NUL, and a C string ends there. The examples that need speech.wav on disk are skipped. In
// the last one doctest ignores the stack between the Traceback line and the exception, but
// compares the exception's message, so its wording is fixed here.
inline constexpr const char* read_wav = R"(read_wav(file)
--

Walks a WAV file's chunks as riffpeel does (RIFF, RF64 and BW64 with its
ds64 size, odd-sized chunks with their pad byte, a streamed data chunk of
unknown size), forward only, so file may be a pipe, and returns the data
chunk's bytes with what the first fmt chunk says. file is a path or a
binary file object.

Returns a WavData.

A file that is not a WAV file raises WavError with riffpeel's reason ("the
file is empty", "it is a FLAC file; ..."), as does a WAV file without a data
chunk. Like riffpeel, a data chunk cut short by the end of the file is not
an error: .data holds what there is. What riffpeel warns of (data that is
not 16-bit PCM, audio after the declared data, which is not taken) is a
WavWarning, in riffpeel's words.

>>> wav = pcmz.read_wav("speech.wav")          # doctest: +SKIP
>>> wav.format_name, wav.channels, wav.rate     # doctest: +SKIP
('16-bit PCM', 1, 8000)
>>> codes = pcmz.encode(wav.samples)            # doctest: +SKIP
>>> pcmz.read_wav(io.BytesIO(b"fLaC\0\0\0\x22"))
Traceback (most recent call last):
    ...
pcmz.WavError: <BytesIO> is not a WAV file: it is a FLAC file; sox or ffmpeg can make a WAV file of it
)";

// The example's four samples take 8 bytes; with two channels a frame is 4 bytes, so read_wav
// reports 2 frames and the same 2 by 2 shape. A plain RIFF file keeps its sizes in 32-bit fields,
// hence the other container for larger data.
inline constexpr const char* write_wav = R"(write_wav(file, samples, rate)
--

Writes a 16-bit PCM WAV file of int16 samples: a 1-D buffer is one channel,
a 2-D one (frames, channels), as read_wav(...).samples gives them, one
column a channel. rate is the samples a second of each channel. Data of
more than a RIFF file's 4 GiB is written as RF64, its sizes in a ds64 chunk,
which riffpeel, sox and ffmpeg read.

Returns None.

file is a path or a binary file object; samples any C-contiguous int16
buffer, refused as encode refuses one.

>>> out = io.BytesIO()
>>> pcmz.write_wav(out, np.array([[0, 1], [2, 3]], dtype=np.int16), 8000)
>>> wav = pcmz.read_wav(io.BytesIO(out.getvalue()))
>>> wav.channels, wav.rate, wav.frames, wav.samples.tolist()
(2, 8000, 2, [[0, 1], [2, 3]])
)";

inline constexpr const char* wav_data = R"(What read_wav found: the data chunk's bytes and the fmt chunk's fields.

The fields are None when there is no fmt chunk of at least 16 bytes before
the data. .samples gives the data as int16 samples when the fmt chunk says
16-bit integer PCM: one column a channel where there are more than one.
.data is the bytes as riffpeel copies them, channels interleaved. A WavData
can be pickled.
)";

inline constexpr const char* wav_data_field = "The data chunk's bytes, as riffpeel copies them (bytes).";
// 0xFFFE alone does not say how the samples are coded: an extensible fmt chunk keeps the real
// format in its extension. Code that tests for PCM by comparing this with 1 misses such files. The
// pieces of these literals are joined as they stand, so each must carry its own blank at the
// break.
inline constexpr const char* wav_format = "The fmt chunk's format tag: 1 PCM, 3 float, 6 A-law, 7 mu-law, 0xFFFE "
                                          "extensible (int or None).";
inline constexpr const char* wav_format_name = "The format in words: '16-bit PCM', 'mu-law', '24-bit PCM "
                                               "(WAVE_FORMAT_EXTENSIBLE)' (str or None).";
inline constexpr const char* wav_channels = "Channels, from the fmt chunk (int or None).";
// Not multiplied by the channels: a stereo file at 8000 holds 16000 int16 values for each second.
inline constexpr const char* wav_rate = "Samples a second of each channel, from the fmt chunk (int or None).";
inline constexpr const char* wav_bits = "Bits a sample, from the fmt chunk (int or None).";
// For two channels of 16 bits a frame is 4 bytes: 6 bytes of data are whole samples but end inside
// a frame, a plain ValueError, while 5 bytes are a HalfSampleError. That class is itself a
// ValueError, so a handler for it must come before one for ValueError.
inline constexpr const char* wav_samples =
    "The data as a numpy.int16 array: 1-D for one channel, of shape (frames, channels) for more, as soundfile "
    "gives them. Made on the first access and the same read-only array on every other (.copy() gives one to "
    "change). Raises ValueError naming the format when the fmt chunk does not say 16-bit PCM (or there is none), "
    "or when the data ends inside a frame, and HalfSampleError when the data has an odd number of bytes.";
// Rounds down where .samples refuses: 10 bytes with a block align of 4 are 2 frames, the last 2
// bytes not counted.
inline constexpr const char* wav_frames =
    "Whole frames of the data (a sample of every channel): its bytes over the fmt chunk's block align (int, or "
    "None without a fmt chunk).";
// For the text "0000\n12G4\n" .line is 2, .column is 3 and .found is 71, the byte value of G. An
// end of text has no byte to give, hence None rather than 0, which is a byte a file can hold.
inline constexpr const char* format_error =
    R"(Bad text in a text form: the value that begins at .line (1-based) cannot be
read, because of the byte at .column (1-based, counted in bytes), .found
(an int, or None at the end of the text). The message says what was found,
in the words of pcmz's reason line. A ValueError.)";

// Five bytes give two samples in .samples, and the fifth byte is not among them. A caller can
// catch this and go on with what was read.
inline constexpr const char* half_sample_error =
    R"(A binary sample source of an odd number of bytes: its last byte is half a
sample. .samples holds the whole samples before it. A ValueError.)";

// The numbers in the quoted reason agree with the format: the first chunk starts at byte 12, after
// the RIFF header, and an 8-byte chunk header with 16 bytes of fmt ends at 36. The blank in 'fmt '
// belongs to the four-character chunk name.
inline constexpr const char* wav_error = R"(A file that is not a WAV file, or a WAV file without a data chunk. .reason
is riffpeel's reason line after its "riffpeel: PATH: " ("the file is empty",
"the file ends at byte 36 with no data chunk; its last chunk is 'fmt ' at
byte 12"). A ValueError.)";

// Under Python's default filters a repeated warning with the same text from the same place is
// shown once, so a loop over many files may print fewer than it meets.
inline constexpr const char* wav_warning =
    R"(What riffpeel warns of, in its words after "riffpeel: warning: ": data that
is not 16-bit PCM (read_wav copies its bytes as they are), or more bytes
after the declared data that are not chunks (read_wav keeps only the
declared ones, as riffpeel does). A UserWarning, issued by warnings.warn:
warnings.simplefilter("error", pcmz.WavWarning) makes it an exception.)";

// The letters RIFF, read as little-endian samples, are 0x4952 and 0x4646, that is 18770 and 17990:
// a loud click rather than an error. A plain 44-byte WAV header adds 22 such samples.
inline constexpr const char* container_warning =
    R"(What pcmz warns of, in its words after "pcmz: warning: ", when binary samples
read by read_samples begin with a container's header (a WAV, FLAC, Ogg...
file): the header is read as samples too. A UserWarning, issued by
warnings.warn.)";

// Hex text read as binary still gives plausible numbers: the characters 0440 are the bytes 30 34
// 34 30, so two samples, 13360 and 12340, where the text form gives the single sample 1088. Only a
// warning can tell the caller.
inline constexpr const char* form_warning =
    R"(What pcmz warns of, in its words after "pcmz: warning: ", when a file looks
like another form than the one it is read in: binary samples or codes that
begin as hex text does (hex digits, blanks and line ends alone), or a text of
codes read by read_codes whose values all have at most two digits, one 8-bit
code a line, where each of its lines is read as a pair. A UserWarning,
issued by warnings.warn.)";

// The refusal has to come before the file is opened, because opening with "wb" already cuts it to
// nothing and takes the mapped values with it. Being an OSError, it is also caught by handlers for
// ordinary file failures.
inline constexpr const char* same_file_error =
    R"(A destination refused, before it is created or truncated, because the values
to write lie in a mapping of that file (a numpy.memmap of it): writing it
would destroy them as they are read. The message names the file, which is
left as it was. An OSError (shutil.SameFileError).)";

} // namespace pcmz_python::docs

#endif
