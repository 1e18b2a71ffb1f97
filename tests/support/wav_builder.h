// SPDX-License-Identifier: MIT
// Small WAV files spelled out as byte strings: a form header and a list of
// chunks, each with its real size or a declared one. The tests and the fuzz
// seed corpora build theirs with these.
#ifndef PCMZ_TESTS_SUPPORT_WAV_BUILDER_H
#define PCMZ_TESTS_SUPPORT_WAV_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string>

inline std::string le_bytes(std::uint64_t value, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
    return bytes;
}

// A chunk whose size field is the body's length, with the pad byte after an
// odd body.
inline std::string chunk(const std::string& id, const std::string& body)
{
    const std::string pad = body.size() % 2 != 0 ? std::string(1, '\0') : std::string();
    return id + le_bytes(body.size(), 4) + body + pad;
}

// A chunk that declares `size` whatever its body holds, and has no pad byte.
inline std::string chunk_declaring(const std::string& id, std::uint32_t size, const std::string& body)
{
    return id + le_bytes(size, 4) + body;
}

// "RIFF", "RF64" or "BW64", the size of what follows, "WAVE", the chunks.
inline std::string wav_file(const std::string& form, std::initializer_list<std::string> chunks)
{
    std::string list;
    for (const std::string& c : chunks) {
        list += c;
    }
    return form + le_bytes(list.size() + 4, 4) + "WAVE" + list;
}

// A 16-byte fmt body; the frame size and byte rate follow from the others.
inline std::string fmt_body(std::uint16_t tag, unsigned channels, std::uint32_t rate, unsigned bits)
{
    const unsigned frame = channels * ((bits + 7) / 8);
    return le_bytes(tag, 2) + le_bytes(channels, 2) + le_bytes(rate, 4) + le_bytes(std::uint64_t{rate} * frame, 4) +
           le_bytes(frame, 2) + le_bytes(bits, 2);
}

// A 16-byte PCM fmt body: 8 kHz mono, `bits` per sample.
inline std::string pcm_fmt(unsigned bits)
{
    return fmt_body(1, 1, 8000, bits);
}

#endif
