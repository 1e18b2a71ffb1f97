// Writes the seed corpora of the harnesses into DIR/<harness>/: WAV files in
// the layouts real writers produce and the broken ones a walk must survive,
// hex text in every spelling the reader accepts or refuses, and sample
// blocks that cover each segment of the codec.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string le16(std::uint32_t value)
{
    return {static_cast<char>(value & 0xFFU), static_cast<char>((value >> 8U) & 0xFFU)};
}

std::string le32(std::uint32_t value)
{
    return le16(value & 0xFFFFU) + le16(value >> 16U);
}

std::string le64(std::uint64_t value)
{
    return le32(static_cast<std::uint32_t>(value & 0xFFFFFFFFU)) + le32(static_cast<std::uint32_t>(value >> 32U));
}

std::string chunk(const std::string& id, const std::string& body)
{
    std::string out = id + le32(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() % 2 != 0) {
        out.push_back('\0');
    }
    return out;
}

std::string chunk_declaring(const std::string& id, std::uint32_t size, const std::string& body)
{
    return id + le32(size) + body;
}

std::string riff(const std::string& chunks, const std::string& form = "RIFF")
{
    return form + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string fmt16(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits)
{
    const std::uint32_t align = channels * ((bits + 7) / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

std::string bytes_counting(std::size_t count, unsigned start = 0)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<char>((start + i) & 0xFFU));
    }
    return out;
}

void write_seed(const fs::path& dir, const std::string& name, const std::string& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

void write_wav_seeds(const fs::path& dir)
{
    const std::string pcm16 = fmt16(1, 1, 8000, 16);
    const std::string data4 = std::string("\x00\x7F\x80\xFF", 4);
    write_seed(dir, "canonical.wav", riff(chunk("fmt ", pcm16) + chunk("data", data4)));
    write_seed(dir, "every_byte.wav", riff(chunk("fmt ", fmt16(1, 1, 8000, 8)) + chunk("data", bytes_counting(256))));
    write_seed(dir, "list_before_data.wav",
               riff(chunk("fmt ", pcm16) + chunk("LIST", "INFO" + chunk("ISFT", std::string("Lavf60.16.100\0", 14))) +
                    chunk("data", data4)));
    const std::string mulaw18 = fmt16(7, 1, 8000, 8) + le16(0);
    write_seed(dir, "fmt18_fact.wav",
               riff(chunk("fmt ", mulaw18) + chunk("fact", le32(6)) + chunk("data", bytes_counting(6, 0x70))));
    const std::string extensible = fmt16(0xFFFE, 2, 48000, 24) + le16(22) + le16(24) + le32(3) +
                                   std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    write_seed(dir, "fmt40_fact.wav",
               riff(chunk("fmt ", extensible) + chunk("fact", le32(2)) + chunk("data", bytes_counting(12, 0x10))));
    std::string bext(602, '\0');
    bext.replace(0, 16, "pcmz corpus seed");
    write_seed(dir, "bext.wav", riff(chunk("bext", bext) + chunk("fmt ", pcm16) + chunk("data", data4)));
    write_seed(dir, "junk_before_fmt.wav",
               riff(chunk("JUNK", std::string(28, '\0')) + chunk("fmt ", pcm16) + chunk("data", data4)));
    const std::string ds64 = le64(0) + le64(6) + le64(3) + le32(0);
    write_seed(dir, "rf64_ds64.wav",
               "RF64" + le32(0xFFFFFFFFU) + "WAVE" + chunk("ds64", ds64) + chunk("fmt ", pcm16) +
                   chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(6, 0x40)));
    write_seed(dir, "bw64_ds64.wav",
               "BW64" + le32(0xFFFFFFFFU) + "WAVE" + chunk("ds64", ds64) + chunk("fmt ", pcm16) +
                   chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(6, 0x40)));
    write_seed(dir, "odd_size_pad.wav",
               riff(chunk("fmt ", fmt16(1, 1, 8000, 8)) + chunk("data", bytes_counting(5, 1)) + chunk("LIST", "INFO")));
    write_seed(dir, "placeholder_sizes.wav",
               "RIFF" + le32(0xFFFFFFFFU) + "WAVE" + chunk("fmt ", pcm16) +
                   chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(8, 0x20)));
    write_seed(dir, "placeholder_7ffff000.wav",
               riff(chunk("fmt ", pcm16) + chunk_declaring("data", 0x7FFFF000U, bytes_counting(8, 0x30))));
    write_seed(dir, "truncated_data.wav", riff(chunk("fmt ", pcm16) + chunk_declaring("data", 10, bytes_counting(6))));
    write_seed(dir, "empty_data.wav", riff(chunk("fmt ", pcm16) + chunk("data", "")));
    write_seed(dir, "not_a_wav.txt", "0000\n0064\n");
    write_seed(dir, "no_data_chunk.wav", riff(chunk("fmt ", pcm16) + chunk("LIST", "INFO")));
    write_seed(dir, "chunk_past_end.wav", riff(chunk("fmt ", pcm16) + chunk_declaring("LIST", 1000, "INFO")));
    write_seed(dir, "header_only.wav", "RIFF" + le32(4) + "WAVE");
}

