// SPDX-License-Identifier: MIT
#include "riffpeel/wav_reasons.h"

#include <cstdio>

#include "io/file_kind.h"
#include "reasons/command_words.h"

namespace riffpeel {

namespace {

// Words the command's reasons and warnings from what the walk and the copy recorded, and keeps no
// state between calls. Each public function that builds a line first checks that its case applies
// and gives an empty string if not. A refusal is explained from the source's first bytes or from
// where the chunk walk stopped. A format warning names the encoding, picks a converter able to
// read it and ends with a shell command to run; the warnings about extra bytes work from the
// copy's counts. Tags are named and converters chosen from the same table, so the two stay in
// step.
enum FormatTag : std::uint16_t {
    pcm_tag = 1,
    ms_adpcm_tag = 2,
    float_tag = 3,
    alaw_tag = 6,
    mulaw_tag = 7,
    ima_adpcm_tag = 0x11,
    yamaha_adpcm_tag = 0x20,
    gsm_tag = 0x31,
    g723_1_tag = 0x42,
    g726_tag = 0x45,
    mpeg_tag = 0x50,
    mp3_tag = 0x55,
    aac_tag = 0xFF,
    wma1_tag = 0x160,
    wma2_tag = 0x161,
    g722_tag = 0x28F,
    ac3_tag = 0x2000,
    dts_tag = 0x2001,
};

// The tags whose names riffpeel knows, with what they are called.
struct TagName {
    std::uint16_t tag;
    const char* name;
};
// Serves two purposes: encoding_name takes its names from here, and ffmpeg_reads takes a listed
// tag as one ffmpeg can read. A row added for its name alone would therefore also make riffpeel
// suggest ffmpeg for it.
constexpr TagName coded_formats[] = {
    {ms_adpcm_tag, "Microsoft ADPCM"},
    {ima_adpcm_tag, "IMA ADPCM"},
    {yamaha_adpcm_tag, "Yamaha ADPCM"},
    {gsm_tag, "GSM 6.10"},
    {g723_1_tag, "G.723.1"},
    {g726_tag, "G.726 ADPCM"},
    {mpeg_tag, "MPEG audio layer I or II"},
    {mp3_tag, "MP3"},
    {aac_tag, "AAC"},
    {wma1_tag, "WMA version 1"},
    {wma2_tag, "WMA version 2"},
    {g722_tag, "G.722 ADPCM"},
    {ac3_tag, "AC-3"},
    {dts_tag, "DTS"},
};

// Gives nullptr for a tag outside the table. That includes PCM, float and the two laws, which
// encoding_name handles before it asks here.
const char* coded_format_name(std::uint16_t tag)
{
    for (const TagName& known : coded_formats) {
        if (known.tag == tag) {
            return known.name;
        }
    }
    return nullptr;
}

// Four bytes of an identifier as text, with anything unprintable as '?'.
std::string identifier(const unsigned char* bytes)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Printable means 0x20 to 0x7E, so a space is kept. The result has four characters
        // whatever the bytes are, which first_bytes and chunk_name rely on.
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    }
    return text;
}

std::string first_bytes(const WavLocation& location)
{
    // A source shorter than four bytes fills only part of head, and the zeros after that are not
    // its content.
    const std::size_t count = location.head_count < 4 ? location.head_count : 4;
    std::string text = reasons::hex_bytes(location.head, count);
    bool printable = true;
    for (std::size_t i = 0; i < count; ++i) {
        printable = printable && location.head[i] >= 0x20 && location.head[i] < 0x7F;
    }
    if (printable) {
        text += " (\"" + identifier(location.head).substr(0, location.head_count) + "\")";
    }
    return text;
}

