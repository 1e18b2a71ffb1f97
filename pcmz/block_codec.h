// Whole-block forms of the codec, for the conversion passes' hot loops.
#ifndef PCMZ_BLOCK_CODEC_H
#define PCMZ_BLOCK_CODEC_H

#include <cstddef>

#include "pcmz/codec.h"

// Gives exactly encode_sample(samples[i]) in codes[i], for every i.
void encode_block(const Sample* samples, Code* codes, std::size_t count);

// Gives exactly decode_code(codes[i]) in samples[i], for every i.
void decode_block(const Code* codes, Sample* samples, std::size_t count);

#endif
