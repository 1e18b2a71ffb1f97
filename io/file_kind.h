// SPDX-License-Identifier: MIT
// What kind of file its first bytes show, for the messages of both programs:
// riffpeel says what a file it refuses is, and pcmz warns when a file it
// takes as raw samples carries a container's header.
#ifndef IO_FILE_KIND_H
#define IO_FILE_KIND_H

#include <cstddef>
#include <cstring>

namespace io {

enum class FileKind {
    empty,
    unknown,
    wav,       // RIFF, RF64 or BW64 with the form type WAVE
    rifx,      // a big-endian RIFF file
    riff_form, // RIFF of another form than WAVE (AVI, RMID, WEBP...)
    wave64,
    flac,
    ogg,
    id3,        // an ID3v2 tag, as at the start of most MP3 files
    mpeg_frame, // what an MPEG audio frame header begins with; raw samples may too
    aiff,
    aifc,
    sun_au,
    caf,
    mp4,
    quicktime, // an ISO base media file of the QuickTime brand
    three_gp,  // an ISO base media file of a 3GPP or 3GPP2 brand
};

// The bytes a kind is told by: enough for each magic below.
inline constexpr std::size_t file_kind_bytes = 12;

namespace file_kind_detail {

inline bool has_id(const unsigned char* bytes, std::size_t count, std::size_t offset, const char* id)
{
    const std::size_t length = std::strlen(id);
    return count >= offset + length && std::memcmp(bytes + offset, id, length) == 0;
}

// Sync, then a version, layer, bit rate and sample rate that are not the
// reserved or invalid values: random PCM rarely passes all four checks, but
// it can (a small negative 16-bit sample is FF Ex, so quiet raw speech can
// begin so), so pcmz does not take this as a container and riffpeel names it as
// a guess.
inline bool is_mpeg_audio_frame(const unsigned char* bytes, std::size_t count)
{
    if (count < 3 || bytes[0] != 0xFF || (bytes[1] & 0xE0U) != 0xE0U) {
        return false;
    }
    const unsigned version = (bytes[1] >> 3U) & 3U;
    const unsigned layer = (bytes[1] >> 1U) & 3U;
    const unsigned bit_rate = bytes[2] >> 4U;
    const unsigned sample_rate = (bytes[2] >> 2U) & 3U;
    return version != 1 && layer != 0 && bit_rate != 15 && sample_rate != 3;
}

// The first twelve bytes of the GUID that starts a Sony Wave64 file.
inline constexpr unsigned char wave64_riff[file_kind_bytes] = {'r',  'i',  'f',  'f',  0x2E, 0x91,
                                                               0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB};

} // namespace file_kind_detail

inline FileKind file_kind_of(const unsigned char* bytes, std::size_t count)
{
    using file_kind_detail::has_id;
    if (count == 0) {
        return FileKind::empty;
    }
    const bool wave = has_id(bytes, count, 8, "WAVE");
    if (has_id(bytes, count, 0, "RIFF") || has_id(bytes, count, 0, "RF64") || has_id(bytes, count, 0, "BW64")) {
        if (wave) {
            return FileKind::wav;
        }
        return count >= file_kind_bytes ? FileKind::riff_form : FileKind::unknown;
    }
    if (has_id(bytes, count, 0, "RIFX")) {
        return FileKind::rifx;
    }
    if (count >= file_kind_bytes && std::memcmp(bytes, file_kind_detail::wave64_riff, file_kind_bytes) == 0) {
        return FileKind::wave64;
    }
    if (has_id(bytes, count, 0, "FORM") && has_id(bytes, count, 8, "AIFF")) {
        return FileKind::aiff;
    }
    if (has_id(bytes, count, 0, "FORM") && has_id(bytes, count, 8, "AIFC")) {
        return FileKind::aifc;
    }
    const struct {
        const char* id;
        FileKind kind;
    } leading_ids[] = {
        {"fLaC", FileKind::flac},   {"OggS", FileKind::ogg}, {"ID3", FileKind::id3},
        {".snd", FileKind::sun_au}, {"caff", FileKind::caf},
    };
    for (const auto& leading : leading_ids) {
        if (has_id(bytes, count, 0, leading.id)) {
            return leading.kind;
        }
    }
    if (has_id(bytes, count, 4, "ftyp")) {
        if (has_id(bytes, count, 8, "qt  ")) {
            return FileKind::quicktime;
        }
        if (has_id(bytes, count, 8, "3gp") || has_id(bytes, count, 8, "3g2")) {
            return FileKind::three_gp;
        }
        return FileKind::mp4;
    }
    if (file_kind_detail::is_mpeg_audio_frame(bytes, count)) {
        return FileKind::mpeg_frame;
    }
    return FileKind::unknown;
}

// The layer (1, 2 or 3) that an MPEG audio frame header names.
inline unsigned mpeg_audio_layer(const unsigned char* bytes)
{
    return 4U - ((bytes[1] >> 1U) & 3U);
}

// "a FLAC file" and the like; nullptr for empty and unknown. For
// mpeg_frame, what the bytes show, which is not a kind of file.
inline const char* file_kind_name(FileKind kind)
{
    switch (kind) {
    case FileKind::wav:
        return "a WAV file";
    case FileKind::rifx:
        return "a big-endian RIFF file (RIFX)";
    case FileKind::riff_form:
        return "a RIFF file that is not WAVE";
    case FileKind::wave64:
        return "a Wave64 file";
    case FileKind::flac:
        return "a FLAC file";
    case FileKind::ogg:
        return "an Ogg file";
    case FileKind::id3:
        return "an MP3 file (ID3 tag)";
    case FileKind::mpeg_frame:
        return "an MPEG audio frame sync";
    case FileKind::aiff:
        return "an AIFF file";
    case FileKind::aifc:
        return "an AIFF-C file";
    case FileKind::sun_au:
        return "a Sun/NeXT audio file (.au)";
    case FileKind::caf:
        return "a Core Audio file (CAF)";
    case FileKind::mp4:
        return "an MP4/M4A file";
    case FileKind::quicktime:
        return "a QuickTime movie (.mov)";
    case FileKind::three_gp:
        return "a 3GP file";
    case FileKind::empty:
    case FileKind::unknown:
        break;
    }
    return nullptr;
}

} // namespace io

#endif
