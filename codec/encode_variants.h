// SPDX-License-Identifier: MIT
// The block encoder's builds for particular processors. pcmz_encode_samples
// picks one by the running CPU; they are declared here, outside the public
// header, so that the tests can run each build on every sample.
#ifndef PCMZ_ENCODE_VARIANTS_H
#define PCMZ_ENCODE_VARIANTS_H

#include <cstddef>

#include "pcmz/codec.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PCMZ_HAS_AVX2_VARIANT 1
#else
#define PCMZ_HAS_AVX2_VARIANT 0
#endif

namespace pcmz::variants {

// What every processor of the target runs (SSE2 on x86-64).
void encode_samples_baseline(const Sample* samples, Code* codes, std::size_t count);

#if PCMZ_HAS_AVX2_VARIANT
// Twice the lanes of SSE2. Only for a processor where avx2_runs_here().
void encode_samples_avx2(const Sample* samples, Code* codes, std::size_t count);

bool avx2_runs_here();

// Four times the lanes of SSE2, with byte tables in place of arithmetic.
// Only for a processor where avx512_runs_here() (AVX-512 F, BW and VBMI).
void encode_samples_avx512(const Sample* samples, Code* codes, std::size_t count);

bool avx512_runs_here();
#endif

} // namespace pcmz::variants

#endif