std::string what_the_head_shows(const WavLocation& location)
{
    const io::FileKind kind = io::file_kind_of(location.head, location.head_count);
    // The form type follows the four-byte identifier and the four-byte size.
    const unsigned char* form = location.head + 8;
    switch (kind) {
    case io::FileKind::empty:
        return "the file is empty";
    // The header itself is right here, so the only way left to the not_wav status is a source that
    // ended inside a later header.
    case io::FileKind::wav:
        return "the file ends inside a chunk header";
    case io::FileKind::riff_form: {
        const std::string container = identifier(location.head);
        // The article follows how the name is said: "an RF64", but "a RIFF" and "a BW64".
        return std::string(container == "RF64" ? "it is an " : "it is a ") + container + " file of form '" +
               identifier(form) + "', not 'WAVE'";
    }
    case io::FileKind::rifx:
        if (identifier(form) == "WAVE") {
            return "it is a big-endian WAV file (RIFX), which riffpeel does not read; sox can make a little-endian WAV "
                   "file of it";
        }
        return "it is a big-endian RIFF file (RIFX) of form '" + identifier(form) + "'";
    case io::FileKind::mpeg_frame: {
        // Only a guess: raw samples begin so too.
        static constexpr const char* files[] = {"", "an MP1 file", "an MP2 file", "an MP3 file"};
        // The layer number indexes files directly, which is why that array has an unused empty
        // entry at 0.
        const unsigned layer = io::mpeg_audio_layer(location.head);
        return "it begins with " + first_bytes(location) + ", " + io::file_kind_name(kind) + " of layer " +
               std::string(layer == 1   ? "I"
                           : layer == 2 ? "II"
                                        : "III") +
               ", as " + files[layer] + " without a tag does, though raw samples may begin so too; if it is " +
               files[layer] + ", sox or ffmpeg can make a WAV file of it";
    }
    case io::FileKind::unknown:
        // Checked before the bytes are quoted, since a source shorter than the header is better
        // explained by its length.
        if (location.head_count < wav_head_bytes) {
            return "it holds only " + std::to_string(location.head_count) + " bytes, fewer than a WAV header's " +
                   std::to_string(wav_head_bytes);
        }
        return "it begins with " + first_bytes(location) + ", not with RIFF, RF64 or BW64 and WAVE";
    default:
        return std::string("it is ") + io::file_kind_name(kind) + "; sox or ffmpeg can make a WAV file of it";
    }
}

// "24-bit PCM", "mu-law" and the like, for a tag or a sub-format.
std::string encoding_name(std::uint16_t tag, std::uint16_t bits, std::uint16_t valid_bits)
{
    const std::string width = std::to_string(bits) + "-bit";
    switch (tag) {
    case pcm_tag:
        // A valid_bits of 0 means that none was stated, and format_name passes 0 for every tag but
        // the extensible one. With 24 valid bits in 32 this gives "24-bit PCM in 32-bit words".
        if (valid_bits != 0 && valid_bits != bits) {
            return std::to_string(valid_bits) + "-bit PCM in " + width + " words";
        }
        // WAV stores 8-bit PCM unsigned and wider PCM signed, so only the 8-bit name says so.
        return bits == 8 ? "8-bit unsigned PCM" : width + " PCM";
    case float_tag:
        return width + " float";
    case alaw_tag:
        return "A-law";
    case mulaw_tag:
        return "mu-law";
    default:
        break;
    }
    if (const char* coded = coded_format_name(tag)) {
        return coded;
    }
    char name[32];
    // A 16-bit tag takes at most four hex digits, so the text is 13 characters and its terminator,
    // well within the buffer.
    std::snprintf(name, sizeof name, "format 0x%04X", static_cast<unsigned>(tag));
    return name;
}

} // namespace

// Decides whether format_warning stays silent, so a format is accepted only when its samples fill
// all 16 bits.
bool is_16_bit_pcm(const WavFormat& format)
{
    if (format.tag == pcm_tag) {
        return format.bits == 16;
    }
    // Zero valid bits pass as not stated, but 12 valid bits in a 16-bit word do not, and bring the
    // warning.
    return format.tag == extensible_tag && format.has_extension && format.subformat == pcm_tag && format.bits == 16 &&
           (format.valid_bits == 16 || format.valid_bits == 0);
}

std::string format_name(const WavFormat& format)
{
    if (format.tag != extensible_tag) {
        return encoding_name(format.tag, format.bits, 0);
    }
    if (!format.has_extension) {
        return std::to_string(format.bits) + "-bit WAVE_FORMAT_EXTENSIBLE of no stated sub-format";
    }
    // The outer tag says only "extensible", so the sub-format is named in its place and the
    // wrapper noted after it.
    return encoding_name(format.subformat, format.bits, format.valid_bits) + " (WAVE_FORMAT_EXTENSIBLE)";
}