void write_text_seeds(const fs::path& dir)
{
    write_seed(dir, "samples.txt", "0000\n0064\nFC18\n7FFF\n8000\nFFFF\n");
    write_seed(dir, "code_pairs.txt", "E2EF\n1F8E\nFFFF\n0000\n");
    write_seed(dir, "crlf.txt", "0000\r\n0064\r\n\r\nfc18\r\n");
    write_seed(dir, "signs_and_prefixes.txt", "-1\n+7\n-0x1F\n0xFF\n0X12ab\n-7FFF\n+0x\n0x\n");
    write_seed(dir, "layout.txt", "\n\n  1 2\t3\v4\f5\n12345\nabcd ABCD\n");
    write_seed(dir, "odd_count.txt", "0\n64\n-3E8\n");
    write_seed(dir, "bad_character.txt", "0000\n0064\n0001\nzz\n0002\n");
    write_seed(dir, "bad_sign.txt", "1\n\n\n+\n2\n- 5\n");
    write_seed(dir, "bad_prefix.txt", "00x5\n0xg\n");
    write_seed(dir, "nul_byte.txt",
               std::string("12\0"
                           "34\n",
                           6));
    write_seed(dir, "whitespace_only.txt", " \n\t\r\n\v\f");
}

// The first byte says how many bytes before the reader's first refill the
// text after it starts.
void write_refill_seeds(const fs::path& dir)
{
    write_seed(dir, "values.txt", std::string("\x02") + "1234\n-12\n0x1F\r\n");
    write_seed(dir, "four_digits.txt", std::string("\x04") + "abcd\n");
    write_seed(dir, "crlf.txt", std::string("\x05") + "0000\r\n0064\r\n");
    write_seed(dir, "bad_text.txt", std::string("\x03") + "0x1\nq");
    write_seed(dir, "sign_at_edge.txt", std::string("\x01") + "-7FFF\n");
}

void write_block_seeds(const fs::path& dir)
{
    write_seed(dir, "every_code.bin", bytes_counting(256));
    // Each pair straddles an edge of the codec's segments (its own table, not
    // G.711's 14-bit one), then the clip edges and the ends of the range.
    std::string boundaries;
    for (const int sample :
         {0,     -1,    1,     123,   124,   379,   380,    891,    892,    1915,   1916,  3963, 3964,
          8059,  8060,  16251, 16252, 32635, 32636, 32767,  -120,   -121,   -376,   -377,  -888, -889,
          -1912, -1913, -3960, -3961, -8056, -8057, -16248, -16249, -32632, -32633, -32768}) {
        boundaries += le16(static_cast<std::uint32_t>(sample) & 0xFFFFU);
    }
    write_seed(dir, "segment_boundaries.bin", boundaries);
    write_seed(dir, "odd_length.bin", std::string("\x00\x00\x64\x00\x18", 5));
    write_seed(dir, "three_samples.bin", std::string("\x00\x00\x64\x00\x18\xFC", 6));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 1;
    }
    const fs::path root = argv[1];
    write_wav_seeds(root / "fuzz_wav_walk");
    write_text_seeds(root / "fuzz_text_passes");
    write_refill_seeds(root / "fuzz_text_refill");
    write_block_seeds(root / "fuzz_block_codec");
    return 0;
}
