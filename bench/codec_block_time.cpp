// SPDX-License-Identifier: MIT
// Times the codec's block functions as C calls them, for the Python bench
// (bench/python_bench.py) to hold the module's calls against: encode and
// decode of COUNT values, into a buffer written before (warm) and into one
// allocated for the call (fresh, as a call that returns a new array does).
// Prints the median of RUNS runs of each, in seconds, a line each:
//
//   codec_block_time COUNT RUNS
//   encode_warm 0.0412
//   ...
//
// The samples are those the Python bench makes: sample i is the low 16
// bits of i * 40503, so every value comes up and neighbours differ.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pcmz/codec.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Keeps the compiler from dropping a conversion whose result is not read.
volatile unsigned sink_value = 0;

template <typename Out, typename Convert> double time_warm(std::size_t count, long runs, Convert convert)
{
    const std::unique_ptr<Out[]> out(new Out[count]);
    std::memset(out.get(), 0, count * sizeof(Out));
    std::vector<double> times;
    for (long run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        convert(out.get());
        times.push_back(seconds_since(start));
        sink_value = sink_value + static_cast<unsigned>(out[count / 2]);
    }
    return median(times);
}

template <typename Out, typename Convert> double time_fresh(std::size_t count, long runs, Convert convert)
{
    std::vector<double> times;
    for (long run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<Out[]> out(new Out[count]);
        convert(out.get());
        times.push_back(seconds_since(start));
        sink_value = sink_value + static_cast<unsigned>(out[count / 2]);
        out.reset();
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: codec_block_time COUNT RUNS\n", stderr);
        return 2;
    }
    const auto count = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
    const long runs = std::strtol(argv[2], nullptr, 10);
    if (count == 0 || runs <= 0) {
        std::fputs("usage: codec_block_time COUNT RUNS (both above 0)\n", stderr);
        return 2;
    }
    std::vector<pcmz::Sample> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<pcmz::Sample>(static_cast<std::uint16_t>((i * 40503U) & 0xFFFFU));
    }
    std::vector<pcmz::Code> codes(count);
    pcmz::encode_samples(samples.data(), codes.data(), count);

    const auto encode = [&](pcmz::Code* out) { pcmz::encode_samples(samples.data(), out, count); };
    const auto decode = [&](pcmz::Sample* out) { pcmz::decode_codes(codes.data(), out, count); };
    std::printf("encode_warm %.6f\n", time_warm<pcmz::Code>(count, runs, encode));
    std::printf("encode_fresh %.6f\n", time_fresh<pcmz::Code>(count, runs, encode));
    std::printf("decode_warm %.6f\n", time_warm<pcmz::Sample>(count, runs, decode));
    std::printf("decode_fresh %.6f\n", time_fresh<pcmz::Sample>(count, runs, decode));
    return 0;
}
