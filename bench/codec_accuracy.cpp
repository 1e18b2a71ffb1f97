// SPDX-License-Identifier: MIT
// How closely the codec's round trip (encode, then decode) reproduces a
// signal, beside G.711 mu-law's, at several levels. G.711 is computed here
// from its defining formula (sign and 14-bit magnitude, bias 33, eight
// segments; the expansion adds half a step and takes the bias off), not from
// the codec, so the two columns are independent.
//
//   codec_accuracy RAW_FILE [LEVEL_DB...]
//   codec_accuracy --codes
//
// RAW_FILE holds 16-bit little-endian mono samples, speech for the figures in
// the README. The signal is scaled so that its RMS level is each of the
// listed levels below full scale (-10, -20, -26, -30, -40 and -50 dBFS
// unless LEVEL_DB values are given; its own level is not used), rounded to
// 16 bits, and every SNR is over the whole scaled signal. It also prints
// what digital silence comes back as and how many codes survive a decode
// and a second encode.
//
// --codes prints, for each code the encoder makes, the samples that encode
// to it (lowest and highest), what the code decodes to, and what G.711
// decodes the same samples to: the two expansions side by side, a line a
// code, for bench/codec_pictures.py to draw.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pcmz/codec.h"

namespace {

std::uint8_t g711_encode(std::int16_t sample)
{
    const bool negative = sample < 0;
    // G.711 takes sign and magnitude; a negative 16-bit value's magnitude
    // at 14 bits is its one's complement shifted down.
    int magnitude = negative ? (~static_cast<int>(sample)) >> 2 : sample >> 2;
    magnitude += 33;
    if (magnitude > 0x1FFF) {
        magnitude = 0x1FFF;
    }
    int segment = 0;
    while ((magnitude >> (segment + 6)) != 0) {
        ++segment;
    }
    const int step = (magnitude >> (segment + 1)) & 0x0F;
    const int octet = (negative ? 0x80 : 0x00) | (segment << 4) | step;
    return static_cast<std::uint8_t>(~octet & 0xFF);
}

std::int16_t g711_decode(std::uint8_t octet)
{
    const int bits = ~octet & 0xFF;
    const int segment = (bits >> 4) & 0x07;
    const int step = bits & 0x0F;
    const int magnitude = (((2 * step + 33) << segment) - 33) * 4;
    return static_cast<std::int16_t>((bits & 0x80) != 0 ? -magnitude : magnitude);
}

bool read_samples(const char* path, std::vector<double>& samples)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char bytes[2];
    while (std::fread(bytes, 1, 2, file) == 2) {
        const auto word = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8U));
        samples.push_back(static_cast<double>(static_cast<std::int16_t>(word)));
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed && !samples.empty();
}

double rms_of(const std::vector<double>& samples)
{
    double sum = 0.0;
    for (const double s : samples) {
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

std::vector<std::int16_t> scaled_to(const std::vector<double>& samples, double level_db)
{
    const double gain = 32768.0 * std::pow(10.0, level_db / 20.0) / rms_of(samples);
    std::vector<std::int16_t> scaled;
    scaled.reserve(samples.size());
    for (const double s : samples) {
        const double value = std::round(s * gain);
        scaled.push_back(static_cast<std::int16_t>(value > 32767.0 ? 32767.0 : (value < -32768.0 ? -32768.0 : value)));
    }
    return scaled;
}

double snr_db(const std::vector<std::int16_t>& original, const std::vector<std::int16_t>& decoded)
{
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const double s = original[i];
        const double e = s - static_cast<double>(decoded[i]);
        signal += s * s;
        noise += e * e;
    }
    return 10.0 * std::log10(signal / noise);
}

std::vector<std::int16_t> pcmz_round_trip(const std::vector<std::int16_t>& samples)
{
    std::vector<pcmz::Code> codes(samples.size());
    std::vector<std::int16_t> decoded(samples.size());
    pcmz::encode_samples(samples.data(), codes.data(), samples.size());
    pcmz::decode_codes(codes.data(), decoded.data(), codes.size());
    return decoded;
}

std::vector<std::int16_t> g711_round_trip(const std::vector<std::int16_t>& samples)
{
    std::vector<std::int16_t> decoded;
    decoded.reserve(samples.size());
    for (const std::int16_t s : samples) {
        decoded.push_back(g711_decode(g711_encode(s)));
    }
    return decoded;
}

void print_codes_that_survive()
{
    int survivors = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const auto c = static_cast<pcmz::Code>(code);
        if (pcmz::encode_sample(pcmz::decode_code(c)) == c) {
            ++survivors;
        }
    }
    std::printf("codes c with encode(decode(c)) == c: %d of 256\n", survivors);
}

} // namespace

// The samples run in order through each code's interval, and the same
// samples through one G.711 octet's, so each interval is one run.
void print_code_table()
{
    std::printf("%-6s %8s %8s %8s %8s\n", "code", "lowest", "highest", "pcmz", "G.711");
    int first = INT16_MIN;
    for (int sample = INT16_MIN; sample <= INT16_MAX; ++sample) {
        const auto code = pcmz::encode_sample(static_cast<std::int16_t>(sample));
        const bool last = sample == INT16_MAX || pcmz::encode_sample(static_cast<std::int16_t>(sample + 1)) != code;
        if (last) {
            std::printf("0x%02X %8d %8d %8d %8d\n", static_cast<unsigned>(code), first, sample,
                        static_cast<int>(pcmz::decode_code(code)),
                        static_cast<int>(g711_decode(g711_encode(static_cast<std::int16_t>(sample)))));
            first = sample + 1;
        }
    }
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--codes") == 0) {
        print_code_table();
        return 0;
    }
    std::vector<double> samples;
    if (argc < 2 || !read_samples(argv[1], samples)) {
        std::fprintf(stderr, "usage: codec_accuracy RAW_FILE [LEVEL_DB...] (16-bit little-endian samples, not "
                             "empty), or codec_accuracy --codes\n");
        return 1;
    }
    std::vector<double> levels_db = {-10.0, -20.0, -26.0, -30.0, -40.0, -50.0};
    if (argc > 2) {
        levels_db.clear();
        for (int i = 2; i < argc; ++i) {
            levels_db.push_back(std::strtod(argv[i], nullptr));
        }
    }
    std::printf("%zu samples\n\n%-10s %10s %10s %8s\n", samples.size(), "RMS level", "G.711 dB", "pcmz dB", "gap dB");
    for (const double level : levels_db) {
        const std::vector<std::int16_t> scaled = scaled_to(samples, level);
        const double g711 = snr_db(scaled, g711_round_trip(scaled));
        const double pcmz = snr_db(scaled, pcmz_round_trip(scaled));
        std::printf("%6.4g dBFS %10.1f %10.1f %8.1f\n", level, g711, pcmz, g711 - pcmz);
    }
    std::printf("\ndigital silence: 0 comes back as %d (G.711: %d)\n",
                static_cast<int>(pcmz::decode_code(pcmz::encode_sample(0))),
                static_cast<int>(g711_decode(g711_encode(0))));
    print_codes_that_survive();
    return 0;
}
