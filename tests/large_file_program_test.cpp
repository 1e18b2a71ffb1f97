// SPDX-License-Identifier: MIT
// Both programs on sources over 4 GiB, which a 32-bit build opens only with
// 64-bit file offsets and converts whole only if it counts in 64 bits. The
// sources are sparse and the destinations are FIFOs that the test drains and
// counts, so a run costs no disk, only the time that moving the bytes
// takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runner.h"
#include "support/programs_under_test.h"
#include "support/wav_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t four_gib = std::uint64_t{1} << 32;
constexpr std::size_t kept_tail_bytes = 16;
const std::string riffpeel_succeeded = riffpeel_under_test.succeeded("big.wav", "out.fifo");

// A file of `size` bytes that holds `head` at its start and `tail` at its
// end, and a hole, which reads as zero bytes, between them.
void write_sparse_file(const fs::path& path, const std::string& head, std::uint64_t size, const std::string& tail)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.seekp(static_cast<std::streamoff>(size - tail.size()));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    out.close();
    ASSERT_TRUE(out) << path;
    ASSERT_EQ(fs::file_size(path), size) << path;
}

struct Descriptor {
    int fd = -1;

    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    void reset()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
};

struct DrainedBytes {
    std::uint64_t count = 0;
    std::string tail; // the last kept_tail_bytes of them
};

// A FIFO that a thread reads to its end while a program writes it. The test
// holds a write end of its own until the program is done, so neither open
// waits for the other, the reader sees the end only after the program's, and
// a program that never opens the FIFO leaves nothing waiting.
class DrainedFifo {
public:
    explicit DrainedFifo(const fs::path& path)
        : made_(mkfifo(path.c_str(), S_IRUSR | S_IWUSR) == 0), held_(open(path.c_str(), O_RDWR | O_CLOEXEC)),
          read_end_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (read_end_.fd >= 0) {
#ifdef F_SETPIPE_SZ
            // Gigabytes pass faster through a larger pipe (bench/README.md);
            // the default one still works.
            fcntl(read_end_.fd, F_SETPIPE_SZ, 1 << 20);
#endif
            reader_ = std::thread([this] { drain(); });
        }
    }
    ~DrainedFifo()
    {
        finish();
    }
    DrainedFifo(const DrainedFifo&) = delete;
    DrainedFifo& operator=(const DrainedFifo&) = delete;

    bool ready() const
    {
        return made_ && held_.fd >= 0 && read_end_.fd >= 0;
    }

    // Call once the program has ended.
    DrainedBytes finish()
    {
        held_.reset();
        if (reader_.joinable()) {
            reader_.join();
        }
        return drained_;
    }

private:
    void drain()
    {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (;;) {
            const ssize_t got = read(read_end_.fd, buffer.data(), buffer.size());
            if (got <= 0) {
                return;
            }
            const auto size = static_cast<std::size_t>(got);
            drained_.count += size;
            const std::size_t taken = size < kept_tail_bytes ? size : kept_tail_bytes;
            drained_.tail.append(buffer.data() + (size - taken), taken);
            if (drained_.tail.size() > kept_tail_bytes) {
                drained_.tail.erase(0, drained_.tail.size() - kept_tail_bytes);
            }
        }
    }

    bool made_;
    Descriptor held_;
    Descriptor read_end_;
    DrainedBytes drained_;
    std::thread reader_;
};

// A hole in a file on tmpfs reads as the shared zero page; elsewhere every
// page read is first filled with zeros, 4 GiB of them.
fs::path sparse_file_parent()
{
    std::error_code error;
    return fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                : fs::temp_directory_path();
}

struct FifoRun {
    ProgramRun run;
    DrainedBytes out;
};

class LargeFiles : public ::testing::Test {
protected:
    ScratchDirectory dir{::testing::UnitTest::GetInstance()->current_test_info()->name(), sparse_file_parent()};

