// SPDX-License-Identifier: MIT
// Writes a 16-bit mono 8 kHz WAV file of the consumer's vector samples.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vectors.h"

namespace {

// Lowest byte first, as RIFF needs, whatever the byte order of the machine.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte) {
        out.push_back(static_cast<unsigned char>(value >> (8 * byte)));
    }
}

void put_u16(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFFU));
    out.push_back(static_cast<unsigned char>(value >> 8U));
}

// Copies exactly four characters and no terminator, so a tag must have at least four; "fmt " needs
// its trailing space.
void put_tag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    const auto data_bytes = static_cast<std::uint32_t>(2 * vector_count);
    std::vector<unsigned char> wav;
    put_tag(wav, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. With 512 data bytes it is 548, in a file of 556.
    put_u32(wav, 36 + data_bytes);
    put_tag(wav, "WAVE");
    put_tag(wav, "fmt ");
    put_u32(wav, 16);
    put_u16(wav, 1);     // PCM
    put_u16(wav, 1);     // mono
    put_u32(wav, 8000);  // samples per second
    put_u32(wav, 16000); // bytes per second
    put_u16(wav, 2);     // bytes per frame
    put_u16(wav, 16);    // bits per sample
    put_tag(wav, "data");
    put_u32(wav, data_bytes);
    for (int i = 0; i < vector_count; ++i) {
        put_u16(wav, static_cast<std::uint16_t>(vector_sample(i)));
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        return 1;
    }
    const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
    // The file is closed even after a short write, and a failed close counts as an error because
    // buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written ? 0 : 1;
}
