// SPDX-License-Identifier: MIT
// Preloaded into a program under test (LD_PRELOAD) to make its own calls on
// the files it opens fail the way a failing disk or a signal would make them.
// Set by the environment:
//   FAULT_CALL   read, write, open, close (fclose too), fstat,
//                copy_file_range or splice
//   FAULT_ERRNO  the error to fail with; 0 makes read and write return 0
//   FAULT_SKIP   how many such calls succeed first (default 0)
//   FAULT_EVERY  fail only every this many calls after that: 2 fails every
//                other one, as signals arriving now and then do (default 1)
//   FAULT_REFUSE copy_file_range, splice, or both with a comma: refused
//                every time with ENOSYS, as by a system without them
//   FAULT_WRITE_LOG a file to note each write in, a line "offset size" of
//                where the descriptor stood and what the call asked for
//                (offset -1 where the descriptor has none)
//   FAULT_CALL=malloc, in the build with FAULT_ALLOCATIONS only, fails
//                allocations (malloc, calloc, realloc, and so operator
//                new) with ENOMEM, counted over the whole process
//                from its start; FAULT_STRUCK names a file that is created
//                when the first one fails, so that a sweep over FAULT_SKIP
//                knows where a run's allocations end
//   FAULT_NONBLOCK 0, 1 or both with a comma: standard input or output
//                made non-blocking as the program starts, as a parent
//                process may leave them
// A copy call that goes through moves at most copy_piece_bytes, as a busy
// system may, so that a small file takes several and a fault can come
// halfway.
// Only descriptors above the standard three count (copy calls aside), and only opens that are
// not of the null device, so that the program's files are what fails.

// The fortified C library headers define read() themselves, inline; this
// file defines the real one.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    const char* call = nullptr;
    int error = 0;
    long skip = 0;
    long every = 1;
    long seen = 0;
};

long number_from(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text == nullptr ? fallback : std::strtol(text, nullptr, 10);
}

Fault& fault()
{
    static Fault made = [] {
        Fault f;
        f.call = std::getenv("FAULT_CALL");
        f.error = static_cast<int>(number_from("FAULT_ERRNO", EIO));
        f.skip = number_from("FAULT_SKIP", 0);
        f.every = number_from("FAULT_EVERY", 1);
        return f;
    }();
    return made;
}

// True when this call is to fail.
bool strikes(const char* call)
{
    Fault& f = fault();
    if (f.call == nullptr || std::strcmp(f.call, call) != 0) {
        return false;
    }
    const long index = f.seen++;
    return index >= f.skip && (index - f.skip) % f.every == 0;
}

bool refused(const char* call)
{
    const char* list = std::getenv("FAULT_REFUSE");
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(call);
    for (const char* at = std::strstr(list, call); at != nullptr; at = std::strstr(at + 1, call)) {
        if ((at == list || at[-1] == ',') && (at[length] == '\0' || at[length] == ',')) {
            return true;
        }
    }
    return false;
}

constexpr std::size_t copy_piece_bytes = std::size_t{64} * 1024;

// The outcome of a copy call that is refused or made to fail, or nothing.
bool copy_fails(const char* call, ssize_t& result)
{
    if (refused(call)) {
        errno = ENOSYS;
        result = -1;
        return true;
    }
    if (strikes(call)) {
        errno = fault().error;
        result = fault().error == 0 ? 0 : -1;
        return true;
    }
    return false;
}

