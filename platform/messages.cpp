// SPDX-License-Identifier: MIT
#include "platform/messages.h"

#include <cerrno>
#include <cstring>

#include "platform/open_files.h"

namespace platform {

// Formats a run's lines for its two outlets. The stream chosen here carries the fixed messages and
// moves to standard error when the data itself goes to standard output, so that text does not mix
// with the bytes. Reasons and warnings flush that stream, then write to standard error. The
// program name is kept as a pointer, so it must outlive the result.
Messages messages_for(const char* program, const char* destination_path)
{
    Messages messages;
    messages.program = program;
    if (destination_path != nullptr && destination_is_standard_output(destination_path)) {
        messages.stream = stderr;
    }
    return messages;
}

void print_message(const Messages& messages, const char* format, const char* path)
{
    // The formats are the programs' own fixed texts.
    std::fprintf(messages.stream, format, path);
}

void print_message(const Messages& messages, const char* format, const char* path, std::uint64_t line)
{
    // %llu takes an unsigned long long, which std::uint64_t is not on every platform.
    std::fprintf(messages.stream, format, path, static_cast<unsigned long long>(line));
}

void print_text(const Messages& messages, const char* text)
{
    std::fputs(text, messages.stream);
}

void flush_messages(const Messages& messages)
{
    std::fflush(messages.stream);
}

void print_warning(const Messages& messages, const char* warning)
{
    if (warning[0] == '\0') {
        return;
    }
    // Passed as a value, not as the format, so a percent sign in the warning prints as it is.
    print_reason_format(messages, "warning: %s", warning);
}

void print_system_reason(const Messages& messages, const char* path, int error)
{
    flush_messages(messages);
    // An error of 0 carries no reason, so EIO's text stands in.
    std::fprintf(stderr, "%s: %s: %s\n", messages.program, path, std::strerror(error != 0 ? error : EIO));
}

void print_overlap_reason(const Messages& messages, const RunPaths& paths, SourceOverlap overlap)
{
    const char* how = "";
    switch (overlap) {
    case SourceOverlap::same_file:
        how = "the same file as the source,";
        break;
    case SourceOverlap::loop_over_source:
        how = "a loop device backed by the source,";
        break;
    case SourceOverlap::source_loop_over_this:
        how = "the file behind the source, the loop device";
        break;
    case SourceOverlap::loop_over_same_file:
        how = "a loop device backed by the file behind the source, the loop device";
        break;
    }
    // Each phrase leads into the source path: "b: the same file as the source, a; it is left as it
    // was".
    print_reason_format(messages, "%s: %s %s; it is left as it was", paths.destination, how, paths.source);
}

} // namespace platform
