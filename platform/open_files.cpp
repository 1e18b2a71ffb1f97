// SPDX-License-Identifier: MIT
#include "platform/open_files.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_files.h"

namespace platform {

namespace system_files {

OpenResult failure(int error)
{
    return OpenResult{OpenStatus::failed, error};
}

void discard_descriptor(int descriptor)
{
    const int kept = errno;
    close(descriptor);
    errno = kept;
}

OpenResult refuse(int descriptor, int error)
{
    discard_descriptor(descriptor);
    return failure(error);
}

OpenResult overlapping(SourceOverlap overlap)
{
    return OpenResult{OpenStatus::is_source, 0, overlap};
}

OpenResult adopt(int descriptor, const FileIdentity& identity, OwnedFile& file)
{
    file.descriptor = descriptor;
    file.identity = identity;
    return OpenResult{OpenStatus::opened, 0};
}

} // namespace system_files

namespace {

using system_files::failure;

// Descriptor 0 or 1 as a file of the run's. It is not closed where it is
// refused: standard output stays open for the messages of other programs the
// shell runs after this one.
OpenResult adopt_standard(int descriptor, OwnedFile& file)
{
    if (system_files::closed_at_start(descriptor)) {
        return failure(EBADF);
    }
    FileIdentity identity;
    const OpenResult adopted = system_files::adopt_standard(descriptor, identity);
    if (adopted.status != OpenStatus::opened) {
        return adopted;
    }
    if (identity.type == FileType::directory) {
        return failure(EISDIR);
    }
    return system_files::adopt(descriptor, identity, file);
}

} // namespace

OwnedFile::~OwnedFile()
{
    if (descriptor >= 0) {
        system_files::close(descriptor);
    }
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), identity(other.identity)
{
}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept
{
    if (this != &other) {
        if (descriptor >= 0) {
            system_files::close(descriptor);
        }
        descriptor = std::exchange(other.descriptor, -1);
        identity = other.identity;
    }
    return *this;
}

void ensure_standard_descriptors()
{
    system_files::ensure_standard_descriptors();
}

void block_write_signals()
{
    system_files::block_write_signals();
}

bool names_standard_output(const char* path)
{
    return std::strcmp(path, "-") == 0 || system_files::names_standard_output_otherwise(path);
}

bool destination_is_standard_output(const char* destination_path)
{
    return names_standard_output(destination_path) || system_files::is_file_of_standard_output(destination_path);
}

OpenResult open_source(const char* path, const char* destination_path, OwnedFile& source)
{
    if (std::strcmp(path, "-") != 0) {
        return system_files::open_source_path(path, destination_path, source);
    }
    OwnedFile input;
    const OpenResult adopted = adopt_standard(0, input);
    if (adopted.status != OpenStatus::opened) {
        return adopted;
    }
    // A FIFO that is the destination as well would be waited on for ever:
    // this program holds its only writer (`0<> fifo`) or none will come.
    if (input.identity.type == FileType::fifo &&
        system_files::input_fifo_is_destination(input.identity, destination_path)) {
        input.descriptor = -1;
        return system_files::overlapping(SourceOverlap::same_file);
    }
    source = std::move(input);
    return adopted;
}

OpenResult open_destination(const char* path, const OwnedFile& source, OwnedFile& destination)
{
    if (!names_standard_output(path)) {
        return system_files::open_destination_path(path, source, destination);
    }
    OwnedFile output;
    const OpenResult adopted = adopt_standard(1, output);
    if (adopted.status != OpenStatus::opened) {
        return adopted;
    }
    SourceOverlap overlap = SourceOverlap::same_file;
    if (overlaps(output.identity, source.identity, overlap)) {
        output.descriptor = -1;
        return system_files::overlapping(overlap);
    }
    destination = std::move(output);
    return adopted;
}

int close_file(OwnedFile& file)
{
    const int descriptor = std::exchange(file.descriptor, -1);
    if (descriptor < 0 || system_files::close(descriptor) == 0) {
        return 0;
    }
    // Linux and most systems release the descriptor before they report an
    // interrupted close, and every byte was handed to the system already;
    // closing again could close another file.
    return errno == EINTR ? 0 : errno;
}

} // namespace platform
