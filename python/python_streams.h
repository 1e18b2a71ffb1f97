// SPDX-License-Identifier: MIT
// Python's files on the engines' byte seam: a binary file object, or a file
// opened here from a path, as an io::ByteSource or io::ByteSink. The
// engines run with the GIL released; each read or write takes it back for
// its one call into Python. A Python exception raised there is kept, the
// read or write reported failed, and raised again once the engine has
// returned: no exception crosses the engines.
#ifndef PCMZ_PYTHON_STREAMS_H
#define PCMZ_PYTHON_STREAMS_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "io/byte_streams.h"

namespace pcmz_python {

namespace py = pybind11;

// A value as a message shows it: its repr in ASCII (any str can be
// printed), cut short after 60 characters.
std::string shown(py::handle value);

// The file a call names: a binary file object as it is, or a path (str,
// bytes or os.PathLike) opened here unbuffered, since the engines read and
// write large blocks. A file opened here is closed when this ends; close()
// does it first, raising what closing raises.
class FileArgument {
public:
    enum class Mode { read, write };
    // Called with the file's name and the path, or the file object, before
    // a path is opened (and so before a destination is created or
    // truncated): what it raises refuses the file untouched.
    using BeforeOpening = std::function<void(const std::string& name, const py::object& file)>;
    FileArgument(py::handle file, Mode mode, const char* parameter, const BeforeOpening& before_opening = {});
    ~FileArgument();
    FileArgument(const FileArgument&) = delete;
    FileArgument& operator=(const FileArgument&) = delete;

    py::object& file() { return file_; }
    // The path as given, or the file object's name, for messages.
    const std::string& name() const { return name_; }
    // The file's size where it is a regular file, else nothing.
    std::optional<std::size_t> regular_size() const;
    void close();

private:
    py::object file_;
    std::string name_;
    bool opened_here_ = false;
};

class FileSource final : public io::ByteSource {
public:
    explicit FileSource(py::object& file);
    io::ReadOutcome read_some(void* bytes, std::size_t count) override;
    // Where the file may be sought in (set_repositionable), by its seek()
    // and tell(); nothing where those fail.
    std::optional<std::uint64_t> bytes_left() override;
    bool move_by(std::int64_t offset) override;
    void set_repositionable(bool repositionable) { repositionable_ = repositionable; }
    // With the GIL held: raises what a read raised, if one did.
    void raise_if_failed();

private:
    py::object file_;
    bool repositionable_ = false;
    py::object readinto_;
    py::object read_;
    std::optional<py::error_already_set> error_;
};

class FileSink final : public io::ByteSink {
public:
    explicit FileSink(py::object& file);
    bool write_all(const void* bytes, std::size_t count) override;
    bool flush() override;
    // With the GIL held: raises what a write or the flush raised, if one did.
    void raise_if_failed();

private:
    py::object file_;
    py::object write_;
    std::optional<py::error_already_set> error_;
};

} // namespace pcmz_python

#endif
