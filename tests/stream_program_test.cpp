// SPDX-License-Identifier: MIT
// Both programs in pipelines and scripts: `-` and the other names of the
// standard streams, where the messages go, the reasons on standard error,
// the same file under every kind and name, faults on both sides at once,
// and the faults a system can throw at a run (interrupted calls, a failing
// stat, a terminal, a small stack, closed standard descriptors).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/wav_builder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cstdlib>
#endif

namespace fs = std::filesystem;

namespace {

const std::string samples("\x00\x00\x64\x00", 4); // 0 and 100
const std::string codes = "\xEF\xE2";
const std::string code_text = "E2EF\n";
const std::string wav = wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", samples)});
const std::string succeeded = "Conversion Succeed.\n\n";

std::string riffpeel_opened(const std::string& source, const std::string& destination)
{
    return riffpeel_banner + "The source file " + source + " was opened\nThe output file " + destination +
           " was opened\n";
}

// Samples spread over every value, as little-endian binary of `bytes` bytes
// and as the sample text of the same samples.
struct SampleForms {
    std::string binary;
    std::string text;
};

[[maybe_unused]] SampleForms sample_forms(std::size_t bytes)
{
    SampleForms forms;
    for (unsigned i = 0; forms.binary.size() < bytes; ++i) {
        const auto word = static_cast<std::uint16_t>(i * 40503U);
        forms.binary.push_back(static_cast<char>(word & 0xFFU));
        forms.binary.push_back(static_cast<char>(word >> 8U));
        char line[8];
        std::snprintf(line, sizeof line, "%04X\n", static_cast<unsigned>(word));
        forms.text += line;
    }
    return forms;
}

class Streams : public ::testing::Test {
protected:
    ScratchDirectory dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};

    void SetUp() override
    {
        write_file(dir / "in.raw", samples);
        write_file(dir / "in.wav", wav);
    }

    ProgramRun shell(const std::string& command) const { return run_command(command, dir.path); }

    static std::string pcmz(const std::vector<std::string>& arguments) { return command_line(PCMZ_PROGRAM, arguments); }

    static std::string riffpeel(const std::vector<std::string>& arguments)
    {
        return command_line(RIFFPEEL_PROGRAM, arguments);
    }
};

#ifndef _WIN32
// A destination that is standard output gets the data alone; the messages,
// the same texts, go to standard error. `out > out` is standard output too.
TEST_F(Streams, StandardOutputAsDestinationGetsOnlyTheData)
{
    const struct {
        std::string command;
        std::string file; // where the data lands; empty: standard output
        std::string data;
        std::string messages;
    } cases[] = {
        {pcmz({"e", "b", "in.raw", "b", "-"}), "", codes, succeeded},
        {pcmz({"e", "b", "in.raw", "t", "/dev/stdout"}), "", code_text, succeeded},
        {pcmz({"e", "b", "in.raw", "b", "/dev/fd/1"}), "", codes, succeeded},
        {pcmz({"e", "b", "in.raw", "b", "out"}) + " > out", "out", codes, succeeded},
        {pcmz({"e", "b", "-", "t", "-"}) + " < in.raw", "", code_text, succeeded},
        {riffpeel({"in.wav", "-"}), "", samples, riffpeel_opened("in.wav", "-")},
        {riffpeel({"in.wav", "/dev/stdout"}), "", samples, riffpeel_opened("in.wav", "/dev/stdout")},
        {riffpeel({"in.wav", "out"}) + " > out", "out", samples, riffpeel_opened("in.wav", "out")},
        {riffpeel({"-", "out.raw"}) + " < in.wav", "out.raw", samples, ""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(c.command);
        EXPECT_EQ(run.status, 0) << c.command;
        if (c.file.empty()) {
            EXPECT_EQ(run.output, c.data) << c.command;
            EXPECT_EQ(run.errors, c.messages) << c.command;
        } else if (c.messages.empty()) {
            // Standard input is the source: the messages stay on standard output.
            EXPECT_EQ(read_file(dir / c.file), c.data) << c.command;
            EXPECT_EQ(run.output, riffpeel_opened("-", c.file)) << c.command;
            EXPECT_EQ(run.errors, "") << c.command;
        } else {
            EXPECT_EQ(read_file(dir / c.file), c.data) << c.command;
            EXPECT_EQ(run.output, "") << c.command;
            EXPECT_EQ(run.errors, c.messages) << c.command;
        }
    }
}

TEST_F(Streams, OneProgramPipedIntoTheOther)
{
    const ProgramRun run =
        shell(riffpeel({"in.wav", "/dev/stdout"}) + " | " + pcmz({"e", "b", "/dev/stdin", "t", "x.txt"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "x.txt"), code_text);
    EXPECT_EQ(run.output, succeeded);
    EXPECT_EQ(run.errors, riffpeel_opened("in.wav", "/dev/stdout"));

    const ProgramRun back = shell(pcmz({"d", "t", "x.txt", "b", "-"}) + " | " + pcmz({"e", "b", "-", "t", "-"}));
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.output, "EDE0\n"); // the decoded 120 and 16, encoded again
    EXPECT_EQ(back.errors, succeeded + succeeded);
}

// A destination that takes no more, its reader gone before the end (`|
// head`) or the file size limit reached (`ulimit -f`), leaves the run a
// write error with its reason, not a death by SIGPIPE or SIGXFSZ: a script
// sees status 5, and what fitted is kept.
TEST_F(Streams, ADestinationThatTakesNoMoreIsAWriteError)
{
    const std::string many_samples(std::size_t{8} << 20U, '\x11');
    write_file(dir / "big.raw", many_samples);
    write_file(dir / "big.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", many_samples)}));
    const std::string reader_gone = " | head -c 1 > /dev/null";
    // 1024 blocks of 512 bytes or of 1 KiB, as the shell counts them.
    const std::string size_limit = "ulimit -f 1024 && ";
    const struct {
        std::string before;
        std::string command;
        std::string after;
        std::string message;
        std::string reason;
    } cases[] = {
        {"", pcmz({"e", "b", "big.raw", "t", "-"}), reader_gone, "File(-) Write Error.\n", "pcmz: -: Broken pipe\n"},
        {"", pcmz({"d", "b", "big.raw", "b", "-"}), reader_gone, "File(-) Write Error.\n", "pcmz: -: Broken pipe\n"},
        {"", riffpeel({"big.wav", "-"}), reader_gone, "The output file - could not be written\n",
         "riffpeel: -: Broken pipe\n"},
        {size_limit, pcmz({"e", "b", "big.raw", "t", "out"}), "", "File(out) Write Error.\n",
         "pcmz: out: File too large\n"},
        {size_limit, pcmz({"d", "b", "big.raw", "b", "out"}), "", "File(out) Write Error.\n",
         "pcmz: out: File too large\n"},
        {size_limit, riffpeel({"big.wav", "out"}), "", "The output file out could not be written\n",
         "riffpeel: out: File too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + c.command + c.after);
        fs::remove(dir / "out");
        const ProgramRun run = shell(c.before + "{ " + c.command + " 2> errors; echo $? > status; }" + c.after);
        EXPECT_EQ(read_file(dir / "status"), "5\n");
        const std::string errors = read_file(dir / "errors");
        EXPECT_NE((run.output + errors).find(c.message), std::string::npos) << run.output << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        if (c.after.empty()) {
            EXPECT_GT(fs::file_size(dir / "out"), 0U);
            EXPECT_LE(fs::file_size(dir / "out"), std::uintmax_t{1} << 20U);
        }
    }
}

