// SPDX-License-Identifier: MIT
#include "io/block_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace io {

// std::aligned_alloc is missing from the C library Windows builds use, so
// the block is cut from a larger allocation, with where that starts kept
// just before the block.
void* allocate_block(std::size_t bytes) noexcept
{
    constexpr std::size_t extra = block_alignment + sizeof(void*);
    if (bytes > SIZE_MAX - extra) {
        return nullptr;
    }
    void* raw = std::malloc(bytes + extra);
    if (raw == nullptr) {
        return nullptr;
    }
    void* start = static_cast<unsigned char*>(raw) + sizeof(void*);
    std::size_t space = bytes + block_alignment;
    auto* block = static_cast<unsigned char*>(std::align(block_alignment, bytes, start, space));
    std::memcpy(block - sizeof(void*), &raw, sizeof raw);
    return block;
}

void free_block(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof raw);
    std::free(raw);
}

} // namespace io
