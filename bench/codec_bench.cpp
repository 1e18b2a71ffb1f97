// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec/block_variants.h"
#include "pcmz/codec.h"
#include "pcmz/engine/hex_lines.h"

using pcmz::Code;
using pcmz::Sample;

namespace {

// Ascending, so index 0 holds -32768, index 32768 holds 0 and index 65535 holds 32767: each 16-bit
// value exactly once.
std::vector<Sample> every_sample()
{
    std::vector<Sample> samples(65536);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The index becomes an int before the subtraction; in size_t the lower half would wrap
        // round instead of going negative.
        samples[i] = static_cast<Sample>(static_cast<int>(i) - 32768);
    }
    return samples;
}

// A pass over these is only 256 values, against 65536 for the samples, so times per iteration do
// not compare between encoding and decoding; per_value does.
std::vector<Code> every_code()
{
    std::vector<Code> codes(256);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i] = static_cast<Code>(i);
    }
    return codes;
}

// Call it after the timing loop, when state.iterations() holds the number of passes run. `values`
// is the count handled in one pass: 10 passes over 65536 samples make 655360 items, and 2 ms spent
// on them shows as about 3.05 ns per value.
void set_per_value_counter(benchmark::State& state, std::size_t values)
{
    const auto processed = state.iterations() * static_cast<benchmark::IterationCount>(values);
    state.SetItemsProcessed(processed);
    // A rate inverted: seconds per value, shown in the unit Benchmark picks.
    state.counters["per_value"] =
        benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void encode_sample_all(benchmark::State& state)
{
    const std::vector<Sample> samples = every_sample();
    for (auto _ : state) {
        for (const Sample s : samples) {
            // Each result is consumed separately, so no call can be dropped as unused.
            benchmark::DoNotOptimize(pcmz::encode_sample(s));
        }
    }
    set_per_value_counter(state, samples.size());
}

void decode_code_all(benchmark::State& state)
{
    const std::vector<Code> codes = every_code();
    for (auto _ : state) {
        for (const Code c : codes) {
            benchmark::DoNotOptimize(pcmz::decode_code(c));
        }
    }
    set_per_value_counter(state, codes.size());
}

void encode_block_all(benchmark::State& state)
{
    const std::vector<Sample> samples = every_sample();
    // Allocated and zeroed before timing starts, so the loop measures conversion into memory
    // already written.
    std::vector<Code> codes(samples.size());
    for (auto _ : state) {
        pcmz::encode_samples(samples.data(), codes.data(), samples.size());
        // Exposing the pointer and then clobbering memory makes the stored codes count as read, so
        // the writes must happen in each pass.
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
    set_per_value_counter(state, samples.size());
}

// The fixed cost of a block call is spread over just 256 codes here, so it weighs more per value
// than in encode_block_all.
void decode_block_all(benchmark::State& state)
{
    const std::vector<Code> codes = every_code();
    std::vector<Sample> samples(codes.size());
    for (auto _ : state) {
        pcmz::decode_codes(codes.data(), samples.data(), codes.size());
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    set_per_value_counter(state, codes.size());
}

// The table lookup that processors without SSSE3 run, for comparison.
void decode_block_baseline_all(benchmark::State& state)
{
    // The same input as decode_block_all, so the two per_value figures compare directly.
    const std::vector<Code> codes = every_code();
    std::vector<Sample> samples(codes.size());
    for (auto _ : state) {
        pcmz::variants::decode_codes_baseline(codes.data(), samples.data(), codes.size());
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    set_per_value_counter(state, codes.size());
}

// Text lines of every sample value, as the kernels see them in the passes.
void parse_lines_all(benchmark::State& state)
{
    std::string text;
    for (unsigned word = 0; word < 65536; ++word) {
        // Four digits, the newline and the terminator take six bytes; word 255 gives "00FF\n".
        char line[8];
        std::snprintf(line, sizeof line, "%04X\n", word);
        text += line;
    }
    // One slot per line of text, so the capacity passed below matches the 65536 lines exactly.
    std::vector<std::uint16_t> words(65536);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pcmz::hex_lines::parse_lines(reinterpret_cast<const unsigned char*>(text.data()),
                                                              text.size(), words.data(), words.size()));
        benchmark::ClobberMemory();
    }
    set_per_value_counter(state, words.size());
}

void format_lines_all(benchmark::State& state)
{
    const std::vector<Sample> samples = every_sample();
    // Room for one full line per sample, reused by every pass.
    std::vector<unsigned char> text(samples.size() * pcmz::hex_lines::line_bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pcmz::hex_lines::format_lines(reinterpret_cast<const unsigned char*>(samples.data()),
                                                               samples.size(), text.data()));
        benchmark::ClobberMemory();
    }
    set_per_value_counter(state, samples.size());
}

} // namespace

BENCHMARK(encode_sample_all);
BENCHMARK(decode_code_all);
BENCHMARK(encode_block_all);
BENCHMARK(decode_block_all);
BENCHMARK(decode_block_baseline_all);
BENCHMARK(parse_lines_all);
BENCHMARK(format_lines_all);

BENCHMARK_MAIN();