// Each failure, of every status, adds its reason on standard error (the
// system's where it has one); `> /dev/null` keeps it visible and a success
// prints nothing there.
TEST_F(Streams, EveryFailureGivesAReasonOnStandardError)
{
    fs::create_directory(dir / "folder");
    write_file(dir / "half.raw", "\x01\x02\x03");
    const struct {
        std::string command;
        int status;
        std::string reason;
    } cases[] = {
        {pcmz({"e", "b", "in.raw"}), 1, "pcmz: 5 arguments expected, 3 given\n"},
        {pcmz({"x", "b", "in.raw", "b", "out"}), 1, "pcmz: \"x\" is not a direction (e or d)\n"},
        {pcmz({"e", "b", "in.raw", "b", "in.raw"}), 3,
         "pcmz: in.raw: the same file as the source, in.raw; it is left as it was\n"},
        {pcmz({"e", "b", "half.raw", "b", "out"}), 4,
         "pcmz: half.raw: an odd number of bytes: the last one is half of a 16-bit sample\n"},
        {riffpeel({"in.wav"}), 1, "riffpeel: 2 arguments expected, 1 given\n"},
        {riffpeel({"in.wav", "in.wav"}), 3,
         "riffpeel: in.wav: the same file as the source, in.wav; it is left as it was\n"},
        {pcmz({"e", "b", "missing", "b", "out"}), 2, "pcmz: missing: No such file or directory\n"},
        {pcmz({"e", "b", "folder", "b", "out"}), 2, "pcmz: folder: Is a directory\n"},
        {pcmz({"e", "b", "in.raw", "b", "folder"}), 3, "pcmz: folder: Is a directory\n"},
        {pcmz({"e", "b", "in.raw", "b", "no/out"}), 3, "pcmz: no/out: No such file or directory\n"},
        {pcmz({"e", "b", "in.raw", "b", "/dev/full"}), 5, "pcmz: /dev/full: No space left on device\n"},
        {pcmz({"e", "b", "in.raw", "b", "out"}), 0, ""},
        {riffpeel({"missing", "out"}), 2, "riffpeel: missing: No such file or directory\n"},
        {riffpeel({"folder", "out"}), 2, "riffpeel: folder: Is a directory\n"},
        {riffpeel({"in.wav", "no/out"}), 3, "riffpeel: no/out: No such file or directory\n"},
        {riffpeel({"in.wav", "/dev/full"}), 5, "riffpeel: /dev/full: No space left on device\n"},
        {riffpeel({"in.wav", "out"}), 0, ""},
        // A byte-order mark and a UTF-8 character that reach the reader a
        // byte or two a read: named as in one read.
        {"{ printf '\\357'; sleep 0.2; printf '\\273'; sleep 0.2; /usr/bin/printf '\\2770001\\n'; } | " +
             pcmz({"d", "t", "-", "b", "out"}),
         4, "pcmz: -: line 1, column 1: found a UTF-8 byte-order mark (EF BB BF): save the text without one\n"},
        {"{ printf '0001\\n\\303'; sleep 0.2; /usr/bin/printf '\\251\\n'; } | " + pcmz({"d", "t", "-", "b", "out"}), 4,
         "pcmz: -: line 2, column 1: found the character U+00E9 (UTF-8 C3 A9): the text must be ASCII\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(c.command + " > /dev/null");
        EXPECT_EQ(run.status, c.status) << c.command;
        EXPECT_EQ(run.errors, c.reason) << c.command;
    }
}

// One log that takes both streams (`> log 2>&1`) has every line where it
// was printed: each reason and warning after the message it explains.
TEST_F(Streams, OneLogHoldsEachReasonAfterItsMessage)
{
    write_file(dir / "bad.txt", "0000\nG\n");
    write_file(dir / "mulaw.wav",
               wav_file("RIFF", {chunk("fmt ", fmt_body(7, 1, 8000, 8) + le_bytes(0, 2)), chunk("data", "ab")}));
    const std::string opened = "The source file in.raw was opened\n";
    const struct {
        std::string command;
        std::string log;
    } cases[] = {
        {pcmz({"e", "t", "bad.txt", "b", "x"}), "File(bad.txt) Format Error in line 2.\n"
                                                "pcmz: bad.txt: line 2, column 1: found 'G', which cannot begin a hex "
                                                "value\n"},
        {pcmz({"e", "b", "missing", "b", "x"}),
         "File(missing) Open Error.\npcmz: missing: " + std::string(std::strerror(ENOENT)) + "\n"},
        {pcmz({"e", "b", "in.wav", "b", "x"}),
         "pcmz: warning: in.wav is a WAV file, not raw samples; its bytes are converted as they are, header "
         "included. riffpeel takes the samples out: riffpeel in.wav in.raw\n" +
             succeeded},
        {pcmz({"e", "B", "in.raw", "b", "x"}), "Usage : pcmz.exe [e/d] [b/t] SrcFileName [b/t] DestFileName\n"
                                               "                         * b or t\n\n"
                                               "pcmz: \"B\" is not a source form (b or t)\n"},
        {riffpeel({"in.raw", "x"}), riffpeel_banner + opened +
                                        "The source file in.raw is not a WAV file\n"
                                        "riffpeel: in.raw: it holds only 4 bytes, fewer than a WAV header's 12\n"},
        {riffpeel({"mulaw.wav", "x"}),
         riffpeel_opened("mulaw.wav", "x") +
             "riffpeel: warning: mulaw.wav holds mu-law, 1 channel, 8000 Hz, not 16-bit PCM; its bytes are copied as "
             "they are. 16-bit PCM of it: sox -D mulaw.wav -b 16 -e signed-integer mulaw-16bit.wav\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(c.command + " > log 2>&1");
        EXPECT_EQ(read_file(dir / "log"), c.log) << c.command;
    }
}

// Identity is that of the open files, whatever their type: a FIFO named
// twice (also by a symbolic or hard link, or as standard input that this
// program holds the only writer of) is refused at once rather than waited on
// for ever; standard input that is the destination too is refused; a
// character device may be on both sides.
TEST_F(Streams, SameFileOfEveryKindIsRefused)
{
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "soft");
    fs::create_hard_link(dir / "fifo", dir / "hard");
    const std::string timeout = "timeout 20 ";
    const std::string left = "; it is left as it was\n";
    const struct {
        std::string command;
        std::string message; // on standard output
        std::string reason;
    } cases[] = {
        {pcmz({"e", "b", "fifo", "b", "fifo"}), "File(fifo) Is The Source File.\n",
         "pcmz: fifo: the same file as the source, fifo" + left},
        {pcmz({"e", "b", "soft", "b", "hard"}), "File(hard) Is The Source File.\n",
         "pcmz: hard: the same file as the source, soft" + left},
        {pcmz({"e", "b", "-", "b", "in.raw"}) + " < in.raw", "File(in.raw) Is The Source File.\n",
         "pcmz: in.raw: the same file as the source, -" + left},
        {pcmz({"e", "b", "-", "b", "fifo"}) + " 0<> fifo", "File(fifo) Is The Source File.\n",
         "pcmz: fifo: the same file as the source, -" + left},
        {pcmz({"e", "b", "-", "b", "-"}) + " < in.raw 1<> in.raw", "",
         "File(-) Is The Source File.\npcmz: -: the same file as the source, -" + left},
        {riffpeel({"fifo", "soft"}), riffpeel_banner + "The output file soft is the source file\n",
         "riffpeel: soft: the same file as the source, fifo" + left},
        {riffpeel({"-", "fifo"}) + " 0<> fifo", riffpeel_banner + "The output file fifo is the source file\n",
         "riffpeel: fifo: the same file as the source, -" + left},
        {riffpeel({"-", "in.wav"}) + " < in.wav",
         riffpeel_banner + "The source file - was opened\nThe output file in.wav is the source file\n",
         "riffpeel: in.wav: the same file as the source, -" + left},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(timeout + c.command);
        EXPECT_EQ(run.status, 3) << c.command;
        EXPECT_EQ(run.output, c.message) << c.command;
        EXPECT_EQ(run.errors, c.reason) << c.command;
        EXPECT_EQ(read_file(dir / "in.raw"), samples) << c.command;
        EXPECT_EQ(read_file(dir / "in.wav"), wav) << c.command;
    }
    const ProgramRun null = shell(pcmz({"e", "b", "/dev/null", "b", "/dev/null"}));
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.output, succeeded);
}

