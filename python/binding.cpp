// SPDX-License-Identifier: MIT
// The module pcmz._pcmz, which the package pcmz re-exports: the codec's block
// functions on buffers, the stream forms through pcmz's text reader and
// byte writer, and the WAV walk through riffpeel's. This file only moves
// values between Python and those, and turns their statuses into Python's
// exceptions: the one place in the project that raises any.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include "exit_guard.h"
#include "pcmz/codec.h"
#include "pcmz/engine/byte_writer.h"
#include "pcmz/engine/conversion.h"
#include "pcmz/engine/text_reader.h"
#include "pcmz/pass_reasons.h"
#include "programs.h"
#include "python_streams.h"
#include "riffpeel/engine/wav_chunks.h"
#include "riffpeel/wav_reasons.h"

namespace pcmz_python {

namespace {

// A shorter conversion keeps the GIL: giving the GIL up and taking it back
// would cost a good part of a short call (bench/README.md).
constexpr std::size_t release_gil_from = std::size_t{32} * 1024;

// Values a read of the stream forms asks for at a time.
constexpr std::size_t read_block_values = std::size_t{128} * 1024;

// The exception classes, made once when the module is imported and kept
// for its life.
struct Errors {
    PyObject* format = nullptr;
    PyObject* half_sample = nullptr;
    PyObject* wav = nullptr;
    PyObject* wav_warning = nullptr;
    PyObject* container_warning = nullptr;
    PyObject* form_warning = nullptr;
    PyObject* same_file = nullptr;
};
Errors errors;

// A warning of a program's reason lines, in its words after "program:
// warning: ", as Python's.
void warn(PyObject* category, const std::string& warning)
{
    if (!warning.empty() && PyErr_WarnEx(category, warning.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

[[noreturn]] void raise_error(PyObject* type, const py::object& error)
{
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

// ---- buffers ---------------------------------------------------------------

enum class Item { sample, code };

const char* item_words(Item item)
{
    return item == Item::sample ? "int16 samples (numpy.int16, array.array('h'))"
                                : "uint8 codes (numpy.uint8, bytes, bytearray, array.array('B'))";
}

// "int", "numpy.ndarray": the type as a user would write it.
std::string type_name(py::handle object)
{
    const py::handle type = py::type::handle_of(object);
    const auto name = py::str(type.attr("__qualname__")).cast<std::string>();
    const auto module = py::str(type.attr("__module__")).cast<std::string>();
    return module == "builtins" ? name : module + "." + name;
}

std::string shape_text(const Py_buffer& view)
{
    std::string text = "(";
    for (int i = 0; i < view.ndim; ++i) {
        text += std::to_string(view.shape[i]) + (view.ndim == 1 ? "," : i + 1 < view.ndim ? ", " : "");
    }
    return text + ")";
}

// What a buffer holds, in the words a user gave it in: a NumPy array's
// dtype, else the buffer's format character.
std::string described(py::handle object, const Py_buffer& view)
{
    if (py::hasattr(object, "dtype")) {
        return "a " + type_name(object) + " of " + py::str(object.attr("dtype")).cast<std::string>();
    }
    const char* format = view.format != nullptr ? view.format : "B";
    return "a " + type_name(object) + " of format '" + format + "' (" + std::to_string(view.itemsize) +
           (view.itemsize == 1 ? " byte" : " bytes") + " an item)";
}

// The format character with the byte order marks that mean this host's
// order taken off; anything else stays, and does not match.
std::string native_format(const Py_buffer& view)
{
    std::string format = view.format != nullptr ? view.format : "B";
    if (!format.empty() &&
        (format[0] == '@' || format[0] == '=' || (format[0] == '<' && std::endian::native == std::endian::little) ||
         ((format[0] == '>' || format[0] == '!') && std::endian::native == std::endian::big))) {
        format.erase(0, 1);
    }
    return format;
}

bool readable(py::handle object)
{
    Py_buffer view{};
    if (PyObject_GetBuffer(object.ptr(), &view, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        return false;
    }
    PyBuffer_Release(&view);
    return true;
}

// A Py_buffer once taken, released when its owner ends: a member, so that
// it is released too when the constructor of what holds it refuses the
// buffer by raising.
class BufferView {
public:
    BufferView() = default;
    ~BufferView()
    {
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    // PyObject_GetBuffer's answer; 0 when the view is held.
    int take(py::handle object, int flags)
    {
        const int answer = PyObject_GetBuffer(object.ptr(), &view_, flags);
        held_ = answer == 0;
        return answer;
    }
    const Py_buffer& view() const { return view_; }

private:
    Py_buffer view_{};
    bool held_ = false;
};

// A buffer held for one call, released when the call ends or is refused.
class HeldBuffer {
public:
    HeldBuffer(py::handle object, Item item, const char* parameter, bool writable)
    {
        if (PyObject_CheckBuffer(object.ptr()) == 0) {
            throw py::type_error(std::string(parameter) + " must be a buffer of " + item_words(item) + "; given " +
                                 type_name(object));
        }
        const int flags = PyBUF_STRIDES | PyBUF_FORMAT | (writable ? PyBUF_WRITABLE : 0);
        if (held_.take(object, flags) != 0) {
            PyErr_Clear();
            if (writable && readable(object)) {
                throw py::value_error(std::string(parameter) + " must be writable; given a read-only " +
                                      type_name(object));
            }
            throw py::type_error(std::string(parameter) + " must be a buffer of " + item_words(item) +
                                 "; its buffer cannot be read as such");
        }
        const Py_buffer& view = held_.view();
        const std::string format = native_format(view);
        const bool matches =
            item == Item::sample ? view.itemsize == 2 && format == "h" : view.itemsize == 1 && format == "B";
        if (!matches) {
            throw py::type_error(std::string(parameter) + " must hold " + item_words(item) + "; given " +
                                 described(object, view) + ", which is not converted");
        }
        if (PyBuffer_IsContiguous(&view, 'C') == 0) {
            throw py::value_error(std::string(parameter) + " must be C-contiguous; given " + described(object, view) +
                                  " of shape " + shape_text(view) +
                                  " whose items are not one block in C order (a slice with a step, a transposed " +
                                  "array): numpy.ascontiguousarray() copies it into one");
        }
    }

    void* data() const { return view().buf; }
    std::size_t count() const { return static_cast<std::size_t>(view().len / view().itemsize); }
    std::size_t bytes() const { return static_cast<std::size_t>(view().len); }
    const Py_buffer& view() const { return held_.view(); }
    std::vector<py::ssize_t> shape() const { return {view().shape, view().shape + view().ndim}; }

private:
    BufferView held_;
};

bool overlap(const HeldBuffer& first, const HeldBuffer& second)
{
    const auto* a = static_cast<const unsigned char*>(first.data());
    const auto* b = static_cast<const unsigned char*>(second.data());
    return first.bytes() > 0 && second.bytes() > 0 && a < b + second.bytes() && b < a + first.bytes();
}

// The destination of encode or decode: a new array of the source's shape,
// or `out`, checked to be one the source's values fit exactly.
template <typename Value>
py::object destination_for(const HeldBuffer& source, const py::object& out, Item item,
                           std::unique_ptr<HeldBuffer>& held)
{
    if (out.is_none()) {
        return py::array_t<Value>(source.shape());
    }
    held = std::make_unique<HeldBuffer>(out, item, "out", /*writable=*/true);
    if (held->shape() != source.shape()) {
        throw py::value_error("out must have the shape of the " +
                              std::string(item == Item::code ? "samples, " : "codes, ") + shape_text(source.view()) +
                              "; given " + shape_text(held->view()));
    }
    if (overlap(source, *held)) {
        throw py::value_error("out must not share memory with the values converted");
    }
    return out;
}

void* data_of(py::object& destination, const std::unique_ptr<HeldBuffer>& held)
{
    if (held) {
        return held->data();
    }
    return py::reinterpret_borrow<py::array>(destination).mutable_data();
}

py::object encode(const py::object& samples, const py::object& out)
{
    const InsideCall call;
    const HeldBuffer source(samples, Item::sample, "samples", /*writable=*/false);
    std::unique_ptr<HeldBuffer> held;
    py::object destination = destination_for<std::uint8_t>(source, out, Item::code, held);
    const auto* from = static_cast<const pcmz::Sample*>(source.data());
    auto* to = static_cast<pcmz::Code*>(data_of(destination, held));
    const std::size_t count = source.count();
    if (count >= release_gil_from) {
        const ReleasedGil unlocked;
        pcmz::encode_samples(from, to, count);
    } else {
        pcmz::encode_samples(from, to, count);
    }
    return destination;
}

py::object decode(const py::object& codes, const py::object& out)
{
    const InsideCall call;
    const HeldBuffer source(codes, Item::code, "codes", /*writable=*/false);
    std::unique_ptr<HeldBuffer> held;
    py::object destination = destination_for<std::int16_t>(source, out, Item::sample, held);
    const auto* from = static_cast<const pcmz::Code*>(source.data());
    auto* to = static_cast<pcmz::Sample*>(data_of(destination, held));
    const std::size_t count = source.count();
    if (count >= release_gil_from) {
        const ReleasedGil unlocked;
        pcmz::decode_codes(from, to, count);
    } else {
        pcmz::decode_codes(from, to, count);
    }
    return destination;
}

// ---- the stream forms ------------------------------------------------------

pcmz::Form form_of(const py::object& form)
{
    if (py::isinstance<py::str>(form)) {
        if (form.equal(py::str("binary"))) {
            return pcmz::Form::binary;
        }
        if (form.equal(py::str("text"))) {
            return pcmz::Form::text;
        }
    }
    throw py::value_error("form must be 'binary' or 'text'; given " + shown(form));
}

// The bytes of what a read gives, in a NumPy array of its own from the
// start: the array is what the caller gets, and NumPy's allocator asks the
// system for huge pages, so that a large result costs few page faults. The
// array is made once for a file of known size (its first bytes are written
// only as they come, so room beyond them costs nothing), and made larger,
// with the GIL taken back, for a pipe.
class GrowingBytes {
public:
    explicit GrowingBytes(std::size_t capacity) : array_(static_cast<py::ssize_t>(std::max<std::size_t>(capacity, 1)))
    {
        data_ = array_.mutable_data();
        capacity_ = static_cast<std::size_t>(array_.size());
    }

    // Room for `count` more bytes; called without the GIL.
    unsigned char* room(std::size_t count)
    {
        if (capacity_ - size_ < count) {
            const TakenGil gil;
            const std::size_t capacity = std::max(2 * capacity_, size_ + count);
            py::array_t<std::uint8_t> larger(static_cast<py::ssize_t>(capacity));
            std::memcpy(larger.mutable_data(), data_, size_);
            array_ = std::move(larger);
            data_ = array_.mutable_data();
            capacity_ = capacity;
        }
        return data_ + size_;
    }
    void commit(std::size_t count) { size_ += count; }
    std::size_t size() const { return size_; }
    unsigned char* data() { return data_; }

    // The first `bytes` bytes as an array of `dtype`, the room beyond given
    // back to the system; with the GIL.
    py::array finish(std::size_t bytes, const char* dtype)
    {
        array_.attr("resize")(py::make_tuple(bytes), py::arg("refcheck") = false);
        return array_.attr("view")(dtype);
    }

private:
    py::array_t<std::uint8_t> array_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// What a source of unknown size starts with.
constexpr std::size_t first_capacity = std::size_t{1024} * 1024;

// The room each read asks for; an array for a file of known size has this
// much beyond the file's end too, for the read that finds the end.
constexpr std::size_t read_block_bytes = read_block_values * sizeof(std::uint16_t);

[[noreturn]] void raise_bad_text(const std::string& name, const pcmz::TextValue& stop, const pcmz::TextReader& reader)
{
    pcmz::PassResult result;
    result.status = pcmz::PassStatus::bad_text;
    result.line = stop.line;
    result.character = reader.bad;
    // The words of the program's reason line after its "pcmz: ".
    const std::string message = name + ": " + pcmz::bad_text_reason(result);
    const py::object error = py::reinterpret_borrow<py::object>(errors.format)(message);
    error.attr("line") = stop.line;
    error.attr("column") = reader.bad.column;
    error.attr("found") = reader.bad.found < 0 ? py::object(py::none()) : py::object(py::int_(reader.bad.found));
    raise_error(errors.format, error);
}

[[noreturn]] void raise_os_error(const std::string& message)
{
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// What the file raised, or else an OSError of the program's words.
[[noreturn]] void raise_read_error(FileSource& source, const std::string& name)
{
    source.raise_if_failed();
    raise_os_error(name + " could not be read");
}

// The 16-bit values of hex text, read as pcmz reads them, as the host's
// words: a sample each, or a pair of codes each. `seen` notes, as a pass
// does, whether every value had at most two digits.
GrowingBytes read_text_words(FileArgument& file, pcmz::PassResult& seen)
{
    // A value takes two bytes of text at least, a digit and a separator.
    const std::optional<std::size_t> size = file.regular_size();
    GrowingBytes words(size ? *size + 1 + read_block_bytes : first_capacity);
    FileSource source(file.file());
    const std::unique_ptr<unsigned char[]> storage(new unsigned char[pcmz::text_reader_buffer_bytes]);
    pcmz::TextReader reader;
    pcmz::TextBatch batch;
    {
        const ReleasedGil unlocked;
        pcmz::start_text_reader(reader, source, storage.get());
        for (;;) {
            // The array's storage comes from the allocator, aligned for any word.
            auto* room = reinterpret_cast<std::uint16_t*>(words.room(read_block_bytes));
            batch = pcmz::read_text_words(reader, room, read_block_values);
            words.commit(batch.count * sizeof(std::uint16_t));
            if (batch.stop.status != pcmz::TextStatus::value) {
                break;
            }
        }
    }
    if (batch.stop.status == pcmz::TextStatus::bad_text) {
        raise_bad_text(file.name(), batch.stop, reader);
    }
    if (batch.stop.status == pcmz::TextStatus::read_error) {
        raise_read_error(source, file.name());
    }
    if (pcmz::only_two_digit_values(reader)) {
        seen.two_digit_values = reader.values;
    }
    return words;
}

// The bytes of a binary form, all of them.
GrowingBytes read_all_bytes(FileArgument& file)
{
    const std::optional<std::size_t> size = file.regular_size();
    GrowingBytes bytes(size ? *size + read_block_bytes : first_capacity);
    FileSource source(file.file());
    io::ReadOutcome read;
    {
        const ReleasedGil unlocked;
        do {
            read = io::read_full(source, bytes.room(read_block_bytes), read_block_bytes);
            bytes.commit(read.got);
        } while (read.end == io::ReadEnd::complete);
    }
    if (read.end == io::ReadEnd::failed) {
        raise_read_error(source, file.name());
    }
    return bytes;
}

// pcmz's warning for a binary source that begins as hex text does.
void warn_of_text_as_binary(const std::string& name, GrowingBytes& bytes, const pcmz::ConversionMode& mode)
{
    pcmz::PassResult seen;
    seen.begins_as_text = pcmz::text_at_start(bytes.data(), bytes.size());
    warn(errors.form_warning, pcmz::text_as_binary_warning(name.c_str(), seen, mode));
}

[[noreturn]] void raise_half_sample(const std::string& name, std::size_t byte_count, py::object samples)
{
    const py::object error = py::reinterpret_borrow<py::object>(errors.half_sample)(
        name + " ends in half a sample: " + std::to_string(byte_count) + " bytes, an odd count");
    error.attr("samples") = std::move(samples);
    raise_error(errors.half_sample, error);
}

// The whole little-endian samples of the bytes, in the host's order.
py::array samples_of_bytes(GrowingBytes& bytes)
{
    const std::size_t count = bytes.size() / sizeof(pcmz::Sample);
    pcmz::samples_from_little_endian(reinterpret_cast<pcmz::Sample*>(bytes.data()), count);
    return bytes.finish(count * sizeof(pcmz::Sample), "int16");
}

py::array read_samples(const py::object& file, const py::object& form)
{
    const InsideCall call;
    const pcmz::Form chosen = form_of(form);
    FileArgument argument(file, FileArgument::Mode::read, "file");
    pcmz::PassResult seen;
    if (chosen == pcmz::Form::text) {
        GrowingBytes words = read_text_words(argument, seen);
        argument.close();
        return words.finish(words.size(), "int16");
    }
    GrowingBytes bytes = read_all_bytes(argument);
    argument.close();
    const std::size_t byte_count = bytes.size();
    seen.container = pcmz::container_at_start(bytes.data(), std::min(byte_count, io::file_kind_bytes));
    warn(errors.container_warning, pcmz::container_warning(argument.name().c_str(), seen));
    warn_of_text_as_binary(argument.name(), bytes, {pcmz::Direction::encode, pcmz::Form::binary, pcmz::Form::binary});
    py::array samples = samples_of_bytes(bytes);
    if (byte_count % 2 != 0) {
        raise_half_sample(argument.name(), byte_count, samples);
    }
    return samples;
}

py::array read_codes(const py::object& file, const py::object& form)
{
    const InsideCall call;
    const pcmz::Form chosen = form_of(form);
    FileArgument argument(file, FileArgument::Mode::read, "file");
    pcmz::PassResult seen;
    GrowingBytes bytes = chosen == pcmz::Form::text ? read_text_words(argument, seen) : read_all_bytes(argument);
    argument.close();
    if (chosen == pcmz::Form::text) {
        warn(errors.form_warning, pcmz::two_digit_codes_warning(argument.name().c_str(), seen));
    } else {
        warn_of_text_as_binary(argument.name(), bytes,
                               {pcmz::Direction::decode, pcmz::Form::binary, pcmz::Form::binary});
    }
    // A text line's value is a pair, the first code in its low byte: on a
    // little-endian host the words' bytes are the codes in order.
    if (chosen == pcmz::Form::text && std::endian::native != std::endian::little) {
        auto* words = reinterpret_cast<std::uint16_t*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
            words[i] = static_cast<std::uint16_t>((words[i] >> 8U) | (words[i] << 8U));
        }
    }
    return bytes.finish(bytes.size(), "uint8");
}

// ---- a destination that is the source ------------------------------------

// A file as the system knows it, whatever its names.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileKey&) const = default;
};

// The file a path names or a file object has open, where there is one:
// nothing for a path that does not exist yet, or a file object without a
// descriptor.
std::optional<FileKey> existing_file(const py::object& file)
{
    const py::module_ os_module = py::module_::import("os");
    try {
        const py::object status =
            py::hasattr(file, "fileno") ? os_module.attr("fstat")(file.attr("fileno")()) : os_module.attr("stat")(file);
        return FileKey{status.attr("st_dev").cast<std::uint64_t>(), status.attr("st_ino").cast<std::uint64_t>()};
    } catch (py::error_already_set&) {
        return std::nullopt; // opening it raises what there is to raise
    }
}

#ifdef __linux__
// Whether any mapping of [data, data + bytes) is of the file: the system's
// list of this process's mappings, /proc/self/maps, gives each mapping's
// device (major:minor, in hex) and inode.
bool mapped_from(const void* data, std::size_t bytes, const FileKey& file)
{
    std::ifstream maps("/proc/self/maps");
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = first + bytes;
    std::string line;
    while (std::getline(maps, line)) {
        // "start-end perms offset major:minor inode path", numbers in hex
        // but the inode.
        const char* at = line.c_str();
        char* next = nullptr;
        const unsigned long long start = std::strtoull(at, &next, 16);
        const unsigned long long stop = std::strtoull(next + 1, &next, 16);
        at = std::strchr(next + 1, ' '); // past the permissions
        if (at == nullptr) {
            continue;
        }
        std::strtoull(at + 1, &next, 16); // the offset
        const auto major = static_cast<unsigned>(std::strtoul(next + 1, &next, 16));
        const auto minor = static_cast<unsigned>(std::strtoul(next + 1, &next, 16));
        const unsigned long long inode = std::strtoull(next + 1, &next, 10);
        const FileKey mapped{static_cast<std::uint64_t>(makedev(major, minor)), inode};
        if (start < end && first < stop && inode != 0 && mapped == file) {
            return true;
        }
    }
    return false;
}
#endif

// Whether the memory of a buffer is one that Python or NumPy allocated, so
// no file's mapping: its exporter, or what that views (an array's base, a
// memoryview's object), owns it. Asking the system costs more than a short
// write.
bool allocated_memory(py::handle values)
{
    const py::handle array_type = py::module_::import("array").attr("array");
    py::object object = py::reinterpret_borrow<py::object>(values);
    for (int depth = 0; depth < 64 && !object.is_none(); ++depth) {
        if (PyBytes_Check(object.ptr()) != 0 || PyByteArray_Check(object.ptr()) != 0 ||
            py::isinstance(object, array_type)) {
            return true;
        }
        if (py::isinstance<py::array>(object)) {
            const auto array = py::reinterpret_borrow<py::array>(object);
            if (array.owndata()) {
                return true;
            }
            object = array.base();
        } else if (PyMemoryView_Check(object.ptr()) != 0) {
            object = object.attr("obj");
        } else {
            return false;
        }
    }
    return false;
}

// Whether the values lie in a mapping of the file: by the system's list of
// mappings where there is one, and by numpy.memmap's own record of its file
// everywhere.
bool source_mapped_from(py::handle values, const HeldBuffer& held, const FileKey& file)
{
    if (allocated_memory(values)) {
        return false;
    }
#ifdef __linux__
    if (held.bytes() > 0 && mapped_from(held.data(), held.bytes(), file)) {
        return true;
    }
#else
    static_cast<void>(held);
#endif
    const py::object filename = py::getattr(values, "filename", py::none());
    if (filename.is_none() || !py::hasattr(values, "_mmap")) {
        return false;
    }
    return existing_file(filename) == std::optional<FileKey>(file);
}

// Refuses a destination that the values to write are mapped from before it
// is truncated: the writes would cut the source short under the reads (a
// mapped file cut short ends the process by SIGBUS), as the programs refuse
// their source for a destination.
FileArgument::BeforeOpening refusing_the_source(py::handle values, const HeldBuffer& held, const char* parameter)
{
    return [values, &held, parameter](const std::string& name, const py::object& file) {
        const std::optional<FileKey> destination = existing_file(file);
        if (!destination || !source_mapped_from(values, held, *destination)) {
            return;
        }
        const py::object error = py::reinterpret_borrow<py::object>(errors.same_file)(
            name + " is the file that the " + parameter + " are mapped from; it is left as it was");
        raise_error(errors.same_file, error);
    };
}

template <typename Write>
void write_form(const py::object& file, const FileArgument::BeforeOpening& before_opening, Write write_values)
{
    FileArgument argument(file, FileArgument::Mode::write, "file", before_opening);
    FileSink sink(argument.file());
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[pcmz::writer_buffer_bytes]);
    bool written = false;
    {
        const ReleasedGil unlocked;
        pcmz::ByteWriter writer;
        pcmz::start_byte_writer(writer, sink, buffer.get());
        written = write_values(writer) && pcmz::flush_byte_writer(writer);
    }
    if (!written) {
        sink.raise_if_failed();
        raise_os_error(argument.name() + " could not be written");
    }
    argument.close();
}

void write_samples(const py::object& file, const py::object& samples, const py::object& form)
{
    const InsideCall call;
    const pcmz::Form chosen = form_of(form);
    const HeldBuffer values(samples, Item::sample, "samples", /*writable=*/false);
    write_form(file, refusing_the_source(samples, values, "samples"), [&](pcmz::ByteWriter& writer) {
        return pcmz::write_sample_form(writer, chosen, static_cast<const pcmz::Sample*>(values.data()), values.count());
    });
}

void write_codes(const py::object& file, const py::object& codes, const py::object& form)
{
    const InsideCall call;
    const pcmz::Form chosen = form_of(form);
    const HeldBuffer values(codes, Item::code, "codes", /*writable=*/false);
    write_form(file, refusing_the_source(codes, values, "codes"), [&](pcmz::ByteWriter& writer) {
        return pcmz::write_code_form(writer, chosen, static_cast<const pcmz::Code*>(values.data()), values.count());
    });
}

// ---- WAV -------------------------------------------------------------------

// Collects the data chunk's bytes straight into the bytes object that
// read_wav returns, made larger (with the GIL) as they come; a bytes object
// may be resized until anyone else has seen it.
class BytesSink final : public io::ByteSink {
public:
    explicit BytesSink(std::size_t capacity)
        : bytes_(py::reinterpret_steal<py::object>(
              PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(std::max<std::size_t>(capacity, 1)))))
    {
        if (!bytes_) {
            throw py::error_already_set();
        }
        capacity_ = std::max<std::size_t>(capacity, 1);
    }

    bool write_all(const void* bytes, std::size_t count) override
    {
        if (capacity_ - size_ < count && !grow(std::max(2 * capacity_, size_ + count))) {
            return false;
        }
        std::memcpy(PyBytes_AS_STRING(bytes_.ptr()) + size_, bytes, count);
        size_ += count;
        return true;
    }
    bool flush() override { return true; }
    bool short_of_memory() const { return short_of_memory_; }

    // The bytes written, the room beyond them given back; with the GIL.
    py::bytes finish()
    {
        if (!grow(size_)) {
            throw py::error_already_set();
        }
        return py::reinterpret_steal<py::bytes>(bytes_.release());
    }

private:
    bool grow(std::size_t capacity)
    {
        const TakenGil gil;
        PyObject* bytes = bytes_.release().ptr();
        if (_PyBytes_Resize(&bytes, static_cast<py::ssize_t>(capacity)) != 0) {
            // The object is gone; the MemoryError is what the caller sees.
            PyErr_Clear();
            short_of_memory_ = true;
            capacity_ = size_ = 0;
            return false;
        }
        bytes_ = py::reinterpret_steal<py::object>(bytes);
        capacity_ = capacity;
        return true;
    }

    py::object bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool short_of_memory_ = false;
};

struct WavData {
    py::bytes data;
    riffpeel::WavFormat format;
    std::string name;
    py::object samples; // made on the first access of .samples
};

py::object optional_field(const WavData& wav, std::uint32_t value)
{
    return wav.format.present ? py::object(py::int_(value)) : py::object(py::none());
}

std::string channels_text(const riffpeel::WavFormat& format)
{
    return std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
}

py::object wav_frames(const WavData& wav)
{
    if (!wav.format.present || wav.format.block_align == 0) {
        return py::none();
    }
    return py::int_(static_cast<std::size_t>(py::len(wav.data)) / wav.format.block_align);
}

// The samples of the data, made once: one row a frame where there is more
// than one channel, as NumPy's audio readers give them.
py::object wav_samples(WavData& wav)
{
    const InsideCall call;
    if (!wav.samples.is_none()) {
        return wav.samples;
    }
    if (!wav.format.present) {
        throw py::value_error(wav.name + " has no fmt chunk before its data: what its bytes are is not known; .data " +
                              "has them");
    }
    if (!riffpeel::is_16_bit_pcm(wav.format)) {
        throw py::value_error(wav.name + " holds " + riffpeel::format_name(wav.format) + ", " +
                              channels_text(wav.format) + ", " + std::to_string(wav.format.rate) +
                              " Hz, not 16-bit PCM: .data has its bytes as they are");
    }
    const std::string_view bytes = wav.data.cast<std::string_view>();
    GrowingBytes copy(bytes.size());
    std::memcpy(copy.room(bytes.size()), bytes.data(), bytes.size());
    copy.commit(bytes.size());
    py::array samples = samples_of_bytes(copy);
    if (bytes.size() % 2 != 0) {
        raise_half_sample(wav.name + "'s data chunk", bytes.size(), samples);
    }
    const std::size_t channels = wav.format.channels;
    if (channels > 1) {
        const std::size_t count = bytes.size() / 2;
        if (count % channels != 0) {
            throw py::value_error(wav.name + "'s data chunk ends inside a frame: " + std::to_string(count) +
                                  " samples, not a whole number of frames of " + channels_text(wav.format) +
                                  "; .data has its bytes");
        }
        samples = samples.attr("reshape")(py::make_tuple(count / channels, channels));
    }
    // Shared by every access: read-only, so that no access sees another's
    // changes.
    samples.attr("setflags")(py::arg("write") = false);
    wav.samples = samples;
    return samples;
}

// What pickle keeps of a WavData, and makes one of again.
py::tuple wav_state(const WavData& wav)
{
    const riffpeel::WavFormat& f = wav.format;
    return py::make_tuple(wav.data, wav.name,
                          py::make_tuple(f.present, f.tag, f.channels, f.rate, f.block_align, f.bits, f.has_extension,
                                         f.valid_bits, f.subformat));
}

WavData wav_of_fields(const py::tuple& state)
{
    constexpr std::size_t format_fields = 9;
    const auto fields = state[2].cast<py::tuple>();
    if (fields.size() != format_fields) {
        throw py::cast_error();
    }
    riffpeel::WavFormat format;
    format.present = fields[0].cast<bool>();
    format.tag = fields[1].cast<std::uint16_t>();
    format.channels = fields[2].cast<std::uint16_t>();
    format.rate = fields[3].cast<std::uint32_t>();
    format.block_align = fields[4].cast<std::uint16_t>();
    format.bits = fields[5].cast<std::uint16_t>();
    format.has_extension = fields[6].cast<bool>();
    format.valid_bits = fields[7].cast<std::uint16_t>();
    format.subformat = fields[8].cast<std::uint16_t>();
    return WavData{state[0].cast<py::bytes>(), format, state[1].cast<std::string>(), py::none()};
}

WavData wav_of_state(const py::tuple& state)
{
    try {
        if (state.size() != 3) {
            throw py::cast_error();
        }
        return wav_of_fields(state);
    } catch (py::builtin_exception&) { // a cast refused
        throw py::value_error("a WavData's state holds its data (bytes), name (str) and format fields (ints)");
    }
}

std::string wav_repr(const WavData& wav)
{
    const std::string size = std::to_string(py::len(wav.data)) + " bytes";
    if (!wav.format.present) {
        return "<pcmz.WavData: no fmt chunk, " + size + ">";
    }
    return "<pcmz.WavData: " + riffpeel::format_name(wav.format) + ", " + channels_text(wav.format) + ", " +
           std::to_string(wav.format.rate) + " Hz, " + size + ">";
}

[[noreturn]] void raise_wav_error(const std::string& message, const std::string& reason)
{
    const py::object error = py::reinterpret_borrow<py::object>(errors.wav)(message);
    error.attr("reason") = reason;
    raise_error(errors.wav, error);
}

// Whether what is left of the file after the data may be read: a pipe may
// hold more for another reader, as riffpeel leaves standard input.
bool may_read_past_data(FileArgument& argument, bool regular)
{
    if (regular) {
        return true;
    }
    const py::object seekable = py::getattr(argument.file(), "seekable", py::none());
    if (seekable.is_none()) {
        return false;
    }
    const py::object answer = seekable();
    return answer.is(py::bool_(true));
}

WavData read_wav(const py::object& file)
{
    const InsideCall call;
    FileArgument argument(file, FileArgument::Mode::read, "file");
    FileSource source(argument.file());
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    if (!buffer.bytes) {
        throw std::bad_alloc();
    }
    // Room for the whole data chunk where the file's size bounds it.
    const std::optional<std::size_t> file_size = argument.regular_size();
    const std::string& name = argument.name();
    // No destination to name: the data stays in memory, as riffpeel's does
    // on its standard output.
    const riffpeel::RunNames names{name.c_str(), "-", !file_size.has_value()};
    const riffpeel::PastTheData past = may_read_past_data(argument, file_size.has_value())
                                           ? riffpeel::PastTheData::counted
                                           : riffpeel::PastTheData::unread;
    // What follows the data is walked, its chunks' bodies sought over.
    source.set_repositionable(past == riffpeel::PastTheData::counted);
    BytesSink sink(file_size.value_or(first_capacity));
    riffpeel::WavLocation location;
    riffpeel::CopyResult copied;
    {
        const ReleasedGil unlocked;
        location = riffpeel::find_data_chunk(source, buffer);
        if (location.status == riffpeel::WavStatus::found) {
            copied = riffpeel::copy_data_chunk(source, sink, location, buffer, past);
        }
    }
    switch (location.status) {
    case riffpeel::WavStatus::not_wav: {
        const std::string reason = riffpeel::not_wav_reason(location);
        raise_wav_error(name + " is not a WAV file: " + reason, reason);
    }
    case riffpeel::WavStatus::no_data_chunk: {
        const std::string reason = riffpeel::no_data_reason(location);
        raise_wav_error(name + " has no data chunk: " + reason, reason);
    }
    case riffpeel::WavStatus::read_error:
        raise_read_error(source, name);
    case riffpeel::WavStatus::found:
        break;
    }
    if (sink.short_of_memory()) {
        throw std::bad_alloc();
    }
    warn(errors.wav_warning, riffpeel::format_warning(names, location));
    warn(errors.wav_warning, riffpeel::left_over_warning(names, location, copied));
    warn(errors.wav_warning, riffpeel::placeholder_warning(names, location, copied));
    if (copied.status == riffpeel::CopyStatus::read_error) {
        raise_read_error(source, name);
    }
    argument.close();
    return WavData{sink.finish(), location.format, name, py::none()};
}

// ---- writing WAV -------------------------------------------------------------

// The most data a RIFF file holds: its size field counts 36 bytes of
// header with the data.
constexpr std::uint64_t riff_data_at_most = 0xFFFFFFFFU - 36;

void put_le(std::string& header, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        header += static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

// The header of a 16-bit PCM WAV file of `data_bytes` bytes of data: RIFF,
// or RF64 with its ds64 chunk where the sizes do not fit in 32 bits.
std::string wav_header(std::uint64_t data_bytes, std::uint16_t channels, std::uint32_t rate, std::uint64_t riff_most)
{
    const auto block_align = static_cast<std::uint16_t>(2 * channels);
    const bool rf64 = data_bytes > riff_most;
    std::string header = rf64 ? "RF64" : "RIFF";
    put_le(header, rf64 ? 0xFFFFFFFFU : 36 + data_bytes, 4);
    header += "WAVE";
    if (rf64) {
        header += "ds64";
        put_le(header, 28, 4);
        put_le(header, 72 + data_bytes, 8); // the RIFF size: all but the first 8 bytes
        put_le(header, data_bytes, 8);
        put_le(header, data_bytes / block_align, 8); // frames
        put_le(header, 0, 4);                        // no table of other chunks' sizes
    }
    header += "fmt ";
    put_le(header, 16, 4);
    put_le(header, 1, 2); // PCM
    put_le(header, channels, 2);
    put_le(header, rate, 4);
    put_le(header, std::uint64_t{rate} * block_align, 4);
    put_le(header, block_align, 2);
    put_le(header, 16, 2);
    header += "data";
    put_le(header, rf64 ? 0xFFFFFFFFU : data_bytes, 4);
    return header;
}

std::uint16_t channels_of(const HeldBuffer& values)
{
    const Py_buffer& view = values.view();
    if (view.ndim == 1) {
        return 1;
    }
    // The byte rate, rate times 2 a sample of each channel, fits in 32 bits.
    constexpr py::ssize_t most_channels = 32767;
    if (view.ndim != 2 || view.shape[1] < 1 || view.shape[1] > most_channels) {
        throw py::value_error("samples must be 1-D (one channel) or 2-D (frames, channels) of 1 to 32767 channels; "
                              "given shape " +
                              shape_text(view));
    }
    return static_cast<std::uint16_t>(view.shape[1]);
}

std::uint32_t rate_of(const py::object& rate, std::uint16_t channels)
{
    const std::uint64_t most = 0xFFFFFFFFU / (2U * channels);
    if (!PyLong_Check(rate.ptr()) || PyBool_Check(rate.ptr()) || rate.cast<py::int_>() < py::int_(1) ||
        rate.cast<py::int_>() > py::int_(most)) {
        throw py::value_error("rate must be an int from 1 to " + std::to_string(most) + " for " +
                              std::to_string(channels) + (channels == 1 ? " channel" : " channels") + "; given " +
                              shown(rate));
    }
    return rate.cast<std::uint32_t>();
}

void write_wav_within(const py::object& file, const py::object& samples, const py::object& rate,
                      std::uint64_t riff_most)
{
    const InsideCall call;
    const HeldBuffer values(samples, Item::sample, "samples", /*writable=*/false);
    const std::uint16_t channels = channels_of(values);
    const std::string header = wav_header(values.bytes(), channels, rate_of(rate, channels), riff_most);
    write_form(file, refusing_the_source(samples, values, "samples"), [&](pcmz::ByteWriter& writer) {
        unsigned char* room = pcmz::reserve_bytes(writer, header.size());
        if (room == nullptr) {
            return false;
        }
        std::copy(header.begin(), header.end(), room);
        pcmz::commit_bytes(writer, header.size());
        return pcmz::write_sample_form(writer, pcmz::Form::binary, static_cast<const pcmz::Sample*>(values.data()),
                                       values.count());
    });
}

void write_wav(const py::object& file, const py::object& samples, const py::object& rate)
{
    write_wav_within(file, samples, rate, riff_data_at_most);
}

// ---- the module -------------------------------------------------------------

PyObject* new_error(const char* name, const char* doc, PyObject* base)
{
    PyObject* type = PyErr_NewExceptionWithDoc(name, doc, base, nullptr);
    if (type == nullptr) {
        throw py::error_already_set();
    }
    return type;
}

} // namespace

} // namespace pcmz_python

#include "docstrings.h"

PYBIND11_MODULE(_pcmz, module)
{
    namespace py = pybind11;
    using namespace pcmz_python;
    py::options options;
    options.disable_function_signatures();

    module.doc() = "The pcmz codec and stream forms (the package pcmz re-exports all of it).";
    module.attr("__version__") = PCMZ_VERSION_TEXT;
    guard_the_exit();
    define_programs(module);

    errors.format = new_error("pcmz.FormatError", docs::format_error, PyExc_ValueError);
    errors.half_sample = new_error("pcmz.HalfSampleError", docs::half_sample_error, PyExc_ValueError);
    errors.wav = new_error("pcmz.WavError", docs::wav_error, PyExc_ValueError);
    module.attr("FormatError") = py::handle(errors.format);
    module.attr("HalfSampleError") = py::handle(errors.half_sample);
    module.attr("WavError") = py::handle(errors.wav);
    errors.wav_warning = new_error("pcmz.WavWarning", docs::wav_warning, PyExc_UserWarning);
    module.attr("WavWarning") = py::handle(errors.wav_warning);
    errors.container_warning = new_error("pcmz.ContainerWarning", docs::container_warning, PyExc_UserWarning);
    module.attr("ContainerWarning") = py::handle(errors.container_warning);
    errors.form_warning = new_error("pcmz.FormWarning", docs::form_warning, PyExc_UserWarning);
    module.attr("FormWarning") = py::handle(errors.form_warning);
    errors.same_file = new_error("pcmz.SameFileError", docs::same_file_error,
                                 py::module_::import("shutil").attr("SameFileError").ptr());
    module.attr("SameFileError") = py::handle(errors.same_file);

    module.def("encode", &encode, py::arg("samples"), py::arg("out") = py::none(), docs::encode);
    module.def("decode", &decode, py::arg("codes"), py::arg("out") = py::none(), docs::decode);
    module.def("read_samples", &read_samples, py::arg("file"), py::arg("form") = "binary", docs::read_samples);
    module.def("read_codes", &read_codes, py::arg("file"), py::arg("form") = "binary", docs::read_codes);
    module.def("write_samples", &write_samples, py::arg("file"), py::arg("samples"), py::arg("form") = "binary",
               docs::write_samples);
    module.def("write_codes", &write_codes, py::arg("file"), py::arg("codes"), py::arg("form") = "binary",
               docs::write_codes);
    module.def("read_wav", &read_wav, py::arg("file"), docs::read_wav);
    module.def("write_wav", &write_wav, py::arg("file"), py::arg("samples"), py::arg("rate"), docs::write_wav);
    // write_wav with the most data written as RIFF given, for the tests to
    // write RF64 without 4 GiB.
    module.def("_write_wav_within", &write_wav_within, py::arg("file"), py::arg("samples"), py::arg("rate"),
               py::arg("riff_data_at_most"));

    py::class_<WavData>(module, "WavData", docs::wav_data)
        .def_property_readonly(
            "data", [](const WavData& wav) { return wav.data; }, docs::wav_data_field)
        .def_property_readonly(
            "format", [](const WavData& wav) { return optional_field(wav, wav.format.tag); }, docs::wav_format)
        .def_property_readonly(
            "format_name",
            [](const WavData& wav) {
                return wav.format.present ? py::object(py::str(riffpeel::format_name(wav.format)))
                                          : py::object(py::none());
            },
            docs::wav_format_name)
        .def_property_readonly(
            "channels", [](const WavData& wav) { return optional_field(wav, wav.format.channels); }, docs::wav_channels)
        .def_property_readonly(
            "rate", [](const WavData& wav) { return optional_field(wav, wav.format.rate); }, docs::wav_rate)
        .def_property_readonly(
            "bits", [](const WavData& wav) { return optional_field(wav, wav.format.bits); }, docs::wav_bits)
        .def_property_readonly("frames", &wav_frames, docs::wav_frames)
        .def_property_readonly("samples", &wav_samples, docs::wav_samples)
        .def(py::pickle(&wav_state, &wav_of_state))
        .def("__repr__", &wav_repr);
    module.attr("WavData").attr("__module__") = "pcmz";
}
