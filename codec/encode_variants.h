// SPDX-License-Identifier: MIT
// The block encoder's builds for particular processors. pcmz_encode_samples
// picks one by the running CPU; they are declared here, outside the public
// header, so that the tests can run each build on every sample.
#ifndef PCMZ_ENCODE_VARIANTS_H
#define PCMZ_ENCODE_VARIANTS_H

#include <cstddef>

#include "codec/cpu_features.h"
#include "pcmz/codec.h"

namespace pcmz::variants {

// What every processor of the target runs (SSE2 on x86-64).
void encode_samples_baseline(const Sample* samples, Code* codes, std::size_t count);

#if PCMZ_HAS_X86_VARIANTS
// Twice the lanes of SSE2. Only for a processor where avx2_runs_here().
void encode_samples_avx2(const Sample* samples, Code* codes, std::size_t count);
#endif

} // namespace pcmz::variants

#endif
