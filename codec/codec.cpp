// SPDX-License-Identifier: MIT
// The public block functions pick the build for the running processor. The
// single-value functions and the baseline block builds are the portable C
// definitions of codec.c, which this library compiles with the block
// functions renamed to pcmz_encode_samples_portable and
// pcmz_decode_codes_portable.
#include "pcmz/codec.h"

#include <cstddef>
#include <cstdint>

#include "codec/block_variants.h"

extern "C" {

void pcmz_encode_samples(const int16_t* samples, uint8_t* codes, size_t count)
{
#if PCMZ_HAS_X86_VARIANTS
    if (pcmz::variants::avx512_runs_here()) {
        pcmz::variants::encode_samples_avx512(samples, codes, count);
        return;
    }
    if (pcmz::variants::avx2_runs_here()) {
        pcmz::variants::encode_samples_avx2(samples, codes, count);
        return;
    }
#endif
    pcmz::variants::encode_samples_baseline(samples, codes, count);
}

void pcmz_decode_codes(const uint8_t* codes, int16_t* samples, size_t count)
{
#if PCMZ_HAS_X86_VARIANTS
    if (pcmz::variants::avx512_runs_here() && pcmz::variants::avx2_runs_here()) {
        pcmz::variants::decode_codes_avx512(codes, samples, count);
        return;
    }
    if (pcmz::variants::avx2_runs_here()) {
        pcmz::variants::decode_codes_avx2(codes, samples, count);
        return;
    }
    if (pcmz::variants::ssse3_runs_here()) {
        pcmz::variants::decode_codes_ssse3(codes, samples, count);
        return;
    }
#endif
    pcmz::variants::decode_codes_baseline(codes, samples, count);
}

} // extern "C"
