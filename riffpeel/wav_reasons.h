// SPDX-License-Identifier: MIT
// The lines riffpeel adds on standard error: why a source is not a WAV file
// or has no data chunk, a warning when its data is not 16-bit integer PCM,
// and one when more bytes follow the data than its size says. Each is the
// words of one line, without the program's name (and "warning: "), the
// source's path before a reason, or the line end, which their printer adds:
// the Python module gives the same words in its exceptions and warnings.
// A text is empty when there is nothing to say.
#ifndef RIFFPEEL_WAV_REASONS_H
#define RIFFPEEL_WAV_REASONS_H

#include <string>

#include "riffpeel/engine/wav_chunks.h"

namespace riffpeel {

// The run's two paths as given, and whether the source is a stream, which a
// suggested command could not read again: `-` (standard input), a pipe, a
// FIFO, a device: anything but a regular file.
struct RunNames {
    const char* source = "";
    const char* destination = "";
    bool source_is_stream = false;
};

// For a walk that ended in not_wav: what the file is, when its first bytes
// tell.
std::string not_wav_reason(const WavLocation& location);

// For a walk that ended in no_data_chunk: where the chunks ended.
std::string no_data_reason(const WavLocation& location);

// For a walk that found the data: when its fmt chunk says it is not 16-bit
// integer PCM, the format, channels and rate, and the command that makes
// 16-bit PCM of it (sox's, or ffmpeg's for what sox cannot read), in a
// pipeline before riffpeel for a stream.
std::string format_warning(const RunNames& names, const WavLocation& location);

// For a copy that left bytes after the declared data that are not chunks:
// how many, and how to take all of them.
std::string left_over_warning(const RunNames& names, const WavLocation& location, const CopyResult& copied);

// For a copy of a stream that went on past sox's placeholder size on what
// one buffer of it showed: how many bytes it copied past that size.
std::string placeholder_warning(const RunNames& names, const WavLocation& location, const CopyResult& copied);

// Whether the fmt chunk says 16-bit integer PCM, plain or extensible.
bool is_16_bit_pcm(const WavFormat& format);

// "24-bit PCM", "mu-law (WAVE_FORMAT_EXTENSIBLE)" and the like.
std::string format_name(const WavFormat& format);

} // namespace riffpeel

#endif