// Run as the library is loaded, before the program's main.
__attribute__((constructor)) void make_standard_streams_non_blocking()
{
    const char* list = std::getenv("FAULT_NONBLOCK");
    for (const char* at = list; at != nullptr && *at != '\0'; ++at) {
        if (*at == '0' || *at == '1') {
            const int descriptor = *at - '0';
            ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        }
    }
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int open_next(const char* name, const char* path, int flags, mode_t mode)
{
    if (std::strcmp(path, "/dev/null") != 0 && strikes("open")) {
        errno = fault().error;
        return -1;
    }
    return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

// Opened on the first write it notes, by the C library's own open, so that
// it is no file of the program's.
void note_write(int descriptor, size_t count)
{
    const char* path = std::getenv("FAULT_WRITE_LOG");
    static int log = -1;
    if (path == nullptr || descriptor == log) {
        return;
    }
    if (log < 0) {
        log = next<int (*)(const char*, int, ...)>("open")(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%lld %zu\n", static_cast<long long>(lseek(descriptor, 0, SEEK_CUR)), count);
    if (log >= 0 && length > 0) {
        static_cast<void>(next<ssize_t (*)(int, const void*, size_t)>("write")(log, line, static_cast<size_t>(length)));
    }
}

using CopyCall = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int);

// A copy call made to fail or refused, or passed on moving at most a piece.
ssize_t copy_next(const char* call, int from, loff_t* from_offset, int to, loff_t* to_offset, size_t count,
                  unsigned int flags)
{
    ssize_t result = 0;
    if (copy_fails(call, result)) {
        return result;
    }
    return next<CopyCall>(call)(from, from_offset, to, to_offset, count < copy_piece_bytes ? count : copy_piece_bytes,
                                flags);
}

} // namespace

extern "C" {

// The C library's own declaration names the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
ssize_t read(int descriptor, void* bytes, size_t count)
{
    if (descriptor > 2 && strikes("read")) {
        errno = fault().error;
        return fault().error == 0 ? 0 : -1;
    }
    return next<ssize_t (*)(int, void*, size_t)>("read")(descriptor, bytes, count);
}

// The C library's own declaration names the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
ssize_t write(int descriptor, const void* bytes, size_t count)
{
    if (descriptor > 2) {
        note_write(descriptor, count);
    }
    if (descriptor > 2 && strikes("write")) {
        errno = fault().error;
        return fault().error == 0 ? 0 : -1;
    }
    return next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, count);
}

// The kernel's copy between two files. Every copy call counts, standard
// descriptors too: a program copies only its own data this way.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
ssize_t copy_file_range(int from, loff_t* from_offset, int to, loff_t* to_offset, size_t count, unsigned int flags)
{
    return copy_next("copy_file_range", from, from_offset, to, to_offset, count, flags);
}

// The kernel's copy where one side is a pipe.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
ssize_t splice(int from, loff_t* from_offset, int to, loff_t* to_offset, size_t count, unsigned int flags)
{
    return copy_next("splice", from, from_offset, to, to_offset, count, flags);
}

// The C library's own declaration names the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int close(int descriptor)
{
    if (descriptor > 2 && strikes("close")) {
        const int error = fault().error;
        // An interrupted close has released the descriptor, as on Linux.
        next<int (*)(int)>("close")(descriptor);
        errno = error;
        return -1;
    }
    return next<int (*)(int)>("close")(descriptor);
}

// The C library closes a stream's descriptor by a call of its own.
int fclose(FILE* stream)
{
    const int descriptor = fileno(stream);
    const int closed = next<int (*)(FILE*)>("fclose")(stream);
    if (descriptor > 2 && strikes("close")) {
        errno = fault().error;
        return EOF;
    }
    return closed;
}

// The C library's own declaration names the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int fstat(int descriptor, struct stat* status)
{
    if (descriptor > 2 && strikes("fstat")) {
        errno = fault().error;
        return -1;
    }
    return next<int (*)(int, struct stat*)>("fstat")(descriptor, status);
}

// The C library's own declaration names the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return open_next("open", path, flags, mode);
}

#ifdef FAULT_ALLOCATIONS
// The C library's allocator under its own names, which the interposed
// ones call: dlsym may allocate, and so cannot be asked for them.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
}

namespace {

// True when this allocation is to fail; the first that does is marked.
bool allocation_fails()
{
    if (!strikes("malloc")) {
        return false;
    }
    static bool marked = false;
    const char* path = std::getenv("FAULT_STRUCK");
    if (!marked && path != nullptr) {
        marked = true;
        const int made = next<int (*)(const char*, int, ...)>("open")(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (made >= 0) {
            static_cast<void>(next<int (*)(int)>("close")(made));
        }
    }
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" {

void* malloc(size_t size)
{
    return allocation_fails() ? nullptr : __libc_malloc(size);
}

// The C library's own declarations name the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
void* calloc(size_t count, size_t size)
{
    return allocation_fails() ? nullptr : __libc_calloc(count, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
void* realloc(void* memory, size_t size)
{
    return allocation_fails() ? nullptr : __libc_realloc(memory, size);
}
#endif

// The C library's own declaration names the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return open_next("open64", path, flags, mode);
}

} // extern "C"
