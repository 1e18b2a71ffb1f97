// SPDX-License-Identifier: MIT
// Writes a speech-like test signal: noise under a syllable-rate envelope
// that sweeps 60 dB, so that every segment of the code is used. The output
// is raw 16-bit little-endian samples, the same as four-digit hex text lines,
// or a canonical mono 8 kHz WAV file.
//
//   make_signal [--wav | --text] SAMPLE_COUNT OUTPUT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double sample_rate = 8000.0;
constexpr double pi = 3.14159265358979323846;

struct Noise {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
};

// Uniform in [-1, 1).
double next_noise(Noise& noise)
{
    noise.state ^= noise.state << 13U;
    noise.state ^= noise.state >> 7U;
    noise.state ^= noise.state << 17U;
    return static_cast<double>(noise.state >> 11U) / 4503599627370496.0 - 1.0;
}

// 0 dB down to -60 dB: a 4 Hz syllable rhythm under a slower phrase swell.
double envelope_at(std::uint64_t index)
{
    const double t = static_cast<double>(index) / sample_rate;
    const double syllable = 0.5 + 0.5 * std::sin(2.0 * pi * 4.0 * t);
    const double phrase = 0.5 + 0.5 * std::sin(2.0 * pi * 0.37 * t + 1.0);
    const double attenuation_db = -60.0 * (1.0 - syllable * phrase);
    return std::pow(10.0, attenuation_db / 20.0);
}

void put_le(unsigned char* out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFFU);
    }
}

void put_id(unsigned char* out, const char* id)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<unsigned char>(id[i]);
    }
}

bool write_wav_header(std::FILE* out, std::uint64_t samples)
{
    const auto data_size = static_cast<std::uint32_t>(samples * 2);
    unsigned char header[44];
    put_id(header, "RIFF");
    put_le(header + 4, data_size + 36, 4);
    put_id(header + 8, "WAVE");
    put_id(header + 12, "fmt ");
    put_le(header + 16, 16, 4);
    put_le(header + 20, 1, 2);     // PCM
    put_le(header + 22, 1, 2);     // mono
    put_le(header + 24, 8000, 4);  // samples per second
    put_le(header + 28, 16000, 4); // bytes per second
    put_le(header + 32, 2, 2);     // bytes per frame
    put_le(header + 34, 16, 2);    // bits per sample
    put_id(header + 36, "data");
    put_le(header + 40, data_size, 4);
    return std::fwrite(header, 1, sizeof header, out) == sizeof header;
}

} // namespace

int main(int argc, char** argv)
{
    const bool wav = argc == 4 && std::strcmp(argv[1], "--wav") == 0;
    const bool text = argc == 4 && std::strcmp(argv[1], "--text") == 0;
    if (argc != (wav || text ? 4 : 3)) {
        std::puts("usage: make_signal [--wav | --text] SAMPLE_COUNT OUTPUT");
        return 1;
    }
    const std::uint64_t count = std::strtoull(argv[argc - 2], nullptr, 10);
    if (wav && count > 0x7FFFFFE0ULL) {
        std::puts("make_signal: too many samples for a WAV file");
        return 1;
    }
    std::FILE* out = std::fopen(argv[argc - 1], "wb");
    if (out == nullptr || (wav && !write_wav_header(out, count))) {
        std::printf("make_signal: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    Noise noise;
    unsigned char block[64 * 1000];
    std::size_t used = 0;
    double envelope = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The envelope moves at syllable rate: a new value every 4 ms is plenty.
        if (i % 32 == 0) {
            envelope = envelope_at(i);
        }
        const double value = 32767.0 * envelope * next_noise(noise);
        const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value)));
        if (text) {
            static constexpr char digits[] = "0123456789ABCDEF";
            for (unsigned shift = 16; shift > 0; shift -= 4) {
                block[used++] = static_cast<unsigned char>(digits[(word >> (shift - 4)) & 0x0FU]);
            }
            block[used++] = '\n';
        } else {
            put_le(block + used, word, 2);
            used += 2;
        }
        if (used == sizeof block || i + 1 == count) {
            if (std::fwrite(block, 1, used, out) != used) {
                std::printf("make_signal: cannot write %s\n", argv[argc - 1]);
                return 1;
            }
            used = 0;
        }
    }
    if (std::fclose(out) != 0) {
        std::printf("make_signal: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
