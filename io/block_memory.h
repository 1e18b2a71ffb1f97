// SPDX-License-Identifier: MIT
// Memory for the blocks the engines read into and write from: allocated once
// per run, aligned to a page so that the system copies whole pages into it,
// and had from the C library's allocator, where a failure is only a null
// result. The nothrow forms of operator new are no such thing: libstdc++'s
// calls the throwing one and catches its exception, and when memory is so
// short that the exception itself cannot be allocated the program is ended.
#ifndef IO_BLOCK_MEMORY_H
#define IO_BLOCK_MEMORY_H

#include <cstddef>
#include <memory>

namespace io {

// A page on the systems the programs run on, or a divisor of one.
inline constexpr std::size_t block_alignment = 4096;

// `bytes` of memory starting at a multiple of block_alignment, or nullptr
// when memory is short.
void* allocate_block(std::size_t bytes) noexcept;

// Frees what allocate_block gave; nullptr is ignored.
void free_block(void* block) noexcept;

struct BlockDeleter {
    void operator()(void* block) const noexcept { free_block(block); }
};

// T is an array of bytes or a struct of arrays, constructed in place by its
// owner; nothing in it needs destroying.
template <typename T> using OwnedBlock = std::unique_ptr<T, BlockDeleter>;

} // namespace io

#endif