    // A shell command run in the directory, whatever it writes to out.fifo
    // drained and counted; the FIFO is gone afterwards.
    FifoRun run_into_fifo(const std::string& command)
    {
        FifoRun result;
        {
            DrainedFifo fifo(dir / "out.fifo");
            EXPECT_TRUE(fifo.ready());
            if (fifo.ready()) {
                result.run = run_command(command, dir.path);
            }
            result.out = fifo.finish();
        }
        fs::remove(dir / "out.fifo");
        return result;
    }

    FifoRun riffpeel_into_fifo() { return run_into_fifo(command_line(RIFFPEEL_PROGRAM, {"big.wav", "out.fifo"})); }
};

// Code 0x00 (the hole) and then codes EF E2, which decode to 0x0078 and 0x0010.
TEST_F(LargeFiles, PcmzDecodesEveryCodeOfAFileOverFourGiB)
{
    const std::uint64_t codes = four_gib + 2;
    write_sparse_file(dir / "big.cod", "", codes, "\xEF\xE2");
    DrainedFifo fifo(dir / "out.fifo");
    ASSERT_TRUE(fifo.ready());
    const ProgramRun run = run_program(PCMZ_PROGRAM, {"d", "b", "big.cod", "b", "out.fifo"}, dir.path);
    const DrainedBytes out = fifo.finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Conversion Succeed.\n\n");
    EXPECT_EQ(out.count, 2 * codes);
    EXPECT_EQ(out.tail, std::string("\x00\x80\x00\x80\x00\x80\x00\x80\x00\x80\x00\x80\x78\x00\x10\x00", 16));
}

// An RF64 data chunk whose 64-bit size in ds64 is over 4 GiB, followed by a
// chunk that is not to be copied.
TEST_F(LargeFiles, RiffpeelCopiesADataChunkOverFourGiB)
{
    // 64-bit sizes never wrap: padding after the data is not audio, and
    // what is not chunks is counted without a word of wrapping.
    const struct {
        std::string after;
        std::string errors;
    } cases[] = {
        {chunk("LIST", "INFOtail"), ""},
        {std::string(512, '\0'), ""},
        {"\x01\x02\x03", "riffpeel: warning: big.wav: 3 more bytes follow the 4294967312 that its data chunk "
                         "declares, and they are not chunks: they look like audio. Only the declared bytes are "
                         "copied; all of them, from the data chunk's start to the file's end: tail -c +81 big.wav > "
                         "out.fifo\n"},
    };
    for (const auto& c : cases) {
        const std::uint64_t data_bytes = four_gib + kept_tail_bytes;
        const std::string audio_end = "end of the audio";
        const std::string& after = c.after;
        const std::string fmt = chunk("fmt ", pcm_fmt(8));
        const std::string ds64_body_end = le_bytes(data_bytes, 8) + le_bytes(0, 4);
        const std::uint64_t header_bytes = 12 + 8 + 28 + fmt.size() + 8;
        const std::uint64_t file_bytes = header_bytes + data_bytes + after.size();
        const std::string header =
            "RF64" + le_bytes(0xFFFFFFFFU, 4) + "WAVE" +
            chunk("ds64", le_bytes(file_bytes - 8, 8) + le_bytes(data_bytes, 8) + ds64_body_end) + fmt +
            chunk_declaring("data", 0xFFFFFFFFU, "");
        ASSERT_EQ(header.size(), header_bytes);
        write_sparse_file(dir / "big.wav", header, file_bytes, audio_end + after);
        const auto [run, out] = riffpeel_into_fifo();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, riffpeel_succeeded);
        EXPECT_EQ(run.errors,
                  "riffpeel: warning: big.wav holds 8-bit unsigned PCM, 1 channel, 8000 Hz, not 16-bit PCM; "
                  "its bytes are copied as they are. 16-bit PCM of it: sox -D big.wav -b 16 -e signed-integer "
                  "big-16bit.wav\n" +
                      c.errors);
        EXPECT_EQ(out.count, data_bytes);
        EXPECT_EQ(out.tail, audio_end);
    }
}

