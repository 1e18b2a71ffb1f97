// SPDX-License-Identifier: MIT
// The two conversion passes between the binary and text stream forms.
#ifndef PCMZ_CONVERSION_H
#define PCMZ_CONVERSION_H

#include <cstdint>
#include <memory>

#include "io/byte_streams.h"
#include "io/file_kind.h"
#include "pcmz/codec.h"
#include "pcmz/engine/byte_writer.h"
#include "pcmz/engine/text_reader.h"

namespace pcmz {

enum class Direction {
    encode, // samples to codes
    decode, // codes to samples
};

enum class Form { binary, text };

struct ConversionMode {
    Direction direction = Direction::encode;
    Form source_form = Form::binary;
    Form destination_form = Form::binary;
};

enum class PassStatus { complete, bad_text, half_sample, read_error, write_error };

struct PassResult {
    PassStatus status = PassStatus::complete;
    std::uint64_t line = 0; // for bad_text: the 1-based line of the bad value
    BadCharacter character; // for bad_text
    // When the first bytes of a binary sample source are a container's
    // header, what it is; otherwise unknown.
    io::FileKind container = io::FileKind::unknown;
    // A binary source whose first bytes are hex digits, blanks and line ends
    // alone (text_at_start): most likely the text form given as binary.
    bool begins_as_text = false;
    // A decode from text that read to the end without meeting a value of
    // more than two hex digits (or with a sign): how many values it read,
    // each a code as an 8-bit memory's file holds one, but read as a pair.
    // Otherwise 0.
    std::uint64_t two_digit_values = 0;
    // A write or the flush failed: status is then write_error, or the
    // source's own fault where the source had one too.
    bool write_failed = false;
};

// The blocks a pass reads, converts and writes through: well over the
// stacks of some systems, so they are allocated, once per run.
struct PassBuffers;

struct PassBuffersDeleter {
    void operator()(PassBuffers* buffers) const noexcept;
};

using OwnedPassBuffers = std::unique_ptr<PassBuffers, PassBuffersDeleter>;

// Empty when memory is short.
[[nodiscard]] OwnedPassBuffers allocate_pass_buffers();

// Streams the source to the destination through the buffers and flushes the
// destination before it returns. A pass uses its buffers alone, so passes
// with buffers of their own may run side by side.
[[nodiscard]] PassResult run_pass(const ConversionMode& mode, io::ByteSource& source, io::ByteSink& destination,
                                  PassBuffers& buffers);

// The stream forms on their own, without a conversion: the bytes a pass
// writes for these samples or codes, for a caller that holds the values
// already (the Python module). False once a write has failed; flushing is
// the caller's (flush_byte_writer).
[[nodiscard]] bool write_sample_form(ByteWriter& writer, Form form, const Sample* samples, std::size_t count);
// A text code line holds a pair, so `count` is odd only for the last codes
// of a stream: the lone last code is paired as a pass pairs it, with the
// code of a silent sample, so that it still reads back first.
[[nodiscard]] bool write_code_form(ByteWriter& writer, Form form, const Code* codes, std::size_t count);

// Binary samples are little-endian; this puts them in the host's order
// where that differs, in place.
void samples_from_little_endian(Sample* samples, std::size_t count);

// What container a binary sample source is, from its first bytes (as many
// as it has, up to io::file_kind_bytes), or unknown: the pass's rule for
// PassResult::container.
io::FileKind container_at_start(const unsigned char* bytes, std::size_t count);

// The bytes text_at_start looks at: a few lines of any layout of values,
// and far too many for binary samples or codes to be made of hex digits,
// blanks and line ends alone by chance (loud codes of a slow wave can be,
// for some tens of codes).
inline constexpr std::size_t text_start_bytes = 256;

// Whether a binary source's first bytes (as many as it has, up to
// text_start_bytes) look like hex text: hex digits, blanks and line ends
// alone, at least the bytes of one line "HHHH\n", with a digit and a line
// end among them. The pass's rule for PassResult::begins_as_text.
bool text_at_start(const unsigned char* bytes, std::size_t count);

} // namespace pcmz

#endif
