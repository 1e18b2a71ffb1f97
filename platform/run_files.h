// SPDX-License-Identifier: MIT
// The files a run names on its command line: opening them (with `-` for the
// standard streams), refusing a destination that is the source, reading and
// writing them with every call checked and retried when interrupted, closing
// them, and the stream the run's messages go to. The same for both programs.
#ifndef PLATFORM_RUN_FILES_H
#define PLATFORM_RUN_FILES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "byte_streams.h"

namespace platform {

enum class FileKind { regular, directory, character_device, block_device, fifo, other };

// What a stream is open on. `known` is false for a stream the system gives no
// identity to (a pipe on Windows); such a stream is never taken for another.
// A loop device (Linux) is backed by a file, whose identity its driver
// gives: writing either writes the other.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileKind kind = FileKind::other;
    bool backed = false; // a loop device, backed by the file below
    std::uint64_t backing_device = 0;
    std::uint64_t backing_inode = 0;
};

// An open stream that closes itself, unchecked, if nobody closed it first:
// only a failure path that has already failed leaves that to it.
struct OwnedStream {
    std::FILE* file = nullptr;
    FileIdentity identity;

    OwnedStream() = default;
    ~OwnedStream();
    OwnedStream(const OwnedStream&) = delete;
    OwnedStream& operator=(const OwnedStream&) = delete;
    OwnedStream(OwnedStream&& other) noexcept;
    OwnedStream& operator=(OwnedStream&& other) noexcept;
};

enum class OpenStatus {
    opened,
    failed,    // `error` holds the system's error number
    is_source, // the destination is the file the source is open on
};

// How a destination refused as is_source is the source.
enum class SourceOverlap {
    same_file,
    loop_over_source,      // a loop device backed by the source
    source_loop_over_this, // the file behind the source, a loop device
    loop_over_same_file,   // both loop devices, backed by one file
};

struct OpenResult {
    OpenStatus status = OpenStatus::failed;
    int error = 0;
    SourceOverlap overlap = SourceOverlap::same_file; // for is_source
};

// The two files a run names, as given.
struct RunPaths {
    const char* source = nullptr;
    const char* destination = nullptr;
};

// Descriptors 0, 1 and 2 are opened on the null device where they are
// closed, so that no file a run opens can take one of their numbers and
// receive its messages. To be called before anything is opened. The null
// device stands in for messages only: `-` naming a descriptor that was
// closed is refused as a file that cannot be opened (EBADF).
void ensure_standard_descriptors();

// A destination whose reader has gone away (a pipe into `head`) fails its
// next write with EPIPE, a write error like any other, instead of ending the
// run by SIGPIPE. To be called before anything is written.
void block_broken_pipe_signal();

// True for the names that mean standard output itself: `-`, and where the
// system has them /dev/stdout and /dev/fd/1. Such a destination is written
// through descriptor 1 as it is, never reopened or truncated.
bool names_standard_output(const char* path);

// True when the run's destination is what standard output is: a name of it,
// or the same file (`prog ... out > out`). Such a run prints its messages on
// standard error, so that the destination receives only the data. A
// character device (a terminal, /dev/null) is not taken for a file here.
bool destination_is_standard_output(const char* destination_path);

// Opens the source for binary reading, `-` being standard input, and
// refuses a directory (EISDIR). A FIFO waits for its writer, as opening one
// does, except that it is refused as is_source first when the destination
// names the same FIFO: no writer would ever come. Such a FIFO is never
// opened; standard input that is such a FIFO is refused before it is read.
// On Windows a disk file whose identity cannot be read is refused.
OpenResult open_source(const char* path, const char* destination_path, OwnedStream& source);

// Opens the destination for binary writing, `-` being standard output. The
// file is opened without truncating it and compared with the open source by
// device and inode: the same file, whatever its type, is refused unless it
// is a character device, and so is a loop device backed by the source or
// the file behind a source that is a loop device; an identity that cannot
// be read is a failure. Only then is a regular file truncated.
OpenResult open_destination(const char* path, const OwnedStream& source, OwnedStream& destination);

// Closes the stream; 0 or the system's error number.
int close_stream(OwnedStream& stream);

// The programs' byte source: the open stream's descriptor, read with every
// call checked and retried when interrupted. Every source is read, a large
// file too: mapped, it would end the run by a signal where another program
// cuts the file short, and it was no faster than reads into page-aligned
// buffers.
class FileSource final : public io::ByteSource {
public:
    explicit FileSource(const OwnedStream& stream);
    io::ReadOutcome read_some(void* bytes, std::size_t count) override;
    // The system's error number of the read that failed, kept for the
    // message that reports it: the engines report a failure as a status.
    int error() const { return error_; }

private:
    int descriptor_;
    int error_ = 0;
};

// The programs' byte sink, written as the source is read.
class FileSink final : public io::ByteSink {
public:
    explicit FileSink(const OwnedStream& stream);
    // False if a write fails or makes no progress.
    bool write_all(const void* bytes, std::size_t count) override;
    bool flush() override;
    int error() const { return error_; }

private:
    std::FILE* file_;
    int descriptor_;
    int error_ = 0;
};

// Where a run's messages go and which program's reasons they are.
struct Messages {
    std::FILE* stream = stdout;
    const char* program = "";
};

// Messages on standard output, or on standard error where the destination is
// standard output (`destination_path` may be nullptr: no destination yet).
Messages messages_for(const char* program, const char* destination_path);

// One fixed message, with `path` in place of its %s.
void print_message(const Messages& messages, const char* format, const char* path);
void print_text(const Messages& messages, const char* text);

// Every line on standard error goes through the printers below, and each
// first flushes the messages printed so far, so that in a log that takes
// both streams a reason stands after the message it explains. None of them
// allocates: memory may be what ran out.
void flush_messages(const Messages& messages);

// Whole lines, the program's name included, as the engines' reason and
// warning texts are; nothing is printed for an empty text.
void print_error_lines(const Messages& messages, const char* lines);

// A reason line on standard error, "program: path: the system's error text".
void print_system_reason(const Messages& messages, const char* path, int error);

// A reason or warning line of the run's own on standard error, given
// without the program's name or a line end.
void print_reason_line(const Messages& messages, const char* line);

// The same, from a fixed printf format of the program's and its values.
template <typename... Values> void print_reason_format(const Messages& messages, const char* format, Values... values)
{
    flush_messages(messages);
    std::fprintf(stderr, "%s: ", messages.program);
    std::fprintf(stderr, format, values...);
    std::fputc('\n', stderr);
}

// The reason line for a destination refused as the source.
void print_overlap_reason(const Messages& messages, const RunPaths& paths, SourceOverlap overlap);

} // namespace platform

#endif
