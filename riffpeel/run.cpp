#include "riffpeel_run.h"

#include <cstdio>

#include "program_files.h"
#include "wav_chunks.h"
#include "wav_reasons.h"

namespace {

constexpr const char* banner_title = "WAV to Raw ASCII file Conversion Utility\n";
constexpr const char* banner_notice = " Written by the riffpeel authors; free to use, copy and modify.\n\n";
constexpr const char* usage_line = "Usage: riffpeel sourceWavFile destRawFile\n";
constexpr const char* usage_status = "Success returns errorlevel 0. Error return greater than zero.\n";

void print_refusal(WavStatus status, const char* source_path)
{
    switch (status) {
    case WavStatus::not_wav:
        std::printf("The source file %s is not a WAV file\n", source_path);
        return;
    case WavStatus::no_data_chunk:
        std::printf("The source file %s has no data chunk\n", source_path);
        return;
    case WavStatus::read_error:
    case WavStatus::found:
        break;
    }
    std::printf("The source file %s could not be read\n", source_path);
}

} // namespace

int run_riffpeel(int argc, const char* const* argv)
{
    std::fputs(banner_title, stdout);
    std::fputs(banner_notice, stdout);
    if (argc != 3) {
        std::fputs(usage_line, stdout);
        std::fputs(usage_status, stdout);
        return riffpeel_usage_error;
    }
    const char* source_path = argv[1];
    const char* destination_path = argv[2];

    std::FILE* source = open_readable_source(source_path);
    if (source == nullptr) {
        std::printf("The source file %s was not opened\n", source_path);
        return riffpeel_source_error;
    }
    std::printf("The source file %s was opened\n", source_path);

    // The header is walked before the destination is opened, so a source
    // that is refused never creates or truncates the destination.
    const WavLocation location = find_data_chunk(source);
    if (location.status != WavStatus::found) {
        print_refusal(location.status, source_path);
        std::fputs(not_wav_reason(source_path, location).c_str(), stderr);
        std::fclose(source);
        return riffpeel_source_refused;
    }
    if (names_same_file(source_path, destination_path)) {
        std::printf("The output file %s is the source file\n", destination_path);
        std::fclose(source);
        return riffpeel_destination_error;
    }
    std::FILE* destination = std::fopen(destination_path, "wb");
    if (destination == nullptr) {
        std::printf("The output file %s was not opened\n", destination_path);
        std::fclose(source);
        return riffpeel_destination_error;
    }
    unbuffer_stream(destination);
    std::printf("The output file %s was opened\n", destination_path);

    const CopyResult copied = copy_data_bytes(source, destination, location.data_size);
    std::fputs(format_warning(source_path, location).c_str(), stderr);
    std::fclose(source);
    const bool closed = std::fclose(destination) == 0;
    if (copied.status == CopyStatus::read_error) {
        print_refusal(WavStatus::read_error, source_path);
        return riffpeel_source_refused;
    }
    if (copied.status == CopyStatus::write_error || !closed) {
        std::printf("The output file %s could not be written\n", destination_path);
        return riffpeel_write_error;
    }
    return riffpeel_success;
}
