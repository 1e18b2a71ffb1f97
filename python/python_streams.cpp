// SPDX-License-Identifier: MIT
#include "python_streams.h"

#include "exit_guard.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace pcmz_python {

namespace {

// Lets the engines read and write through Python paths and file objects. FileArgument turns an
// argument into an open binary file and a name for messages, taking anything with a read or write
// method as a file; FileSource and FileSink then call that file's methods, taking the GIL for each
// operation because the engines run without it. A Python exception in a transfer is stored and
// reported as a failed result, so it does not unwind through the engine. The caller must therefore
// call raise_if_failed afterwards, with the GIL held, and close() on the FileArgument when all
// went well.
bool is_file_object(py::handle file, FileArgument::Mode mode)
{
    return py::hasattr(file, mode == FileArgument::Mode::read ? "read" : "write");
}

// The bare class name without its module: an io.BytesIO gives "BytesIO".
std::string type_name(py::handle object)
{
    return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

// The error a read or write that Python answered oddly stands for.
py::error_already_set error_of(PyObject* type, const std::string& message)
{
    // The constructor of error_already_set takes over the error just set, so these errors and the
    // ones raised by the file's own methods reach the same catch blocks.
    PyErr_SetString(type, message.c_str());
    return py::error_already_set();
}

py::error_already_set os_error(const char* message)
{
    return error_of(PyExc_OSError, message);
}

// A name for messages, whatever bytes the system's name holds: the bytes
// that are not UTF-8 as \x escapes.
std::string display_name(const py::object& path)
{
    // fsencode brings back the raw bytes that Python hides in a str as lone surrogates. With a
    // UTF-8 file system encoding, a name holding the byte 0xFF comes out with the four characters
    // \xff, where a direct cast of the str to UTF-8 would fail.
    const py::object bytes = py::module_::import("os").attr("fsencode")(path);
    return py::str(bytes.attr("decode")("utf-8", "backslashreplace")).cast<std::string>();
}

// What a file object's method returned, for the message that refuses it.
std::string returned(const char* method, const py::object& result)
{
    return std::string(method) + "() returned " + shown(result);
}

// The count a readinto or write returned: an int from 0 to `most`, as
// CPython's own buffered files require of the raw files under them.
std::size_t returned_count(const char* method, const py::object& result, std::size_t most)
{
    if (!PyLong_Check(result.ptr())) {
        throw error_of(PyExc_TypeError, "the file's " + returned(method, result) + ", not an int");
    }
    const long long count = PyLong_AsLongLong(result.ptr());
    // An int too large for long long gives -1 with an OverflowError set. Clearing it lets the -1
    // fall into the range check below, so the caller sees the message about an invalid length.
    if (count == -1 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
    }
    // The negative case is tested first, since a cast to unsigned would turn it into a huge count.
    // Zero passes: it is the end for a read, and write_all refuses it itself.
    if (count < 0 || static_cast<unsigned long long>(count) > most) {
        throw error_of(PyExc_OSError, "the file's " + returned(method, result) +
                                          ", an invalid length (should have been between 0 and " +
                                          std::to_string(most) + ")");
    }
    return static_cast<std::size_t>(count);
}

// A path given as bytes that cannot name a file is a file's content given
// in its place.
void refuse_content_for_a_name(py::handle file, const char* parameter)
{
    if (!py::isinstance<py::bytes>(file)) {
        return;
    }
    const auto content = file.cast<std::string_view>();
    // Bytes without a NUL go on as a path: b"speech.wav" passes, while the start of a WAV file,
    // whose size fields nearly always hold zero bytes, is refused here with a clear message.
    if (content.find('\0') == std::string_view::npos) {
        return;
    }
    throw py::type_error(std::string(parameter) + " is given " + std::to_string(content.size()) +
                         " bytes that cannot name a file (they hold a NUL byte): a file's content, where its name " +
                         "or a binary file object is taken; io.BytesIO(content) reads bytes in memory");
}

} // namespace

// ascii() escapes everything outside ASCII, so the cut at 60 cannot split a character; a longer
// text ends up as 63 characters with the dots.
std::string shown(py::handle value)
{
    constexpr std::size_t longest = 60;
    std::string text = py::module_::import("builtins").attr("ascii")(value).cast<std::string>();
    if (text.size() > longest) {
        text = text.substr(0, longest) + "...";
    }
    return text;
}

// A file object is recognised before a path, so an object that has both the method and __fspath__
// is used as it is. Either way before_opening runs before anything is opened here, and by throwing
// it stops the constructor with the file untouched.
FileArgument::FileArgument(py::handle file, Mode mode, const char* parameter, const BeforeOpening& before_opening)
{
    const py::module_ io_module = py::module_::import("io");
    if (is_file_object(file, mode)) {
        if (py::isinstance(file, io_module.attr("TextIOBase"))) {
            throw py::type_error(std::string(parameter) + " must be a binary file (opened with '" +
                                 (mode == Mode::read ? "rb" : "wb") + "'); given a text file");
        }
        file_ = py::reinterpret_borrow<py::object>(file);
        // The name can be missing, as for io.BytesIO, or an int, as for a file opened from a
        // descriptor; both fall back to the type, such as <BytesIO>.
        const py::object name = py::getattr(file, "name", py::none());
        name_ = py::isinstance<py::str>(name) || py::isinstance<py::bytes>(name) ? display_name(name)
                                                                                 : "<" + type_name(file) + ">";
        if (before_opening) {
            before_opening(name_, file_);
        }
        return;
    }
    const py::module_ os_module = py::module_::import("os");
    if (!py::isinstance<py::str>(file) && !py::isinstance<py::bytes>(file) && !py::hasattr(file, "__fspath__")) {
        throw py::type_error(std::string(parameter) + " must be a path (str, bytes or os.PathLike) or a binary file " +
                             "object; given " + type_name(file));
    }
    refuse_content_for_a_name(file, parameter);
    const py::object path = os_module.attr("fspath")(file);
    name_ = display_name(path);
    if (before_opening) {
        before_opening(name_, path);
    }
    // Opening with "wb" truncates, so every check has to stand above this line. Without buffering
    // each call goes straight to the system: no written bytes wait for close(), but a write may
    // take only part of what it is given, which write_all allows for.
    file_ = io_module.attr("open")(path, mode == Mode::read ? "rb" : "wb", py::arg("buffering") = 0);
    opened_here_ = true;
}

// Closes only a file opened here; one the caller passed in stays open. An error must not leave a
// destructor, so it is dropped.
FileArgument::~FileArgument()
{
    if (opened_here_) {
        // Reached without close() only when something else is being raised
        // already: that is what the caller sees.
        try {
            file_.attr("close")();
        } catch (py::error_already_set&) {
        }
    }
}

void FileArgument::close()
{
    if (opened_here_) {
        // Cleared before the call, so that a close that raises is not tried again by the
        // destructor. The error goes to the caller, and a second close() does nothing.
        opened_here_ = false;
        file_.attr("close")();
    }
}

// The size of the whole file, not what is left from the current position. A pipe or device gives
// nullopt, as its st_size says nothing about the data to come.
std::optional<std::size_t> FileArgument::regular_size() const
{
    try {
        const py::object descriptor = file_.attr("fileno")();
        const py::object status = py::module_::import("os").attr("fstat")(descriptor);
        if (!py::module_::import("stat").attr("S_ISREG")(status.attr("st_mode")).cast<bool>()) {
            return std::nullopt;
        }
        return status.attr("st_size").cast<std::size_t>();
    } catch (py::error_already_set&) {
        return std::nullopt; // BytesIO and the like have no descriptor
    }
}

FileSource::FileSource(py::object& file)
    : file_(file), readinto_(py::getattr(file, "readinto", py::none())), read_(py::getattr(file, "read", py::none()))
{
}

// Nullopt means unknown, not empty. One failed attempt clears repositionable_, and later calls
// here and in move_by then answer without asking Python again.
std::optional<std::uint64_t> FileSource::bytes_left()
{
    if (!repositionable_) {
        return std::nullopt;
    }
    const TakenGil gil;
    try {
        const auto position = file_.attr("tell")().cast<std::uint64_t>();
        // Seeks to the end to learn its offset, then goes back: at position 100 of a 1000-byte
        // file the result is 900. A position beyond the end gives 0 instead of wrapping round.
        const auto end = file_.attr("seek")(0, 2).cast<std::uint64_t>();
        file_.attr("seek")(position);
        return end > position ? end - position : 0;
    } catch (py::error_already_set&) {
        repositionable_ = false; // read on instead
        return std::nullopt;
    }
}

// Moves relative to the current position. True says only that the seek was accepted: ordinary
// files allow one past their end, where the next read finds nothing.
bool FileSource::move_by(std::int64_t offset)
{
    if (!repositionable_) {
        return false;
    }
    const TakenGil gil;
    try {
        file_.attr("seek")(offset, 1);
        return true;
    } catch (py::error_already_set&) {
        repositionable_ = false;
        return false;
    }
}

// Fewer bytes than asked for are a normal, complete result; only zero bytes mean the end, so count
// must be at least 1. readinto is preferred because it fills the engine's buffer directly, while
// read() costs a copy.
io::ReadOutcome FileSource::read_some(void* bytes, std::size_t count)
{
    const TakenGil gil;
    try {
        std::size_t got = 0;
        if (!readinto_.is_none()) {
            const py::memoryview view =
                py::memoryview::from_memory(bytes, static_cast<py::ssize_t>(count), /*readonly=*/false);
            const py::object result = readinto_(view);
            // The view must not outlive the engine's buffer.
            view.attr("release")();
            // None is kept apart from 0: taken as a count of zero it would pass for the end of the
            // file and silently cut the data short.
            if (result.is_none()) {
                throw os_error("the file has no bytes ready (is it non-blocking?)");
            }
            got = returned_count("readinto", result, count);
        } else {
            const py::object result = read_(count);
            if (result.is_none()) {
                throw os_error("the file has no bytes ready (is it non-blocking?)");
            }
            if (PyObject_CheckBuffer(result.ptr()) == 0) {
                throw error_of(PyExc_TypeError, "the file's read() returned " + type_name(result) +
                                                    ", not bytes (is it opened in text mode?)");
            }
            const py::buffer_info block = py::buffer(result).request();
            // Counted in bytes, not items: a buffer of 10 int16 values is 20. The check that
            // follows must stay ahead of the memcpy, which would otherwise write past the engine's
            // buffer.
            got = static_cast<std::size_t>(block.size * block.itemsize);
            if (got > count) {
                throw error_of(PyExc_OSError, "the file's read() returned " + std::to_string(got) +
                                                  " bytes, more than the " + std::to_string(count) + " asked for");
            }
            std::memcpy(bytes, block.ptr, got);
        }
        return {got, got == 0 ? io::ReadEnd::ended : io::ReadEnd::complete};
    } catch (py::error_already_set& error) {
        // The GIL is still held here, as gil was declared outside the try block; moving and
        // keeping a Python error needs that.
        error_.emplace(std::move(error));
        return {0, io::ReadEnd::failed};
    }
}

void FileSource::raise_if_failed()
{
    if (error_) {
        py::error_already_set error = std::move(*error_);
        // Emptied before the throw, so the same error is raised once and a later call returns
        // quietly.
        error_.reset();
        throw std::move(error);
    }
}

FileSink::FileSink(py::object& file) : file_(file), write_(file.attr("write")) {}

// Repeats until all is taken: of 10 bytes, a write that takes 4 is followed by one of the other 6.
// On failure the bytes already taken stay written, so false does not mean that nothing was.
bool FileSink::write_all(const void* bytes, std::size_t count)
{
    const TakenGil gil;
    try {
        const auto* next = static_cast<const unsigned char*>(bytes);
        while (count > 0) {
            const py::memoryview view = py::memoryview::from_memory(next, static_cast<py::ssize_t>(count));
            const py::object result = write_(view);
            view.attr("release")();
            // A raw file may take fewer bytes than it was given; a buffered
            // one takes them all or raises.
            if (result.is_none()) {
                throw os_error("the file took no bytes (is it non-blocking?)");
            }
            const std::size_t taken = returned_count("write", result, count);
            // Without this a file that keeps answering 0 would hold the loop for ever.
            if (taken == 0) {
                throw os_error("the file took no bytes of a write");
            }
            next += taken;
            count -= taken;
        }
        return true;
    } catch (py::error_already_set& error) {
        error_.emplace(std::move(error));
        return false;
    }
}

// An object with only a write method has nothing to flush and counts as a success. A buffered file
// may report a full disk only here, so the result matters as much as that of write_all.
bool FileSink::flush()
{
    const TakenGil gil;
    try {
        if (py::hasattr(file_, "flush")) {
            file_.attr("flush")();
        }
        return true;
    } catch (py::error_already_set& error) {
        error_.emplace(std::move(error));
        return false;
    }
}

// Covers both write_all and flush, which store their error in the same place; a later failure
// replaces an earlier one not yet raised.
void FileSink::raise_if_failed()
{
    if (error_) {
        py::error_already_set error = std::move(*error_);
        error_.reset();
        throw std::move(error);
    }
}

} // namespace pcmz_python
