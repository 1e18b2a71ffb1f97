// SPDX-License-Identifier: MIT
// Writes the seed corpora of the harnesses, each set into the directory named
// beside it (fuzz/harnesses.txt says which harness takes which): WAV files in
// the layouts real writers produce and the broken ones a walk must survive,
// hex text in every spelling the reader accepts or refuses, and sample
// blocks that cover each segment of the codec.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/wav_builder.h"

namespace {

namespace fs = std::filesystem;

// Bytes that count up from `start` and wrap from FF to 00. A misplaced or shortened copy then
// shows by its values, not only by its length: 6 bytes from 0x70 are 70 to 75, and 256 from 0 hold
// each byte value once.
std::string bytes_counting(std::size_t count, unsigned start = 0)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<char>((start + i) & 0xFFU));
    }
    return out;
}

// Binary mode keeps the bytes exact, so a seed's bare \n or \r\n reaches the harness as spelled
// here. An existing file of the same name is replaced, while other files in the directory stay. A
// failure ends the program, so callers have no result to check.
void write_seed(const fs::path& dir, const std::string& name, const std::string& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that the write does not clear, so this one
    // test covers both.
    if (!out) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

void write_wav_seeds(const fs::path& dir)
{
    const std::string pcm16 = fmt_body(1, 1, 8000, 16);
    // The length is spelled out because the first byte is zero: built from the bare literal, the
    // string would be empty.
    const std::string data4 = std::string("\x00\x7F\x80\xFF", 4);
    write_seed(dir, "canonical.wav", wav_file("RIFF", {chunk("fmt ", pcm16), chunk("data", data4)}));
    write_seed(dir, "every_byte.wav",
               wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 8)), chunk("data", bytes_counting(256))}));
    write_seed(dir, "list_before_data.wav",
               wav_file("RIFF", {chunk("fmt ", pcm16),
                                 chunk("LIST", "INFO" + chunk("ISFT", std::string("Lavf60.16.100\0", 14))),
                                 chunk("data", data4)}));
    const std::string mulaw18 = fmt_body(7, 1, 8000, 8) + le_bytes(0, 2);
    write_seed(dir, "fmt18_fact.wav",
               wav_file("RIFF", {chunk("fmt ", mulaw18), chunk("fact", le_bytes(6, 4)),
                                 chunk("data", bytes_counting(6, 0x70))}));
    // 16 + 2 + 2 + 4 + 16 bytes make a body of 40, the least at which the harness expects an
    // extension, and the 22 is the least extension size it accepts. It reads the valid bits (24)
    // at offset 18 and the subformat at offset 24, the first two of the last sixteen bytes.
    const std::string extensible = fmt_body(0xFFFE, 2, 48000, 24) + le_bytes(22, 2) + le_bytes(24, 2) + le_bytes(3, 4) +
                                   std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    write_seed(dir, "fmt40_fact.wav",
               wav_file("RIFF", {chunk("fmt ", extensible), chunk("fact", le_bytes(2, 4)),
                                 chunk("data", bytes_counting(12, 0x10))}));
    std::string bext(602, '\0');
    // The text is exactly 16 characters, so the body stays 602 bytes long.
    bext.replace(0, 16, "pcmz corpus seed");
    write_seed(dir, "bext.wav", wav_file("RIFF", {chunk("bext", bext), chunk("fmt ", pcm16), chunk("data", data4)}));
    write_seed(dir, "junk_before_fmt.wav",
               wav_file("RIFF", {chunk("JUNK", std::string(28, '\0')), chunk("fmt ", pcm16), chunk("data", data4)}));
    // The harness takes the RIFF size from the first eight bytes and the data size from the next
    // eight. Zero and 6 are not both zero, so they do not count as placeholders, and the data
    // chunk's 0xFFFFFFFF resolves to 6.
    const std::string ds64 = le_bytes(0, 8) + le_bytes(6, 8) + le_bytes(3, 8) + le_bytes(0, 4);
    write_seed(dir, "rf64_ds64.wav",
               "RF64" + le_bytes(0xFFFFFFFFU, 4) + "WAVE" + chunk("ds64", ds64) + chunk("fmt ", pcm16) +
                   chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(6, 0x40)));
    write_seed(dir, "bw64_ds64.wav",
               "BW64" + le_bytes(0xFFFFFFFFU, 4) + "WAVE" + chunk("ds64", ds64) + chunk("fmt ", pcm16) +
                   chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(6, 0x40)));
    write_seed(dir, "odd_size_pad.wav",
               wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 8)), chunk("data", bytes_counting(5, 1)),
                                 chunk("LIST", "INFO")}));
    // With no ds64 chunk to give the real size, 0xFFFFFFFF means data to the end of the input,
    // here 8 bytes.
    write_seed(dir, "placeholder_sizes.wav",
               "RIFF" + le_bytes(0xFFFFFFFFU, 4) + "WAVE" + chunk("fmt ", pcm16) +
                   chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(8, 0x20)));
    // Unlike 0xFFFFFFFF, this size is taken as declared, and the copy is cut short by the end of
    // the input after 8 bytes.
    write_seed(dir, "placeholder_7ffff000.wav",
               wav_file("RIFF", {chunk("fmt ", pcm16), chunk_declaring("data", 0x7FFFF000U, bytes_counting(8, 0x30))}));
    write_seed(dir, "truncated_data.wav",
               wav_file("RIFF", {chunk("fmt ", pcm16), chunk_declaring("data", 10, bytes_counting(6))}));
    write_seed(dir, "empty_data.wav", wav_file("RIFF", {chunk("fmt ", pcm16), chunk("data", "")}));
    write_seed(dir, "not_a_wav.txt", "0000\n0064\n");
    write_seed(dir, "no_data_chunk.wav", wav_file("RIFF", {chunk("fmt ", pcm16), chunk("LIST", "INFO")}));
    // The declared 1000 bytes reach past the end of the input, which the in-memory walk reports as
    // no data chunk, not as a file that is not WAV.
    write_seed(dir, "chunk_past_end.wav",
               wav_file("RIFF", {chunk("fmt ", pcm16), chunk_declaring("LIST", 1000, "INFO")}));
    write_seed(dir, "header_only.wav", "RIFF" + le_bytes(4, 4) + "WAVE");
    // Both ds64 sizes are zero, so they are ignored and the data runs to the end, unlike in
    // rf64_ds64.wav.
    write_seed(dir, "rf64_ds64_placeholders.wav",
               "RF64" + le_bytes(0xFFFFFFFFU, 4) + "WAVE" + chunk("ds64", std::string(28, '\0')) +
                   chunk("fmt ", pcm16) + chunk_declaring("data", 0xFFFFFFFFU, bytes_counting(6, 0x50)));
    // The 16 bytes past the declared 4 start with a printable identifier, 64 to 67, but the size
    // read from 68 to 6B is far beyond what is left. They are no chain of chunks, so all 16 are
    // counted as left over.
    write_seed(dir, "audio_after_data.wav",
               wav_file("RIFF", {chunk("fmt ", pcm16), chunk_declaring("data", 4, bytes_counting(20, 0x60))}));
    // With no pad, the byte after `abc` is the L of LIST. It is printable, so the harness looks
    // for the next chunk right there instead of one byte on.
    write_seed(dir, "odd_data_without_pad.wav",
               wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 8)), chunk_declaring("data", 3, "abc"),
                                 chunk("LIST", "INFO")}));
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
    // The literal is split because \0 followed by 34 would be read as the single octal escape
    // \034. The length 6 keeps the text after the zero byte.
    write_seed(dir, "nul_byte.txt",
               std::string("12\0"
                           "34\n",
                           6));
    write_seed(dir, "whitespace_only.txt", " \n\t\r\n\v\f");
    write_seed(dir, "memory_file.txt", "// 0x00000000\n0000\nabcd\n/* a\n b */ @2 1234 // c\n@0003\n5\n");
    write_seed(dir, "memory_file_faults.txt", "@0 1\n@5 2\n/* never closed\n");
    write_seed(dir, "eight_bit_memory.txt", "// 0x00000000\n@0\nef\ne2\n0x1F\r\n7\n");
}

