// The two conversion passes between the binary and text stream forms.
#ifndef PCMZ_CONVERSION_H
#define PCMZ_CONVERSION_H

#include <cstdint>
#include <cstdio>

#include "text_reader.h"

struct ConversionMode {
    bool encode = false;        // samples to codes; otherwise codes to samples
    bool binary_input = false;  // the source is binary; otherwise hex text
    bool binary_output = false; // the destination is binary; otherwise hex text
};

enum class PassStatus { complete, bad_text, half_sample, read_error, write_error };

struct PassResult {
    PassStatus status = PassStatus::complete;
    std::uint64_t line = 0; // for bad_text: the 1-based line of the bad value
    BadCharacter character; // for bad_text
    // When the first bytes of a binary sample source are a container's
    // header, what it is ("a WAV file"); otherwise nullptr.
    const char* container = nullptr;
    // A write or the flush failed: status is then write_error, or the
    // source's own fault where the source had one too.
    bool write_failed = false;
};

// Both passes stream the source to the destination through fixed buffers and
// flush the destination before they return; neither closes a stream. The
// buffers are static, so one pass runs at a time.
PassResult encode_pass(std::FILE* source, std::FILE* destination, const ConversionMode& mode);
PassResult decode_pass(std::FILE* source, std::FILE* destination, const ConversionMode& mode);

#endif
