// The companding codec: 16-bit linear samples to 8-bit codes and back.
#ifndef PCMZ_CODEC_H
#define PCMZ_CODEC_H

#include <cstdint>

using Sample = std::int16_t;
using Code = std::uint8_t;

// Compresses one sample. The quantisation is G.711 mu-law's; the packing of
// sign, segment and step into the code is this codec's own.
Code encode_sample(Sample sample);

// Expands one code by the sixteen-row rule of this codec (not G.711's
// expansion).
Sample decode_code(Code code);

// Shifts `word` left until bit 14 differs from bit 15 and returns the number
// of shifts. `word` must not be 0.
int count_normalize_shifts(std::uint16_t& word);

#endif