// A FIFO between two programs, as source and as destination, still waits
// for the other side and carries the data.
TEST_F(Streams, FifosStillWaitForTheOtherSide)
{
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const ProgramRun run = shell("timeout 20 " + riffpeel({"in.wav", "fifo"}) + " > /dev/null & timeout 20 " +
                                 pcmz({"e", "b", "fifo", "t", "x.txt"}) + "; wait");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "x.txt"), code_text);
}

// When the source has a fault and writing fails too, both are said and the
// status is the write error's.
TEST_F(Streams, FaultsOnBothSidesAreBothReported)
{
    write_file(dir / "half.raw", "\x01\x02\x03");
    write_file(dir / "bad.txt", "0000\n0064\n12 G\n");
    const ProgramRun half = shell(pcmz({"e", "b", "half.raw", "b", "/dev/full"}));
    EXPECT_EQ(half.status, 5);
    EXPECT_EQ(half.output, "File(half.raw) Ends In Half A Sample: Last Byte Not Converted.\n"
                           "File(/dev/full) Write Error.\n");
    const ProgramRun bad = shell(pcmz({"e", "t", "bad.txt", "t", "/dev/full"}));
    EXPECT_EQ(bad.status, 5);
    EXPECT_EQ(bad.output, "File(bad.txt) Format Error in line 3.\nFile(/dev/full) Write Error.\n");
    EXPECT_EQ(bad.errors, "pcmz: bad.txt: line 3, column 4: found 'G', which cannot begin a hex value\n"
                          "pcmz: /dev/full: No space left on device\n");
}

#ifdef FAULT_LIBRARY
// The sanitizer's allocator stands where a preloaded one would.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool built_with_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool built_with_address_sanitizer = true;
#else
constexpr bool built_with_address_sanitizer = false;
#endif
#else
constexpr bool built_with_address_sanitizer = false;
#endif

// Valgrind preloads its own libraries into every program it runs, the
// test's and the ones it starts, and runs them many times slower.
bool under_valgrind()
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    return preloaded != nullptr && std::strstr(preloaded, "vgpreload") != nullptr;
}

// Runs a command with the fault injection library preloaded.
std::string with_fault(const std::string& call, int error, int skip, int every, const std::string& command)
{
    return "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 LD_PRELOAD=" + quote_argument(FAULT_LIBRARY) +
           " FAULT_CALL=" + call + " FAULT_ERRNO=" + std::to_string(error) + " FAULT_SKIP=" + std::to_string(skip) +
           " FAULT_EVERY=" + std::to_string(every) + " " + command;
}

// A large file is read in blocks as standard input is: its conversion is
// the one read from standard input, and a read that fails part-way is a
// read error, with what came before it converted and kept.
TEST_F(Streams, LargeFilesAreReadInBlocks)
{
    std::string big;
    for (unsigned i = 0; big.size() < std::size_t{5} * 1024 * 1024; ++i) {
        const auto word = static_cast<std::uint16_t>(i * 40503U);
        big.push_back(static_cast<char>(word & 0xFFU));
        big.push_back(static_cast<char>(word >> 8U));
    }
    write_file(dir / "big.raw", big);
    EXPECT_EQ(shell(pcmz({"e", "b", "big.raw", "t", "file.txt"})).status, 0);
    EXPECT_EQ(shell(pcmz({"e", "b", "-", "t", "read.txt"}) + " < big.raw").status, 0);
    EXPECT_TRUE(read_file(dir / "file.txt") == read_file(dir / "read.txt"));
    EXPECT_EQ(shell(pcmz({"d", "t", "file.txt", "b", "file.raw"})).status, 0);
    EXPECT_EQ(shell(pcmz({"d", "t", "-", "b", "read.raw"}) + " < read.txt").status, 0);
    EXPECT_TRUE(read_file(dir / "file.raw") == read_file(dir / "read.raw"));

    // The first block's samples are converted.
    EXPECT_EQ(shell(pcmz({"e", "b", "-", "b", "codes"}) + " < big.raw").status, 0);
    const ProgramRun run = shell(with_fault("read", EIO, 1, 1, pcmz({"e", "b", "big.raw", "b", "out"})));
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output, "File(big.raw) Read Error.\n");
    EXPECT_EQ(run.errors, "pcmz: big.raw: " + std::string(std::strerror(EIO)) + "\n");
    EXPECT_TRUE(read_file(dir / "out") == read_file(dir / "codes").substr(0, std::size_t{128} * 1024));
}

// Every other call of each kind interrupted, as signals would: the calls
// are made again and the run is the same as without them. A close reported
// interrupted has released its descriptor and is not made again.
TEST_F(Streams, InterruptedCallsAreRetried)
{
    for (const std::string call : {"read", "write", "open", "close"}) {
        for (const int every : {1, 2}) {
            if (every == 1 && call != "close") {
                continue; // interrupted for ever would never end
            }
            const ProgramRun encoded =
                shell(with_fault(call, EINTR, 0, every, pcmz({"e", "b", "in.raw", "t", "out.txt"})));
            EXPECT_EQ(encoded.status, 0) << call;
            EXPECT_EQ(encoded.output, succeeded) << call;
            EXPECT_EQ(read_file(dir / "out.txt"), code_text) << call;
            const ProgramRun peeled = shell(with_fault(call, EINTR, 0, every, riffpeel({"in.wav", "out.raw"})));
            EXPECT_EQ(peeled.status, 0) << call;
            EXPECT_EQ(peeled.output, riffpeel_opened("in.wav", "out.raw")) << call;
            EXPECT_EQ(read_file(dir / "out.raw"), samples) << call;
        }
    }
}