namespace {

// The tools riffpeel suggests for making 16-bit PCM.
enum class Converter { none, sox, ffmpeg };

// What sox reads in a WAV file: PCM of whole bytes, float, the two laws and
// its three codecs, and of the extensible forms only the unpadded ones.
bool sox_reads(std::uint16_t tag, std::uint16_t bits)
{
    switch (tag) {
    case pcm_tag:
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case float_tag:
        return bits == 32 || bits == 64;
    case alaw_tag:
    case mulaw_tag:
    case ms_adpcm_tag:
    case ima_adpcm_tag:
    case gsm_tag:
        // The width is not looked at for these: the tag alone settles it.
        return true;
    default:
        return false;
    }
}

// What ffmpeg reads: all of that, PCM of any width, padded samples, and the
// coded formats named above.
bool ffmpeg_reads(std::uint16_t tag, std::uint16_t bits)
{
    if (tag == pcm_tag) {
        // Widths that are not whole bytes pass here but not in sox_reads, so 20-bit PCM is left to
        // ffmpeg.
        return (bits > 0 && bits <= 32) || bits == 64;
    }
    // sox_reads is still needed beside the table, which has no rows for float, A-law and mu-law.
    return sox_reads(tag, bits) || coded_format_name(tag) != nullptr;
}

// Prefers sox and falls back to ffmpeg, which also covers the files sox is ruled out for by their
// container or fmt chunk rather than by their encoding.
Converter converter_for(const WavLocation& location)
{
    const WavFormat& format = location.format;
    std::uint16_t tag = format.tag;
    bool padded = false;
    if (tag == extensible_tag) {
        if (!format.has_extension) {
            // Without the extension the real encoding is unknown, so no tool can be suggested.
            return Converter::none;
        }
        tag = format.subformat;
        // For 24 valid bits in 32-bit words this is true: sox is passed over although it reads
        // 32-bit PCM, and ffmpeg_reads(1, 32) then selects ffmpeg.
        padded = format.valid_bits != format.bits;
    }
    // sox reads RIFF and RF64, not BW64, and finds no data chunk after a
    // fmt chunk of odd size, whose pad byte it does not skip.
    const bool bw64 = identifier(location.head) == "BW64";
    const bool odd_fmt = (format.chunk_size & 1U) != 0;
    if (!bw64 && !padded && !odd_fmt && sox_reads(tag, format.bits)) {
        return Converter::sox;
    }
    return ffmpeg_reads(tag, format.bits) ? Converter::ffmpeg : Converter::none;
}

// A path as a word of a suggested command, where one that begins with '-'
// would be taken for an option.
std::string command_path(const std::string& path)
{
    // A path that begins with '-' is relative, so "./" leaves it naming the same file: "-in.wav"
    // becomes "./-in.wav".
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

// The command that makes 16-bit PCM of the source: from the file into a WAV
// file beside it, or for a stream, as a step of the pipeline before riffpeel
// (what wrote the stream stands as "...").
std::string conversion_command(const RunNames& names, Converter converter)
{
    if (names.source_is_stream) {
        // A pipe has no file name to tell the type by, so sox is given "-t wav" on both sides. Its
        // -D turns dithering off.
        const std::string step = converter == Converter::sox ? "sox -D -t wav - -b 16 -e signed-integer -t wav -"
                                                             : "ffmpeg -i - -c:a pcm_s16le -f wav -";
        // The destination needs no "./" here, since riffpeel takes its two arguments as paths and
        // has no options.
        return "... | " + step + " | riffpeel - " + reasons::shell_word(names.destination);
    }
    const std::string source = command_path(names.source);
    // Built from the path that command_path has already treated, so a leading '-' is dealt with in
    // the output's name too.
    const std::string converted = reasons::shell_word(reasons::with_extension(source, "-16bit.wav"));
    if (converter == Converter::sox) {
        return "sox -D " + reasons::shell_word(source) + " -b 16 -e signed-integer " + converted;
    }
    return "ffmpeg -i " + reasons::shell_word(source) + " -c:a pcm_s16le " + converted;
}

// An identifier as it reads in a reason: four letters or digits as they
// are, anything else quoted, so that a space shows.
std::string chunk_name(const unsigned char* id)
{
    std::string text = identifier(id);
    for (const char c : text) {
        // Compares ASCII ranges, so the locale has no say. "LIST" stays bare, while "fmt " is
        // quoted for its space, and so is an identifier with a '?' put in by identifier.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain) {
            return "'" + text + "'";
        }
    }
    return text;
}

} // namespace

std::string not_wav_reason(const WavLocation& location)
{
    if (location.status != WavStatus::not_wav) {
        return {};
    }
    return what_the_head_shows(location);
}

