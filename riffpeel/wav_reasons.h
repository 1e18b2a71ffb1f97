// SPDX-License-Identifier: MIT
// The lines riffpeel adds on standard error: why a source is not a WAV file,
// and a warning when its data is not 16-bit integer PCM. Each is a whole
// line, program name first and newline last, or empty when there is
// nothing to say.
#ifndef RIFFPEEL_WAV_REASONS_H
#define RIFFPEEL_WAV_REASONS_H

#include <string>

#include "wav_chunks.h"

namespace riffpeel {

// For a walk that ended in not_wav: what the file is, when its first bytes
// tell.
std::string not_wav_reason(const char* source_path, const WavLocation& location);

// For a walk that found the data: when its fmt chunk says it is not 16-bit
// integer PCM, the format, channels and rate, and the sox command that makes
// 16-bit PCM of it.
std::string format_warning(const char* source_path, const WavLocation& location);

// Whether the fmt chunk says 16-bit integer PCM, plain or extensible.
bool is_16_bit_pcm(const WavFormat& format);

// "24-bit PCM", "mu-law (WAVE_FORMAT_EXTENSIBLE)" and the like.
std::string format_name(const WavFormat& format);

} // namespace riffpeel

#endif