TEST_F(Streams, InjectedFaults)
{
    write_file(dir / "bad.txt", "0000\n0064\nG\n");
    write_file(dir / "keep.wav", wav);
    // 1,000 bytes of data and 3 MiB of audio after them, which the walk
    // past the data reads in its sixth read: four of the header's, one of
    // the data's through riffpeel's own buffer.
    const std::string declared(1000, '\x11');
    write_file(dir / "past.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", declared)}) +
                                     std::string(std::size_t{3} << 20U, '\x22'));
    const std::string read_error = "Input/output error";
    const struct {
        std::string call;
        int error;
        int skip;
        std::string command;
        int status;
        std::string output;
        std::string errors;
    } cases[] = {
        // The very first read failing is a read error, not a failed open.
        {"read", EIO, 0, pcmz({"e", "b", "in.raw", "b", "out"}), 4, "File(in.raw) Read Error.\n",
         "pcmz: in.raw: " + read_error + "\n"},
        {"read", EIO, 0, riffpeel({"in.wav", "out"}), 4,
         riffpeel_banner + "The source file in.wav was opened\nThe source file in.wav could not be read\n",
         "riffpeel: in.wav: " + read_error + "\n"},
        // A failing stat of either file: its identity is unknown, so it is
        // refused, and the source is never truncated.
        {"fstat", EIO, 0, riffpeel({"keep.wav", "keep.wav"}), 2,
         riffpeel_banner + "The source file keep.wav was not opened\n", "riffpeel: keep.wav: " + read_error + "\n"},
        {"fstat", EIO, 1, riffpeel({"keep.wav", "keep.wav"}), 3,
         riffpeel_banner + "The source file keep.wav was opened\nThe output file keep.wav was not opened\n",
         "riffpeel: keep.wav: " + read_error + "\n"},
        {"fstat", EIO, 1, pcmz({"e", "b", "in.raw", "b", "in.raw"}), 3, "File(in.raw) Open Error.\n",
         "pcmz: in.raw: " + read_error + "\n"},
        // A write that makes no progress is a write error, not a spin.
        {"write", 0, 0, pcmz({"e", "b", "in.raw", "b", "out"}), 5, "File(out) Write Error.\n",
         "pcmz: out: " + read_error + "\n"},
        {"write", 0, 0, "FAULT_REFUSE=copy_file_range " + riffpeel({"in.wav", "out"}), 5,
         riffpeel_opened("in.wav", "out") + "The output file out could not be written\n",
         "riffpeel: out: " + read_error + "\n"},
        // A close of the destination that fails after bad text: both said.
        {"close", EIO, 1, pcmz({"e", "t", "bad.txt", "b", "out"}), 5,
         "File(bad.txt) Format Error in line 3.\nFile(out) Write Error.\n",
         "pcmz: bad.txt: line 3, column 1: found 'G', which cannot begin a hex value\npcmz: out: " + read_error + "\n"},
        // A read that fails past the data is a read error, though the data
        // was copied whole: what follows it could not be told.
        {"read", EIO, 5, "FAULT_REFUSE=copy_file_range,splice " + riffpeel({"past.wav", "past.raw"}), 4,
         riffpeel_opened("past.wav", "past.raw") + "The source file past.wav could not be read\n",
         "riffpeel: past.wav: " + read_error + "\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(with_fault(c.call, c.error, c.skip, 1, c.command));
        EXPECT_EQ(run.status, c.status) << c.call << " " << c.command;
        EXPECT_EQ(run.output, c.output) << c.call << " " << c.command;
        EXPECT_EQ(run.errors, c.errors) << c.call << " " << c.command;
    }
    EXPECT_EQ(read_file(dir / "keep.wav"), wav);
    EXPECT_EQ(read_file(dir / "in.raw"), samples);
    EXPECT_EQ(read_file(dir / "past.raw"), declared);
}

// riffpeel moves the data inside the kernel between files and through
// pipes, and through its own buffer wherever the kernel will not or fails,
// at once or halfway: the destination gets the same bytes every time. Where
// the kernel copy is sure to be taken, a read or write of the data's that
// would fail shows that it was.
TEST_F(Streams, RiffpeelCopiesInsideTheKernelOrThroughItsBuffer)
{
    std::string data;
    for (unsigned i = 0; data.size() < std::size_t{300} * 1024 + 2; ++i) {
        data.push_back(static_cast<char>((i * 2654435761U) >> 24U));
    }
    // A chunk after the data: the copy stops at the data's end.
    write_file(dir / "big.wav",
               wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", data), chunk("LIST", "x")}));
    write_file(dir / "open.wav",
               wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk_declaring("data", 0xFFFFFFFFU, data)}));

    // Another file system for the destination, where there is one.
    std::string elsewhere;
    std::string elsewhere_source;
    struct stat here {};
    struct stat shm {};
    if (::stat(dir.path.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
        elsewhere = "/dev/shm/riffpeel-" + std::to_string(::getpid()) + ".raw";
        elsewhere_source = "/dev/shm/riffpeel-" + std::to_string(::getpid()) + ".wav";
    }
    // Between two files on ext4 the loop is the faster, and is taken.
    struct statfs system {};
    const bool ext4 = ::statfs(dir.path.c_str(), &system) == 0 && system.f_type == 0xEF53;
    const std::string file_proof = ext4 ? "" : "write";
    const struct {
        std::string name;
        std::string before; // the shell's words around riffpeel, whose data ends up in out.raw
        std::vector<std::string> arguments;
        std::string after;
        std::string call;  // the kernel's copy call
        std::string proof; // a call that fails if the data goes through riffpeel's buffer, "" for none
        int proof_skip;    // the calls of the header's
    } shapes[] = {
        {"file to file", "", {"big.wav", "out.raw"}, "", "copy_file_range", file_proof, 0},
        {"to the end", "", {"open.wav", "out.raw"}, "", "copy_file_range", file_proof, 0},
        {"from a pipe", "cat big.wav | ", {"-", "out.raw"}, "", "splice", "write", 0},
        {"to a pipe", "", {"big.wav", "-"}, " | cat > out.raw", "splice", "read", 4},
        {"pipe to pipe", "cat big.wav | ", {"-", "-"}, " | cat > out.raw", "splice", "", 0},
        {"another file system",
         "",
         {"big.wav", elsewhere},
         " && mv " + elsewhere + " out.raw",
         "copy_file_range",
         "",
         0},
        {"within tmpfs",
         "cp big.wav " + elsewhere_source + " && ",
         {elsewhere_source, elsewhere},
         " && mv " + elsewhere + " out.raw",
         "copy_file_range",
         "write",
         0},
    };
    for (const auto& shape : shapes) {
        if (shape.arguments.back().empty()) {
            continue;
        }
        const std::string program = riffpeel(shape.arguments);
        std::vector<std::pair<std::string, std::string>> runs = {
            {"as it is", program},
            {"refused", "FAULT_REFUSE=copy_file_range,splice " + with_fault("none", 0, 0, 1, program)},
            {"failing at once", with_fault(shape.call, EIO, 0, 1, program)},
            {"failing halfway", with_fault(shape.call, EIO, 2, 1, program)},
            {"refused now and then", with_fault(shape.call, EXDEV, 0, 2, program)},
        };
        if (!shape.proof.empty()) {
            runs.emplace_back("with " + shape.proof + " failing",
                              with_fault(shape.proof, shape.proof == "write" ? 0 : EIO, shape.proof_skip, 1, program));
        }
        const std::string source = shape.arguments[0];
        const std::string destination = shape.arguments[1];
        for (const auto& [fault, command] : runs) {
            fs::remove(dir / "out.raw");
            const ProgramRun run = shell(shape.before + command + shape.after);
            // A file is read past its data, to tell what follows it: the
            // read that fails there is the first after the kernel's copy,
            // and is reported, with every byte of the data copied.
            const bool read_past_data = fault == "with read failing";
            const std::string read_error =
                read_past_data
                    ? "The source file " + source + " could not be read\nriffpeel: " + source + ": Input/output error\n"
                    : "";
            // Into a pipeline, the status is its last command's.
            const bool into_pipeline = shape.after.find('|') != std::string::npos;
            EXPECT_EQ(run.status, read_past_data && !into_pipeline ? 4 : 0) << shape.name << ", " << fault;
            EXPECT_EQ(run.output + run.errors, riffpeel_opened(source, destination) + read_error)
                << shape.name << ", " << fault;
            EXPECT_TRUE(read_file(dir / "out.raw") == data) << shape.name << ", " << fault;
        }
    }
    if (!elsewhere_source.empty()) {
        fs::remove(elsewhere_source);
    }
}

