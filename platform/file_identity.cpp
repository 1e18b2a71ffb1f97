// SPDX-License-Identifier: MIT
#include "platform/file_identity.h"

namespace platform {

namespace {

// Both flags are tested before the numbers because unset identities hold zeros, which would
// otherwise match each other.
bool backed_by(const FileIdentity& loop, const FileIdentity& file)
{
    return loop.backed && file.known && loop.backing_device == file.device && loop.backing_inode == file.inode;
}

} // namespace

bool same_file(const FileIdentity& first, const FileIdentity& second)
{
    return first.known && second.known && first.device == second.device && first.inode == second.inode;
}

bool overlaps(const FileIdentity& destination, const FileIdentity& source, SourceOverlap& overlap)
{
    // The type matters only here: /dev/null as both source and destination passes this test by
    // and, with no backing file, ends at false.
    if (destination.type != FileType::character_device && same_file(destination, source)) {
        overlap = SourceOverlap::same_file;
    } else if (backed_by(destination, source)) {
        overlap = SourceOverlap::loop_over_source;
    } else if (backed_by(source, destination)) {
        // Here the source is the loop device, so writing its backing file changes what is read.
        overlap = SourceOverlap::source_loop_over_this;
    } else if (destination.backed && source.backed && destination.backing_device == source.backing_device &&
               destination.backing_inode == source.backing_inode) {
        overlap = SourceOverlap::loop_over_same_file;
    } else {
        // `overlap` is left untouched here, so it means something only when the result is true.
        return false;
    }
    return true;
}

} // namespace platform