// sox streaming 16-bit stereo to a pipe: sizes it never fills in, the data
// size 0x7FFFF000, and then more audio than that, here 11190.272 seconds at
// 48 kHz. Every byte is copied, from the file and from a pipe; from the
// pipe, where that is a guess from one buffer, a warning says so.
TEST_F(LargeFiles, RiffpeelCopiesASoxStreamPastItsPlaceholderSize)
{
    const std::uint64_t audio_bytes = 2148532224ULL;
    const std::string audio_end = "end of the audio";
    const std::string header = "RIFF" + le_bytes(0x7FFFF024U, 4) + "WAVE" + chunk("fmt ", fmt_body(1, 2, 48000, 16)) +
                               chunk_declaring("data", 0x7FFFF000U, "");
    write_sparse_file(dir / "big.wav", header, header.size() + audio_bytes, audio_end);
    for (const std::string& source : {std::string("big.wav"), std::string("-")}) {
        const std::string command = command_line(RIFFPEEL_PROGRAM, {source, "out.fifo"});
        const auto [run, out] = run_into_fifo(source == "-" ? "cat big.wav | " + command : command);
        EXPECT_EQ(run.status, 0) << source;
        const std::string guessed = "riffpeel: warning: -: 1052672 more bytes followed the 2147479552 that its data "
                                    "chunk declares, the size sox gives a stream it cannot size, and were copied as "
                                    "audio, since they are not the stream's last chunks as far as its next 1048576 "
                                    "bytes show\n";
        EXPECT_EQ(run.errors, source == "-" ? guessed : "") << source;
        EXPECT_EQ(out.count, audio_bytes) << source;
        EXPECT_EQ(out.tail, audio_end) << source;
    }
}

// sox's WAV file of 4,300,800,000 audio bytes, whose sizes it stores modulo
// 2^32: the declared bytes are copied, and the rest is counted and said.
TEST_F(LargeFiles, RiffpeelCountsTheAudioPastASizeThatWrappedAround)
{
    const std::uint64_t audio_bytes = 4300800000ULL;
    const std::uint64_t declared = audio_bytes % four_gib;
    const std::string header = "RIFF" + le_bytes(declared + 36, 4) + "WAVE" + chunk("fmt ", fmt_body(1, 2, 48000, 16)) +
                               chunk_declaring("data", static_cast<std::uint32_t>(declared), "");
    write_sparse_file(dir / "big.wav", header, header.size() + audio_bytes, "end");
    const auto [run, out] = riffpeel_into_fifo();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, riffpeel_succeeded);
    EXPECT_EQ(out.count, declared);
    EXPECT_EQ(run.errors, "riffpeel: warning: big.wav: 4294967296 more bytes follow the 5832704 that its data chunk "
                          "declares, and they are not chunks: they look like audio, of a file over 4 GiB whose sizes "
                          "wrapped around at 32 bits. Only the declared bytes are copied; all of them, from the data "
                          "chunk's start to the file's end: tail -c +45 big.wav > out.fifo\n");
}

// The same with an id3 chunk after the audio, at the 4 GiB past the
// declared size where a wrapped size puts its end: the chunk is not counted,
// and the command given takes the audio alone, as it runs.
TEST_F(LargeFiles, RiffpeelLeavesTheChunksAfterAWrappedSizeOut)
{
    const std::uint64_t audio_bytes = 4300800000ULL;
    const std::uint64_t declared = audio_bytes % four_gib;
    const std::string header = "RIFF" + le_bytes(declared + 36, 4) + "WAVE" + chunk("fmt ", fmt_body(1, 2, 48000, 16)) +
                               chunk_declaring("data", static_cast<std::uint32_t>(declared), "");
    const std::string audio_end = "end of the audio";
    const std::string id3 = chunk("id3 ", "ID3" + std::string(997, '\x05'));
    // Audio that is not silence at once after the declared bytes.
    write_sparse_file(dir / "big.wav", header + "\x01\x02", header.size() + audio_bytes + id3.size(), audio_end + id3);
    const auto [run, out] = riffpeel_into_fifo();
    EXPECT_EQ(out.count, declared);
    EXPECT_EQ(run.status, 0);
    const std::string command = "tail -c +45 big.wav | head -c 4300800000 > out.fifo";
    EXPECT_EQ(run.errors, "riffpeel: warning: big.wav: 4294967296 more bytes follow the 5832704 that its data chunk "
                          "declares, and they are not chunks: they look like audio, of a file over 4 GiB whose sizes "
                          "wrapped around at 32 bits. Only the declared bytes are copied; all of them, from the data "
                          "chunk's start to the chunks after them: " +
                              command + "\n");
    const auto [tail_run, all] = run_into_fifo(command);
    EXPECT_EQ(tail_run.status, 0);
    EXPECT_EQ(all.count, audio_bytes);
    EXPECT_EQ(all.tail, audio_end);
}