// Both programs write their destination in whole 1 MiB blocks, each but
// the last at a multiple of the block, whatever the form: riffpeel's copy
// through its buffer (the kernel's refused) and pcmz's text, whose lines
// do not fill a block evenly, as much as its binary codes.
TEST_F(Streams, DestinationsAreWrittenInWholeAlignedBlocks)
{
    constexpr std::uint64_t block = std::uint64_t{1} << 20U;
    std::string big;
    for (unsigned i = 0; big.size() < 3 * block + 1234; ++i) {
        const auto word = static_cast<std::uint16_t>(i * 40503U);
        big.push_back(static_cast<char>(word & 0xFFU));
        big.push_back(static_cast<char>(word >> 8U));
    }
    write_file(dir / "big.raw", big);
    write_file(dir / "big.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", big)}));
    const struct {
        std::string before; // the shell's words before the program
        std::string command;
    } cases[] = {
        {"", pcmz({"e", "b", "big.raw", "b", "out"})},
        {"", pcmz({"e", "b", "big.raw", "t", "out"})},
        {"", pcmz({"d", "b", "big.raw", "t", "out"})},
        {"", pcmz({"d", "b", "big.raw", "b", "out"})},
        {"", "FAULT_REFUSE=copy_file_range,splice " + riffpeel({"big.wav", "out"})},
        {"cat big.wav | ", "FAULT_REFUSE=copy_file_range,splice " + riffpeel({"-", "out"})},
        // A pipe's short reads, which a pipe destination is handed at once.
        {"cat big.raw | ", pcmz({"e", "b", "-", "b", "out"})},
        {"cat big.raw | ", pcmz({"d", "b", "-", "t", "out"})},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "writes");
        const ProgramRun run = shell(c.before + "FAULT_WRITE_LOG=writes " + with_fault("none", 0, 0, 1, c.command));
        ASSERT_EQ(run.status, 0) << c.command;
        std::istringstream lines(read_file(dir / "writes"));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> writes;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        while (lines >> offset >> size) {
            writes.emplace_back(offset, size);
        }
        ASSERT_FALSE(writes.empty()) << c.command;
        std::uint64_t expected_offset = 0;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].first, expected_offset) << c.command << ", write " << i;
            if (i + 1 < writes.size()) {
                EXPECT_EQ(writes[i].second % block, 0U) << c.command << ", write " << i;
            }
            expected_offset += writes[i].second;
        }
        EXPECT_EQ(expected_offset, fs::file_size(dir / "out")) << c.command;
        EXPECT_GE(writes.size(), 2U) << c.command;
    }
}

#ifdef __linux__
// Each program runs on one thread from start to end, on every path: counted
// from the system's list of the process's tasks while it is in the middle
// of a run, its source a FIFO the test holds open after megabytes of data,
// so that blocks have been read, converted and written by then.
TEST_F(Streams, NoProgramStartsAThread)
{
    if (!std::string(PCMZ_TEST_EMULATOR).empty()) {
        GTEST_SKIP() << "the emulator's own threads are among the process's tasks";
    }
    const auto [big, text] = sample_forms(3 * (std::size_t{1} << 20U));
    write_file(dir / "big.raw", big);
    write_file(dir / "big.txt", text);
    write_file(dir / "big.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", big)}));
    // Prints the number of tasks once `out` holds a block, then the status;
    // riffpeel's feed stops short of the declared data, so that it waits.
    const auto tasks_and_status = [](const std::string& feed, const std::string& command) {
        return "rm -f src out; mkfifo src\n" + command +
               " > log 2>&1 & pid=$!\n"
               "exec 3> src\n" +
               feed +
               " >&3\n"
               "tries=0\n"
               "while [ \"$(stat -c %s out 2>/dev/null || echo 0)\" -lt 1048576 ] && [ $tries -lt 400 ]; do\n"
               "  sleep 0.05; tries=$((tries + 1))\n"
               "done\n"
               "ls /proc/$pid/task | wc -l\n"
               "exec 3>&-\n"
               "wait $pid; echo $?\n";
    };
    const struct {
        std::string feed;
        std::string command;
    } cases[] = {
        {"cat big.raw", pcmz({"e", "b", "src", "b", "out"})},
        {"cat big.raw", pcmz({"e", "b", "src", "t", "out"})},
        {"cat big.raw", pcmz({"d", "b", "src", "b", "out"})},
        {"cat big.raw", pcmz({"d", "b", "src", "t", "out"})},
        {"cat big.txt", pcmz({"e", "t", "src", "b", "out"})},
        {"cat big.txt", pcmz({"e", "t", "src", "t", "out"})},
        {"cat big.txt", pcmz({"d", "t", "src", "b", "out"})},
        {"cat big.txt", pcmz({"d", "t", "src", "t", "out"})},
        {"head -c 2500000 big.wav", riffpeel({"src", "out"})},
        {"head -c 2500000 big.wav",
         "FAULT_REFUSE=copy_file_range,splice " + with_fault("none", 0, 0, 1, riffpeel({"src", "out"}))},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(tasks_and_status(c.feed, c.command));
        EXPECT_EQ(run.output, "1\n0\n") << c.command << "\n" << run.errors;
        EXPECT_GE(fs::file_size(dir / "out"), std::uintmax_t{1} << 20U) << c.command;
    }
}

// Feeds the first bytes of a file to a program's source, a FIFO `src` or a
// socket as its standard input, and holds the source open: prints how many
// bytes `out` holds once it holds what those bytes convert to, or after two
// seconds, then closes the source and prints the program's status.
const char* const live_feeder = R"(import os, socket, subprocess, sys, time
kind, feed, command, expected = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
data = open(feed, 'rb').read()
if kind == 'socket':
    ours, theirs = socket.socketpair()
    run = subprocess.Popen(command, shell=True, stdin=theirs)
    theirs.close()
    ours.sendall(data)
else:
    os.mkfifo('src')
    run = subprocess.Popen(command, shell=True)
    ours = open('src', 'wb', buffering=0)
    ours.write(data)
def held():
    return os.path.getsize('out') if os.path.exists('out') else 0
deadline = time.monotonic() + 2
while held() < expected and time.monotonic() < deadline:
    time.sleep(0.02)
print(held())
ours.close()
print(run.wait())
)";

