// SPDX-License-Identifier: MIT
// The block decoder's builds for particular processors, beside the
// encoder's in encode_variants.h: pcmz_decode_codes picks one by the running
// CPU, and the tests run each of them on every code.
#ifndef PCMZ_DECODE_VARIANTS_H
#define PCMZ_DECODE_VARIANTS_H

#include <cstddef>

#include "codec/encode_variants.h"
#include "pcmz/codec.h"

namespace pcmz::variants {

// One table lookup per code: what every processor runs.
void decode_codes_baseline(const Code* codes, Sample* samples, std::size_t count);

#if PCMZ_HAS_X86_VARIANTS
// The sixteen rows as nibble lookups (pshufb), sixteen codes at a time.
// Only for a processor where ssse3_runs_here().
void decode_codes_ssse3(const Code* codes, Sample* samples, std::size_t count);

// The same, thirty-two codes at a time. Only where avx2_runs_here().
void decode_codes_avx2(const Code* codes, Sample* samples, std::size_t count);
#endif

} // namespace pcmz::variants

#endif
