// SPDX-License-Identifier: MIT
// The samples that write_wav puts in the WAV file and the consumer encodes
// itself: one in every 257 of the whole range, so every segment of the code
// and both clips come up.
#ifndef PCMZ_CONSUMER_VECTORS_H
#define PCMZ_CONSUMER_VECTORS_H

#include <cstdint>

const int vector_count = 256;

inline std::int16_t vector_sample(int i)
{
    return static_cast<std::int16_t>(-32768 + 257 * i);
}

#endif