std::string no_data_reason(const WavLocation& location)
{
    if (location.status != WavStatus::no_data_chunk) {
        return {};
    }
    const WalkEnd& at = location.walk_end;
    const std::string end = std::to_string(at.source_bytes);
    std::string what;
    // Tested first, because the identifier, offset and size mean nothing until a chunk header has
    // been read.
    if (!at.has_chunk) {
        what = "the file ends at byte " + end + ", after the WAVE header, with no chunks";
    } else if (at.cut) {
        // Gives both numbers so that the shortfall can be seen, as in "chunk LIST at byte 36
        // declares 5000 bytes; the file ends at byte 1044".
        what = "chunk " + chunk_name(at.id) + " at byte " + std::to_string(at.offset) + " declares " +
               std::to_string(at.size) + " bytes; the file ends at byte " + end;
    } else {
        what = "the file ends at byte " + end + " with no data chunk; its last chunk is " + chunk_name(at.id) +
               " at byte " + std::to_string(at.offset);
    }
    return what;
}

std::string format_warning(const RunNames& names, const WavLocation& location)
{
    const WavFormat& format = location.format;
    // Without a fmt chunk there is nothing to name, and 16-bit PCM is what needs no warning.
    if (location.status != WavStatus::found || !format.present || is_16_bit_pcm(format)) {
        return {};
    }
    const std::string channels = std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
    std::string line = std::string(names.source) + " holds " + format_name(format) + ", " + channels + ", " +
                       std::to_string(format.rate) + " Hz, not 16-bit PCM; its bytes are copied as they are. ";
    const Converter converter = converter_for(location);
    if (converter == Converter::none) {
        return line + "Neither sox nor ffmpeg is known to read it.";
    }
    return line + "16-bit PCM of it: " + conversion_command(names, converter);
}

std::string left_over_warning(const RunNames& names, const WavLocation& location, const CopyResult& copied)
{
    if (copied.left_over == 0) {
        return {};
    }
    constexpr std::uint64_t four_gib = std::uint64_t{1} << 32U;
    // Where the audio ends in the source, not counting chunks found after it. With data at 44,
    // 1000 bytes declared and 4294967296 left over, it is 4294968340, which is past 4 GiB.
    const std::uint64_t file_bytes = location.data_offset + location.data_size + copied.left_over;
    // The sizes of RF64 and BW64 have 64 bits: they do not wrap.
    const bool sizes_of_32_bits = identifier(location.head) == "RIFF";
    std::string line = std::string(names.source) + ": " + std::to_string(copied.left_over) + " more bytes follow the " +
                       std::to_string(location.data_size) +
                       " that its data chunk declares, and they are not chunks: they look like audio";
    // Both conditions are needed: below 4 GiB a 32-bit size would not have wrapped, so the extra
    // bytes are reported without a cause.
    if (file_bytes > four_gib && sizes_of_32_bits) {
        line += ", of a file over 4 GiB whose sizes wrapped around at 32 bits";
    }
    line += ". Only the declared bytes are copied";
#ifndef _WIN32
    // tail counts from 1.
    const std::string start = std::to_string(location.data_offset + 1);
    const std::string source = reasons::shell_word(command_path(names.source));
    if (copied.chunks_after) {
        // The head count is the declared bytes plus the left-over ones, so the pipeline stops just
        // before the trailing chunks. In the example above, tail starts at +45 and head takes
        // 4294968296.
        line += "; all of them, from the data chunk's start to the chunks after them: tail -c +" + start + " " +
                source + " | head -c " + std::to_string(location.data_size + copied.left_over);
    } else {
        line += "; all of them, from the data chunk's start to the file's end: tail -c +" + start + " " + source;
    }
    // A destination of "-" is standard output, where the suggested command already writes. A
    // redirection target is never read as an option, so it is quoted without command_path.
    if (std::string(names.destination) != "-") {
        line += " > " + reasons::shell_word(names.destination);
    }
#endif
    return line;
}

std::string placeholder_warning(const RunNames& names, const WavLocation& location, const CopyResult& copied)
{
    // Bytes copied past the placeholder after walking a file to its end are certain enough to go
    // unmentioned; only the judgement made from one buffer is reported.
    if (!copied.guessed || copied.past_placeholder == 0) {
        return {};
    }
    return std::string(names.source) + ": " + std::to_string(copied.past_placeholder) + " more bytes followed the " +
           std::to_string(location.data_size) +
           " that its data chunk declares, the size sox gives a stream it cannot size, and were copied as audio, "
           "since they are not the stream's last chunks as far as its next " +
           std::to_string(copy_block_bytes) + " bytes show";
}

} // namespace riffpeel