// The first byte says how many bytes before the reader's first refill the
// text after it starts.
void write_refill_seeds(const fs::path& dir)
{
    // The first byte is a separate literal because a hex escape takes in every hex digit after it:
    // \x02 joined to 1234 would be one escape.
    write_seed(dir, "values.txt", std::string("\x02") + "1234\n-12\n0x1F\r\n");
    write_seed(dir, "four_digits.txt", std::string("\x04") + "abcd\n");
    write_seed(dir, "crlf.txt", std::string("\x05") + "0000\r\n0064\r\n");
    write_seed(dir, "bad_text.txt", std::string("\x03") + "0x1\nq");
    write_seed(dir, "sign_at_edge.txt", std::string("\x01") + "-7FFF\n");
    write_seed(dir, "memory_file.txt", std::string("\x03") + "1 /* x */ @1 2 // y\n@2 3");
    write_seed(dir, "eight_bit_memory.txt", std::string("\x02") + "ef\ne2\n8e\n");
}

void write_block_seeds(const fs::path& dir)
{
    write_seed(dir, "every_code.bin", bytes_counting(256));
    // Each pair straddles an edge of the codec's segments (its own table, not
    // G.711's 14-bit one), then the clip edges and the ends of the range.
    std::string boundaries;
    // The negative edges are not the positive ones with the sign flipped: 123 and 124 pair with
    // -120 and -121, and 32635 and 32636 with -32632 and -32633. Both sides have to be listed.
    for (const int sample :
         {0,     -1,    1,     123,   124,   379,   380,    891,    892,    1915,   1916,  3963, 3964,
          8059,  8060,  16251, 16252, 32635, 32636, 32767,  -120,   -121,   -376,   -377,  -888, -889,
          -1912, -1913, -3960, -3961, -8056, -8057, -16248, -16249, -32632, -32633, -32768}) {
        // The mask keeps the low 16 bits of the two's complement value: -120 becomes 0xFF88,
        // stored as 88 FF.
        boundaries += le_bytes(static_cast<std::uint32_t>(sample) & 0xFFFFU, 2);
    }
    write_seed(dir, "segment_boundaries.bin", boundaries);
    // Two whole samples and the low byte of a third, which the next seed completes as 0xFC18, or
    // -1000.
    write_seed(dir, "odd_length.bin", std::string("\x00\x00\x64\x00\x18", 5));
    write_seed(dir, "three_samples.bin", std::string("\x00\x00\x64\x00\x18\xFC", 6));
}