// A slow live source (a FIFO or a socket whose writer pauses after 1,000
// bytes, a recording at 8 kHz) into a pipe: what those bytes convert to
// reaches the pipe's reader while the source is still open, as with cat,
// instead of waiting for a block of a megabyte; the run then ends as from
// a file of those bytes. riffpeel's source declares more data than comes.
TEST_F(Streams, LiveSourcesReachAPipeAsTheyCome)
{
    if (!std::string(PCMZ_TEST_EMULATOR).empty() || under_valgrind()) {
        GTEST_SKIP() << "timing under an emulator or valgrind is not the program's";
    }
    auto [raw, text] = sample_forms(1000);
    text.resize(1000); // 200 whole lines
    write_file(dir / "feed.raw", raw);
    write_file(dir / "feed.txt", text);
    const std::string declared = wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", raw + raw)});
    write_file(dir / "feed.wav", declared.substr(0, 1000));
    write_file(dir / "live.py", live_feeder);
    const std::string no_kernel_copy = "FAULT_REFUSE=copy_file_range,splice ";
    const struct {
        std::string kind;
        std::string feed;
        std::string command; // from `src`, or `-` for the socket
        std::string from_file;
    } cases[] = {
        {"fifo", "feed.raw", pcmz({"e", "b", "src", "b", "-"}), pcmz({"e", "b", "feed.raw", "b", "expected"})},
        {"fifo", "feed.txt", pcmz({"e", "t", "src", "t", "-"}), pcmz({"e", "t", "feed.txt", "t", "expected"})},
        {"fifo", "feed.txt", pcmz({"d", "t", "src", "b", "-"}), pcmz({"d", "t", "feed.txt", "b", "expected"})},
        {"socket", "feed.raw", pcmz({"d", "b", "-", "t", "-"}), pcmz({"d", "b", "feed.raw", "t", "expected"})},
        {"socket", "feed.txt", pcmz({"e", "t", "-", "b", "-"}), pcmz({"e", "t", "feed.txt", "b", "expected"})},
        {"fifo", "feed.wav", riffpeel({"src", "-"}), riffpeel({"feed.wav", "expected"})},
        {"fifo", "feed.wav", no_kernel_copy + with_fault("none", 0, 0, 1, riffpeel({"src", "-"})),
         riffpeel({"feed.wav", "expected"})},
        {"socket", "feed.wav", riffpeel({"-", "-"}), riffpeel({"feed.wav", "expected"})},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "src");
        fs::remove(dir / "out");
        const ProgramRun file_run = shell(c.from_file);
        const std::string expected = read_file(dir / "expected");
        ASSERT_FALSE(expected.empty()) << c.from_file;
        const ProgramRun run =
            shell("/usr/bin/python3 live.py " + c.kind + " " + c.feed + " " +
                  quote_argument(c.command + " 2> /dev/null | cat > out") + " " + std::to_string(expected.size()));
        EXPECT_EQ(run.output, std::to_string(expected.size()) + "\n" + std::to_string(file_run.status) + "\n")
            << c.kind << ": " << c.command << "\n"
            << run.errors;
        EXPECT_TRUE(read_file(dir / "out") == expected) << c.kind << ": " << c.command;
    }
}
#endif

// A standard stream that the parent left non-blocking, with nothing to
// read or no room to write yet, is waited for: the same bytes as from a
// blocking one, never "Resource temporarily unavailable".
TEST_F(Streams, NonBlockingStandardStreamsAreWaitedFor)
{
    std::string big;
    for (unsigned i = 0; big.size() < 6 * (std::size_t{1} << 20U); ++i) {
        big.push_back(static_cast<char>(i * 2654435761U >> 24U));
    }
    write_file(dir / "big.raw", big);
    write_file(dir / "big.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", big)}));
    ASSERT_EQ(shell(pcmz({"e", "b", "big.raw", "t", "expected.txt"})).status, 0);
    const std::string expected_text = read_file(dir / "expected.txt");
    const std::string slow_reader = " | { sleep 0.3; cat > out; }";
    const std::string slow_writer = "{ sleep 0.3; cat big.raw; } | ";
    const std::string slow_wav_writer = "{ sleep 0.3; cat big.wav; } | ";
    const std::string no_kernel_copy = "FAULT_REFUSE=copy_file_range,splice ";
    const struct {
        std::string before;
        std::string command; // its status is kept in `status`
        std::string after;
        const std::string& expected;
    } cases[] = {
        {"", "FAULT_NONBLOCK=1 " + with_fault("none", 0, 0, 1, pcmz({"e", "b", "big.raw", "t", "-"})), slow_reader,
         expected_text},
        {slow_writer, "FAULT_NONBLOCK=0 " + with_fault("none", 0, 0, 1, pcmz({"e", "b", "-", "t", "out"})), "",
         expected_text},
        {"", "FAULT_NONBLOCK=1 " + with_fault("none", 0, 0, 1, riffpeel({"big.wav", "-"})), slow_reader, big},
        {"", "FAULT_NONBLOCK=1 " + no_kernel_copy + with_fault("none", 0, 0, 1, riffpeel({"big.wav", "-"})),
         slow_reader, big},
        {slow_wav_writer, "FAULT_NONBLOCK=0 " + with_fault("none", 0, 0, 1, riffpeel({"-", "out"})), "", big},
        {slow_wav_writer, "FAULT_NONBLOCK=0 " + no_kernel_copy + with_fault("none", 0, 0, 1, riffpeel({"-", "out"})),
         "", big},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "out");
        // The group's last command an external one, which the shell runs in
        // its place: a shell that ends on a builtin leaks under valgrind.
        const ProgramRun run = shell(c.before + "{ " + c.command + "; /bin/echo $? > status; }" + c.after);
        EXPECT_EQ(read_file(dir / "status"), "0\n") << c.command << "\n" << run.errors;
        EXPECT_TRUE(read_file(dir / "out") == c.expected) << c.command;
    }
}

