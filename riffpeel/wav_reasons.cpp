// SPDX-License-Identifier: MIT
#include "wav_reasons.h"

#include <cstdio>

#include "command_words.h"
#include "file_kind.h"

namespace riffpeel {

namespace {

enum FormatTag : std::uint16_t {
    pcm_tag = 1,
    ms_adpcm_tag = 2,
    float_tag = 3,
    alaw_tag = 6,
    mulaw_tag = 7,
    ima_adpcm_tag = 0x11,
    gsm_tag = 0x31,
    mpeg_tag = 0x50,
    mp3_tag = 0x55,
    extensible_tag = 0xFFFE,
};

// Four bytes of an identifier as text, with anything unprintable as '?'.
std::string identifier(const unsigned char* bytes)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    }
    return text;
}

std::string first_bytes(const WavLocation& location)
{
    std::string text;
    char byte[4];
    bool printable = true;
    for (std::size_t i = 0; i < 4 && i < location.head_count; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", location.head[i]);
        text += byte;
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
    const unsigned char* form = location.head + 8;
    switch (kind) {
    case io::FileKind::empty:
        return "the file is empty";
    case io::FileKind::wav:
        return "the file ends inside a chunk header";
    case io::FileKind::riff_form:
        return "it is a " + identifier(location.head) + " file of form '" + identifier(form) + "', not 'WAVE'";
    case io::FileKind::rifx:
        if (identifier(form) == "WAVE") {
            return "it is a big-endian WAV file (RIFX), which riffpeel does not read; sox can make a little-endian WAV "
                   "file of it";
        }
        return "it is a big-endian RIFF file (RIFX) of form '" + identifier(form) + "'";
    case io::FileKind::mpeg_frame:
        return std::string("it looks like ") + io::file_kind_name(kind) + "; sox or ffmpeg can make a WAV file of it";
    case io::FileKind::unknown:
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
        if (valid_bits != 0 && valid_bits != bits) {
            return std::to_string(valid_bits) + "-bit PCM in " + width + " words";
        }
        return bits == 8 ? "8-bit unsigned PCM" : width + " PCM";
    case float_tag:
        return width + " float";
    case alaw_tag:
        return "A-law";
    case mulaw_tag:
        return "mu-law";
    case ms_adpcm_tag:
        return "Microsoft ADPCM";
    case ima_adpcm_tag:
        return "IMA ADPCM";
    case gsm_tag:
        return "GSM 6.10";
    case mpeg_tag:
        return "MPEG audio";
    case mp3_tag:
        return "MP3";
    default:
        break;
    }
    char name[32];
    std::snprintf(name, sizeof name, "format 0x%04X", static_cast<unsigned>(tag));
    return name;
}

} // namespace

bool is_16_bit_pcm(const WavFormat& format)
{
    if (format.tag == pcm_tag) {
        return format.bits == 16;
    }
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
    return encoding_name(format.subformat, format.bits, format.valid_bits) + " (WAVE_FORMAT_EXTENSIBLE)";
}

std::string not_wav_reason(const char* source_path, const WavLocation& location)
{
    if (location.status != WavStatus::not_wav) {
        return {};
    }
    return std::string("riffpeel: ") + source_path + ": " + what_the_head_shows(location) + "\n";
}

std::string format_warning(const char* source_path, const WavLocation& location)
{
    const WavFormat& format = location.format;
    if (location.status != WavStatus::found || !format.present || is_16_bit_pcm(format)) {
        return {};
    }
    const std::string channels = std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
    return std::string("riffpeel: warning: ") + source_path + " holds " + format_name(format) + ", " + channels + ", " +
           std::to_string(format.rate) +
           " Hz, not 16-bit PCM; its bytes are copied as they are. 16-bit PCM of it: sox " + shell_word(source_path) +
           " -b 16 -e signed-integer " + shell_word(with_extension(source_path, "-16bit.wav")) + "\n";
}

} // namespace riffpeel
