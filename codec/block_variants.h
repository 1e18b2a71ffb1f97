// SPDX-License-Identifier: MIT
// The block encoder's and decoder's builds for particular processors.
// pcmz_encode_samples and pcmz_decode_codes pick one by the running CPU;
// they are declared here, outside the public header, so that the tests can
// run each build on every sample and every code.
#ifndef PCMZ_BLOCK_VARIANTS_H
#define PCMZ_BLOCK_VARIANTS_H

#include <cstddef>

#include "codec/cpu_features.h"
#include "pcmz/codec.h"

namespace pcmz::variants {

// What every processor of the target runs (SSE2 on x86-64).
void encode_samples_baseline(const Sample* samples, Code* codes, std::size_t count);

// One table lookup per code: what every processor runs.
void decode_codes_baseline(const Code* codes, Sample* samples, std::size_t count);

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