// A finished file whose data is exactly sox's placeholder size, followed by
// its last chunk, of any size: the chunk is never copied as audio. From a
// pipe, where only one buffer can be looked at, a chunk larger than that is
// copied, and the warning says how much.
TEST_F(LargeFiles, RiffpeelCopiesNoChunkAfterDataOfThePlaceholderSize)
{
    const std::uint64_t declared = 0x7FFFF000U;
    const std::string header = "RIFF" + le_bytes(0x7FFFF024U, 4) + "WAVE" + chunk("fmt ", fmt_body(1, 2, 48000, 16)) +
                               chunk_declaring("data", static_cast<std::uint32_t>(declared), "");
    const std::uint64_t mib = std::uint64_t{1} << 20U;
    const struct {
        const char* name;
        std::string after;
    } cases[] = {
        {"a 2 MiB LIST chunk", chunk("LIST", "INFO" + std::string(2 * mib - 4, 'i'))},
        {"a 3 MiB id3 chunk", chunk("id3 ", "ID3" + std::string(3 * mib - 3, '\x01'))},
        {"a trailer of exactly 1 MiB", chunk("LIST", "INFO" + std::string(mib - 12, 't'))},
    };
    for (const auto& c : cases) {
        write_sparse_file(dir / "big.wav", header, header.size() + declared + c.after.size(), c.after);
        for (const std::string& source : {std::string("big.wav"), std::string("-")}) {
            const std::string command = command_line(RIFFPEEL_PROGRAM, {source, "out.fifo"});
            const auto [run, out] = run_into_fifo(source == "-" ? "cat big.wav | " + command : command);
            EXPECT_EQ(run.status, 0) << c.name << ", " << source;
            const bool guessed = source == "-" && c.after.size() > mib;
            EXPECT_EQ(out.count, declared + (guessed ? c.after.size() : 0)) << c.name << ", " << source;
            const std::string warning =
                guessed ? "riffpeel: warning: -: " + std::to_string(c.after.size()) +
                              " more bytes followed the 2147479552 that its data chunk declares, the size sox gives "
                              "a stream it cannot size, and were copied as audio, since they are not the stream's "
                              "last chunks as far as its next 1048576 bytes show\n"
                        : "";
            EXPECT_EQ(run.errors, warning) << c.name << ", " << source;
        }
    }
}

// The same-file check reads the file's status, which a 32-bit build gets
// only in 64 bits for a file this large.
TEST_F(LargeFiles, SourceOverFourGiBIsRefusedAsDestination)
{
    const std::uint64_t size = four_gib + 4;
    write_sparse_file(dir / "big.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("data", "abcd")}), size,
                      "tail");
    fs::create_symlink("big.wav", dir / "link.wav");
    for (const ProgramUnderTest& program : {pcmz_under_test, riffpeel_under_test}) {
        const ProgramRun run = run_program(program.path, program.arguments("big.wav", "link.wav"), dir.path);
        EXPECT_EQ(run.status, 3) << program.name;
        EXPECT_EQ(run.output, program.is_source("big.wav", "link.wav"));
        EXPECT_EQ(fs::file_size(dir / "big.wav"), size) << program.name;
    }
}

} // namespace
