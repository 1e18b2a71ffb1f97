// SPDX-License-Identifier: MIT
// The block encoder's and decoder's builds for particular processors.
// pcmz_encode_samples and pcmz_decode_codes pick one by the running CPU;
// they are declared here, outside the public header, so that the tests can
// run each build on every sample and every code.
#ifndef PCMZ_BLOCK_VARIANTS_H
#define PCMZ_BLOCK_VARIANTS_H

#include <cstddef>
#include <cstdint>

#include "codec/cpu_features.h"
#include "pcmz/codec.h"

// codec.c's block loops, under the names the library compiles them with.
extern "C" {
void pcmz_encode_samples_portable(const std::int16_t* samples, std::uint8_t* codes, std::size_t count);
void pcmz_decode_codes_portable(const std::uint8_t* codes, std::int16_t* samples, std::size_t count);
}

namespace pcmz::variants {

// What every processor of the target runs (SSE2 on x86-64, where the
// compiler vectorises the portable loop).
inline void encode_samples_baseline(const Sample* samples, Code* codes, std::size_t count)
{
    pcmz_encode_samples_portable(samples, codes, count);
}

// One table lookup per code: what every processor runs.
inline void decode_codes_baseline(const Code* codes, Sample* samples, std::size_t count)
{
    pcmz_decode_codes_portable(codes, samples, count);
}

#if PCMZ_HAS_X86_VARIANTS
// Twice the lanes of SSE2. Only for a processor where avx2_runs_here().
void encode_samples_avx2(const Sample* samples, Code* codes, std::size_t count);

// Four times the lanes of SSE2, with byte tables in place of arithmetic.
// Only for a processor where avx512_runs_here().
void encode_samples_avx512(const Sample* samples, Code* codes, std::size_t count);

// The sixteen rows as nibble lookups (pshufb), sixteen codes at a time.
// Only for a processor where ssse3_runs_here().
void decode_codes_ssse3(const Code* codes, Sample* samples, std::size_t count);

// The same, thirty-two codes at a time. Only where avx2_runs_here().
void decode_codes_avx2(const Code* codes, Sample* samples, std::size_t count);

// Sixty-four codes at a time, each byte of the sample from a table of 256.
// Only where avx512_runs_here() and avx2_runs_here() (its tail).
void decode_codes_avx512(const Code* codes, Sample* samples, std::size_t count);
#endif

} // namespace pcmz::variants

#endif
