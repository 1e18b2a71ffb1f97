// In-memory streams for the harnesses: a source over the fuzzer's bytes and a
// destination that collects what a pass writes, so no run touches the disk.
#ifndef PCMZ_FUZZ_MEMORY_STREAM_H
#define PCMZ_FUZZ_MEMORY_STREAM_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run with a message libFuzzer shows beside the reproducer.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds) {
        fail(what);
    }
}

// fmemopen wants a writable buffer even for reading, and refuses none of
// the sizes used here, including 0.
inline std::FILE* open_source(std::string& bytes)
{
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    check(file != nullptr, "fmemopen");
    return file;
}

struct MemorySink {
    std::FILE* file = nullptr;
    char* data = nullptr;
    std::size_t size = 0;
};

inline void open_sink(MemorySink& sink)
{
    sink.file = open_memstream(&sink.data, &sink.size);
    check(sink.file != nullptr, "open_memstream");
}

// Closes the stream and hands back everything written to it.
inline std::string close_sink(MemorySink& sink)
{
    check(std::fclose(sink.file) == 0, "closing the memory destination");
    std::string bytes(sink.data, sink.size);
    std::free(sink.data);
    sink = MemorySink{};
    return bytes;
}

#endif
