// SPDX-License-Identifier: MIT
// Where a run's messages go, and the printers of every line either program
// prints: the fixed messages on the run's stream, the reasons and warnings
// on standard error.
#ifndef PLATFORM_MESSAGES_H
#define PLATFORM_MESSAGES_H

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "platform/file_identity.h"

namespace platform {

// The two files a run names, as given.
struct RunPaths {
    const char* source = nullptr;
    const char* destination = nullptr;
};

// Where a run's messages go and which program's reasons they are.
struct Messages {
    std::FILE* stream = stdout;
    const char* program = "";
};

// Messages on standard output, or on standard error where the destination is
// standard output (`destination_path` may be nullptr: no destination yet).
[[nodiscard]] Messages messages_for(const char* program, const char* destination_path);

// One fixed message, with `path` in place of its %s.
void print_message(const Messages& messages, const char* format, const char* path);
// The same with a line number in place of a %llu after the %s.
void print_message(const Messages& messages, const char* format, const char* path, std::uint64_t line);
void print_text(const Messages& messages, const char* text);

// Every line on standard error goes through the printers below, and each
// first flushes the messages printed so far, so that in a log that takes
// both streams a reason stands after the message it explains. None of them
// allocates: memory may be what ran out.
void flush_messages(const Messages& messages);

// A reason line on standard error, "program: path: the system's error text".
void print_system_reason(const Messages& messages, const char* path, int error);

// A reason or warning line of the run's own on standard error, from a fixed
// printf format of the program's and its values, without the program's
// name or a line end.
template <typename... Values> void print_reason_format(const Messages& messages, const char* format, Values... values)
{
    flush_messages(messages);
    std::fprintf(stderr, "%s: ", messages.program);
    std::fprintf(stderr, format, values...);
    std::fputc('\n', stderr);
}

// A warning of the reason lines' texts, which have neither the program's
// name nor a line end: "program: warning: " before it; nothing is printed
// for an empty text.
void print_warning(const Messages& messages, const char* warning);

// The reason and warning texts are built with the standard library's
// strings, which throw where memory has run out, after the files are open
// and whatever the pass has done. `print` is handed the text `build` makes,
// or `shortened`, a fixed text of the caller's where it cannot be made, so
// that a line that cannot be formatted is shortened and never ends the run:
// the one exception the programs catch, since none of their own is thrown.
template <typename Build, typename Print> void print_built(Build build, const char* shortened, Print print)
{
    try {
        const std::string text = build();
        print(text.c_str());
    } catch (const std::bad_alloc&) {
        print(shortened);
    }
}

// The reason line for a destination refused as the source.
void print_overlap_reason(const Messages& messages, const RunPaths& paths, SourceOverlap overlap);

} // namespace platform

#endif