// A read failing inside a pair: the pair in progress is never written, in
// any form; when writing fails as well, both faults are said.
TEST_F(Streams, ReadErrorInsideAPairWritesNoHalfPair)
{
    write_file(dir / "three.cod", "\xEF\xE2\x8E");
    write_file(dir / "three.raw", samples + "\x18\xFC");
    write_file(dir / "three.txt", "0\n64\n-3E8\n");
    const struct {
        std::vector<std::string> arguments;
        std::string written;
    } cases[] = {
        {{"d", "b", "three.cod", "b", "out"}, std::string("\x78\x00\x10\x00", 4)},
        {{"e", "b", "three.raw", "b", "out"}, codes},
        {{"e", "t", "three.txt", "b", "out"}, codes},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(with_fault("read", EIO, 1, 1, pcmz(c.arguments)));
        EXPECT_EQ(run.status, 4) << c.arguments[2];
        EXPECT_EQ(run.output, "File(" + c.arguments[2] + ") Read Error.\n");
        EXPECT_EQ(read_file(dir / "out"), c.written) << c.arguments[2];
    }
    const ProgramRun both = shell(with_fault("read", EIO, 1, 1, pcmz({"e", "b", "three.raw", "b", "/dev/full"})));
    EXPECT_EQ(both.status, 5);
    EXPECT_EQ(both.output, "File(three.raw) Read Error.\nFile(/dev/full) Write Error.\n");
    EXPECT_EQ(both.errors, "pcmz: three.raw: Input/output error\npcmz: /dev/full: No space left on device\n");

    // Data declared longer than it is: the copy reads its 4 bytes, then fails.
    write_file(dir / "long.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk_declaring("data", 100, samples)}));
    const ProgramRun peeled = shell(with_fault("read", EIO, 5, 1, riffpeel({"long.wav", "/dev/full"})));
    EXPECT_EQ(peeled.status, 5);
    EXPECT_EQ(peeled.output, riffpeel_opened("long.wav", "/dev/full") +
                                 "The source file long.wav could not be read\n"
                                 "The output file /dev/full could not be written\n");
}

#endif

// A terminal gives one end-of-file per Ctrl-D: a run must end on the first.
TEST_F(Streams, TerminalSourceEndsOnOneEndOfFile)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    const std::string name = ptsname(terminal);
    const int held = open(name.c_str(), O_RDWR | O_NOCTTY); // keeps the line discipline's input
    ASSERT_GE(held, 0);
    const struct {
        std::string typed;
        std::vector<std::string> arguments;
        std::string written;
    } cases[] = {
        {"0000\n0064\n\x04", {"e", "t", name, "t", "out"}, code_text},
        {"abc\n\x04", {"e", "b", name, "t", "out"}, "7518\n"}, // the samples 0x6261, 0x0A63
    };
    for (const auto& c : cases) {
        ASSERT_EQ(write(terminal, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
        const ProgramRun run = shell("timeout 10 " + pcmz(c.arguments));
        EXPECT_EQ(run.status, 0) << c.arguments[1];
        EXPECT_EQ(read_file(dir / "out"), c.written) << c.arguments[1];
        char echoed[256];
        while (read(terminal, echoed, sizeof echoed) == static_cast<ssize_t>(sizeof echoed)) {
        }
    }
    close(held);
    close(terminal);
}

TEST_F(Streams, SmallStackIsEnough)
{
    write_file(dir / "in.txt", "0000\n0064\n");
    for (const std::string& command : {pcmz({"e", "b", "in.raw", "b", "out"}), pcmz({"e", "t", "in.txt", "t", "out"}),
                                       pcmz({"d", "b", "in.raw", "t", "out"}), pcmz({"d", "t", "in.txt", "b", "out"}),
                                       riffpeel({"in.wav", "out"})}) {
        const ProgramRun run = shell("ulimit -s 256 && " + command);
        EXPECT_EQ(run.status, 0) << command;
    }
}

// A standard descriptor closed at the start is not handed to a file the run
// opens, so no message lands in the data; and `-` naming one is a file that
// cannot be opened, not an empty source or a destination that swallows all.
TEST_F(Streams, ClosedStandardDescriptors)
{
    for (const std::string closing : {"<&-", ">&-", "2>&-"}) {
        const ProgramRun peeled = shell(riffpeel({"in.wav", "out.raw"}) + " " + closing);
        EXPECT_EQ(peeled.status, 0) << closing;
        EXPECT_EQ(read_file(dir / "out.raw"), samples) << closing;
        const ProgramRun encoded = shell(pcmz({"e", "b", "in.raw", "b", "out.cod"}) + " " + closing);
        EXPECT_EQ(encoded.status, 0) << closing;
        EXPECT_EQ(read_file(dir / "out.cod"), codes) << closing;
    }

    // Valgrind's log file, opened in each program it runs, takes the number
    // of a descriptor closed there: such a descriptor is not closed at all.
    if (shell("readlink /proc/self/fd/0 <&-").status == 0 || shell("readlink /proc/self/fd/1 >&-").status == 0) {
        GTEST_SKIP() << "a descriptor closed here is open again in the program";
    }
    const std::string bad_descriptor = ": -: " + std::string(std::strerror(EBADF)) + "\n";
    const struct {
        std::string command;
        int status;
        std::string output;
        std::string errors;
    } cases[] = {
        {pcmz({"e", "b", "-", "b", "new"}) + " <&-", 2, "File(-) Open Error.\n", "pcmz" + bad_descriptor},
        {pcmz({"e", "b", "/dev/stdin", "b", "new"}) + " <&-", 2, "File(/dev/stdin) Open Error.\n",
         "pcmz: /dev/stdin: " + std::string(std::strerror(EBADF)) + "\n"},
        {pcmz({"e", "b", "in.raw", "b", "-"}) + " >&-", 3, "", "File(-) Open Error.\npcmz" + bad_descriptor},
        {riffpeel({"-", "new"}) + " <&-", 2, riffpeel_banner + "The source file - was not opened\n",
         "riffpeel" + bad_descriptor},
        {riffpeel({"in.wav", "-"}) + " >&-", 3, "",
         riffpeel_banner + "The source file in.wav was opened\nThe output file - was not opened\nriffpeel" +
             bad_descriptor},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(c.command);
        EXPECT_EQ(run.status, c.status) << c.command;
        EXPECT_EQ(run.output, c.output) << c.command;
        EXPECT_EQ(run.errors, c.errors) << c.command;
        EXPECT_FALSE(fs::exists(dir / "new")) << c.command;
    }
}

// Just below the memory the buffers need, a run ends with status 5 and
// leaves its destination as it was; never by a signal (the abort of a
// throwing allocator reached through `new (std::nothrow)`). The limit steps
// up from where the program cannot even start to where it runs; a limit
// counts once the program's usage text, which needs no buffers, is printed
// there and one step below, so that what fails is the run, not the start.
#ifdef FAULT_LIBRARY
// Memory that runs out at any allocation of a run, as on a busy machine
// with overcommit off: each allocation of a clean run and of each failing
// one is made to fail in turn, and the run ends as documented every time,
// never by an abort. The buffers failing is a write error with the
// destination as it was; a reason or warning that cannot be formatted
// afterwards is shortened and changes nothing else.
TEST_F(Streams, AnAllocationThatFailsNeverEndsARunByAnAbort)
{
    std::string big;
    for (unsigned i = 0; big.size() < 3 * (std::size_t{1} << 20U); ++i) {
        big.push_back(static_cast<char>(i * 2654435761U >> 24U));
    }
    write_file(dir / "big.raw", big);
    write_file(dir / "bad.txt", "0001\n0002\nZZ\n");
    write_file(dir / "not.wav", "not a WAV file at all, just text\n");
    write_file(dir / "nodata.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16))}));
    write_file(dir / "float.wav", wav_file("RIFF", {chunk("fmt ", fmt_body(3, 1, 8000, 32)), chunk("data", samples)}));
    write_file(dir / "more.wav", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", samples)}) + big);
    const std::string commands[] = {
        pcmz({"e", "b", "big.raw", "t", "out"}),
        pcmz({"d", "t", "bad.txt", "b", "out"}),
        pcmz({"e", "b", "-", "b", "out"}) + " < in.wav",
        pcmz({"e", "b", "in.wav", "b", "out"}),
        riffpeel({"in.wav", "out"}),
        riffpeel({"not.wav", "out"}),
        riffpeel({"nodata.wav", "out"}),
        riffpeel({"float.wav", "out"}),
        riffpeel({"more.wav", "out"}),
    };
    // The Nth allocation of the process fails, the ones before and after it
    // do not.
    const auto failing_allocation = [](int n, const std::string& command) {
        std::string faulty = with_fault("malloc", ENOMEM, n, 1 << 30, command);
        faulty.replace(faulty.find(FAULT_LIBRARY), std::strlen(FAULT_LIBRARY), FAULT_ALLOCATION_LIBRARY);
        return "rm -f struck; printf keep > out; FAULT_STRUCK=struck " + faulty;
    };
    if (under_valgrind() || built_with_address_sanitizer) {
        GTEST_SKIP() << "allocations are valgrind's or the sanitizer's here";
    }
    for (const std::string& command : commands) {
        const ProgramRun clean = shell(failing_allocation(1 << 30, command));
        if (fs::exists(dir / "struck") || clean.status >= 128) {
            GTEST_SKIP() << "allocations are a sanitizer's or valgrind's here";
        }
        const std::string clean_output = read_file(dir / "out");
        int n = 0;
        for (;; ++n) {
            const ProgramRun run = shell(failing_allocation(n, command));
            if (!fs::exists(dir / "struck")) {
                break;
            }
            const std::string at = command + ", allocation " + std::to_string(n);
            EXPECT_TRUE(run.status == clean.status || run.status == 5) << at << ": status " << run.status;
            EXPECT_EQ(run.errors.find("terminate"), std::string::npos) << at << "\n" << run.errors;
            const std::string output = read_file(dir / "out");
            if (run.status == clean.status) {
                EXPECT_TRUE(output == clean_output) << at;
            } else {
                EXPECT_NE(run.errors.find("Cannot allocate memory"), std::string::npos) << at << "\n" << run.errors;
                EXPECT_TRUE(output == "keep" || clean_output.rfind(output, 0) == 0) << at;
            }
        }
        EXPECT_GT(n, 0) << command;
    }
}
#endif

TEST_F(Streams, MemoryTooShortForTheBuffersIsAWriteError)
{
    const struct {
        std::string program;
        std::string command;
        std::string name;
        std::string data;
    } programs[] = {
        {pcmz({}), pcmz({"e", "b", "in.raw", "b", "out"}), "pcmz", codes},
        {riffpeel({}), riffpeel({"in.wav", "out"}), "riffpeel", samples},
    };
    for (const auto& p : programs) {
        if (shell("ulimit -v 65536 && " + p.command).status != 0) {
            // Valgrind, a sanitizer or an emulator: the limit is theirs.
            GTEST_SKIP() << p.name << " does not run in 64 MiB of address space here";
        }
        write_file(dir / "run.sh", "ready=no\n"
                                   "for limit in $(seq 1024 16 65536); do\n"
                                   "  (ulimit -v $limit && exec " +
                                       p.program +
                                       ") > /dev/null 2>&1\n"
                                       "  if [ $? != 1 ]; then ready=no; continue; fi\n"
                                       "  if [ $ready = yes ]; then\n"
                                       "    printf keep > out\n"
                                       "    (ulimit -v $limit && exec " +
                                       p.command +
                                       ") > /dev/null 2> err\n"
                                       "    echo \"$limit $? $(cat out) $(cat err)\"\n"
                                       "    [ \"$(cat out)\" != keep ] && break\n"
                                       "  fi\n"
                                       "  ready=yes\n"
                                       "done\n");
        const ProgramRun scan = shell("sh run.sh");
        int short_of_memory = 0;
        std::string line;
        std::istringstream lines(scan.output);
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            int limit = 0;
            int status = 0;
            words >> limit >> status;
            EXPECT_TRUE(status == 0 || status == 5) << p.name << " at " << limit << " KiB: " << line;
            if (status == 5) {
                ++short_of_memory;
                EXPECT_EQ(line, std::to_string(limit) + " 5 keep " + p.name + ": out: " + std::strerror(ENOMEM))
                    << p.name;
            }
        }
        EXPECT_GT(short_of_memory, 0) << p.name << ": " << scan.output;
        EXPECT_EQ(read_file(dir / "out"), p.data) << p.name;
    }
}

// Another program cuts the source short while it is read: the run ends
// where the file now ends, with what it read before converted, as a read
// of the file would (cat does the same), never by a signal. The reader of
// the FIFO takes a little, then the file is cut, then it takes the rest;
// the program is held at its write meanwhile.
TEST_F(Streams, ASourceCutShortWhileItIsRead)
{
    // Far more than the program can read ahead of its reader: a few blocks
    // and the pipe's buffer.
    std::string big(std::size_t{16} * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); i += 2) {
        const auto word = static_cast<std::uint16_t>(i / 2 * 40503U);
        big[i] = static_cast<char>(word & 0xFFU);
        big[i + 1] = static_cast<char>(word >> 8U);
    }
    const std::string big_wav = wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", big)});
    const struct {
        std::string command;
        std::string source;
        std::string source_bytes;
        std::string messages;
    } cases[] = {
        {pcmz({"e", "b", "big.raw", "b", "fifo"}), "big.raw", big, succeeded},
        {riffpeel({"big.wav", "fifo"}), "big.wav", big_wav, riffpeel_opened("big.wav", "fifo")},
    };
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    write_file(dir / "big.raw", big);
    ASSERT_EQ(shell(pcmz({"e", "b", "big.raw", "b", "whole.cod"})).status, 0);
    for (const auto& c : cases) {
        write_file(dir / c.source, c.source_bytes);
        const std::string whole = c.source == "big.raw" ? read_file(dir / "whole.cod") : big;
        const ProgramRun run = shell(c.command + " > messages 2>&1 & { dd bs=4096 count=1 2> /dev/null > first; : > " +
                                     c.source + "; cat > rest; } < fifo; wait $!; echo $? > status");
        EXPECT_EQ(run.status, 0) << c.command;
        EXPECT_EQ(read_file(dir / "status"), "0\n") << c.command;
        EXPECT_EQ(read_file(dir / "messages"), c.messages) << c.command;
        const std::string written = read_file(dir / "first") + read_file(dir / "rest");
        EXPECT_GT(written.size(), 0U) << c.command;
        EXPECT_LT(written.size(), whole.size()) << c.command;
        EXPECT_TRUE(whole.compare(0, written.size(), written) == 0) << c.command;
    }
}

// A loop device is its backing file under another name: neither is taken
// for the destination of the other, and the file is left as it was. Needs
// the right to set one up.
TEST_F(Streams, LoopDeviceBackedByTheSourceIsTheSource)
{
    // Whole sectors, so that the device holds all of the file.
    const std::string image =
        wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", std::string(std::size_t{64} * 1024 - 44, 'Z'))});
    ASSERT_EQ(image.size(), std::size_t{64} * 1024);
    write_file(dir / "img", image);
    const ProgramRun set_up = shell("losetup -f --show img");
    if (set_up.status != 0 || set_up.output.empty()) {
        GTEST_SKIP() << "no loop device can be set up here: " << set_up.errors;
    }
    const std::string loop = set_up.output.substr(0, set_up.output.size() - 1);
    const std::string left = "; it is left as it was\n";
    const std::string over_source = ": a loop device backed by the source, img" + left;
    const std::string behind_source = "img: the file behind the source, the loop device " + loop + left;
    const struct {
        std::string command;
        std::string output;
        std::string errors;
    } cases[] = {
        {pcmz({"e", "b", "img", "b", loop}), "File(" + loop + ") Is The Source File.\n", "pcmz: " + loop + over_source},
        {pcmz({"d", "b", loop, "b", "img"}), "File(img) Is The Source File.\n", "pcmz: " + behind_source},
        {pcmz({"e", "b", "img", "b", "-"}) + " > " + loop, "", "File(-) Is The Source File.\npcmz: -" + over_source},
        {riffpeel({"img", loop}),
         riffpeel_banner + "The source file img was opened\nThe output file " + loop + " is the source file\n",
         "riffpeel: " + loop + over_source},
        {riffpeel({loop, "img"}),
         riffpeel_banner + "The source file " + loop + " was opened\nThe output file img is the source file\n",
         "riffpeel: " + behind_source},
    };
    for (const auto& c : cases) {
        const ProgramRun run = shell(c.command);
        EXPECT_EQ(run.status, 3) << c.command;
        EXPECT_EQ(run.output, c.output) << c.command;
        EXPECT_EQ(run.errors, c.errors) << c.command;
        EXPECT_TRUE(read_file(dir / "img") == image) << c.command;
    }
    EXPECT_EQ(shell("losetup -d " + quote_argument(loop)).status, 0);
}
#else
// On Windows `-` is the only way into a pipe: both standard streams are
// switched to binary mode, and the messages of a run writing standard
// output go to standard error. A batch file pipes one program into the other.
TEST_F(Streams, BatchFilePipesOneProgramIntoTheOther)
{
    const std::string script = "@echo off\r\n" + riffpeel({"in.wav", "-"}) + " 2> peel.err | " +
                               pcmz({"e", "b", "-", "t", "x.txt"}) + " > pcmz.out\r\n" +
                               pcmz({"e", "b", "in.raw", "b", "-"}) + " > out.cod 2> pcmz.err\r\n";
    write_file(dir / "pipe.cmd", script);
    const ProgramRun run = run_command("pipe.cmd", dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "x.txt"), code_text);
    EXPECT_EQ(read_file(dir / "pcmz.out"), as_printed(succeeded));
    EXPECT_EQ(read_file(dir / "peel.err"), as_printed(riffpeel_opened("in.wav", "-")));
    EXPECT_EQ(read_file(dir / "out.cod"), codes);
    EXPECT_EQ(read_file(dir / "pcmz.err"), as_printed(succeeded));
}
#endif

} // namespace