struct SeedSet {
    std::string_view name; // as fuzz/harnesses.txt names it
    void (*write)(const fs::path& dir);
};

// The names are repeated by hand in main's error message, so a new set needs a change there too.
constexpr SeedSet seed_sets[] = {
    {"wav", write_wav_seeds},
    {"text", write_text_seeds},
    {"refill", write_refill_seeds},
    {"blocks", write_block_seeds},
};

// Returns false for an argument without an equals sign or with an unknown set name, before
// anything is written. The text and refill sets share file names such as crlf.txt, so given one
// directory the later set overwrites the earlier one's files.
bool write_seed_set(const std::string& argument)
{
    // The last equals sign splits the argument, so the directory may contain others:
    // a=b/seeds=text writes the text set into a=b/seeds.
    const std::size_t equals = argument.rfind('=');
    if (equals == std::string::npos) {
        return false;
    }
    const std::string_view name = std::string_view(argument).substr(equals + 1);
    const auto* const set =
        std::ranges::find_if(seed_sets, [name](const SeedSet& candidate) { return candidate.name == name; });
    if (set == std::ranges::end(seed_sets)) {
        return false;
    }
    set->write(fs::path(argument.substr(0, equals)));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_corpus DIR=SEEDS...\n");
        return 1;
    }
    // Arguments are handled in order, and the first bad one stops the run. Sets already written
    // for earlier arguments stay on disk.
    for (int i = 1; i < argc; ++i) {
        if (!write_seed_set(argv[i])) {
            std::fprintf(stderr, "make_corpus: %s is not DIR=SEEDS with SEEDS one of wav, text, refill, blocks\n",
                         argv[i]);
            return 1;
        }
    }
    return 0;
}
