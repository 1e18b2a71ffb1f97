// SPDX-License-Identifier: MIT
// The one way both programs run: their buffers allocated, the source
// opened, refused as the destination, the program's steps before and after
// the destination is opened, both files closed, and how each file fared,
// reported with the program's own texts.
#ifndef PLATFORM_RUN_SKELETON_H
#define PLATFORM_RUN_SKELETON_H

#include <cerrno>
#include <utility>

#include "platform/exit_status.h"
#include "platform/file_streams.h"
#include "platform/messages.h"
#include "platform/open_files.h"

namespace platform {

// How the two files of a run fared, as far as the run's skeleton sees them.
struct FilesOutcome {
    SourceEnd source = SourceEnd::clean;
    int source_error = 0; // for not_opened and read_error
    DestinationFault destination = DestinationFault::none;
    int destination_error = 0;                        // the system's error number, where it has one
    SourceOverlap overlap = SourceOverlap::same_file; // for is_source
};

// A program's fixed texts for its files, each with one %s for the path.
struct FileMessages {
    const char* source_not_opened = nullptr;
    const char* source_read_error = nullptr;
    const char* destination_not_opened = nullptr;
    const char* destination_is_source = nullptr;
    const char* destination_write_error = nullptr; // for no_memory too
};

// How the program's pass ended: its source's end and whether a write or
// flush failed (the sink keeps the error number).
struct PassEnd {
    SourceEnd source = SourceEnd::clean;
    bool write_failed = false;
};

// Notes the outcome of open_destination (or of open_source, where it found
// the destination to be the source before opening it).
void note_destination_opened(FilesOutcome& files, const OpenResult& opened);

// Notes how the pass ended, flushes the destination's sink (which a pass
// has flushed itself, so that this writes nothing) and closes both files: a
// failed flush or close of the destination is a write error where nothing
// failed before; a source is only read, and how its close ends changes
// nothing.
void note_pass_and_close(FilesOutcome& files, const PassEnd& end, const FileSource& source_bytes, OwnedFile& source,
                         FileSink& destination_bytes, OwnedFile& destination);

// `Program` gives the steps that differ:
//   bool allocate()                                  its buffers, before any file is opened
//   SourceEnd before_destination(const OwnedFile&, FileSource&)   what it must read first
//   PassEnd pass(const OwnedFile& source, const OwnedFile& destination, FileSource&, FileSink&)
//                                                    the pass itself
// A source that before_destination refuses never creates or truncates the
// destination; nor does memory too short for the buffers, the program's or
// the destination sink's block.
template <typename Program> [[nodiscard]] FilesOutcome run_files(const RunPaths& paths, Program& program)
{
    FilesOutcome files;
    SinkBlock sink_block = allocate_sink_block();
    if (!sink_block || !program.allocate()) {
        files.destination = DestinationFault::no_memory;
        files.destination_error = ENOMEM;
        return files;
    }
    OwnedFile source;
    const OpenResult source_opened = open_source(paths.source, paths.destination, source);
    if (source_opened.status == OpenStatus::failed) {
        files.source = SourceEnd::not_opened;
        files.source_error = source_opened.error;
        return files;
    }
    if (source_opened.status == OpenStatus::is_source) {
        // A FIFO named twice, refused before it is opened or read.
        note_destination_opened(files, source_opened);
        return files;
    }
    FileSource source_bytes(source);
    files.source = program.before_destination(source, source_bytes);
    if (files.source != SourceEnd::clean) {
        files.source_error = source_bytes.error();
        return files;
    }
    OwnedFile destination;
    note_destination_opened(files, open_destination(paths.destination, source, destination));
    if (files.destination != DestinationFault::none) {
        return files;
    }
    FileSink destination_bytes(destination, std::move(sink_block));
    const PassEnd end = program.pass(source, destination, source_bytes, destination_bytes);
    note_pass_and_close(files, end, source_bytes, source, destination_bytes, destination);
    return files;
}

// Prints the files' messages and reason lines, source first, and returns the
// run's status. A source fault of the program's own (bad text, not a WAV
// file) is the program's to print, before this.
[[nodiscard]] ExitStatus report_files(const Messages& messages, const FileMessages& texts, const RunPaths& paths,
                                      const FilesOutcome& files);

} // namespace platform

#endif
