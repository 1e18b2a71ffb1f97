#include "run.h"

#include <cstdio>

#include "conversion.h"
#include "pass_reasons.h"
#include "program_files.h"

namespace {

constexpr const char* usage_title = "u-law encoder/decoder\n\n";
constexpr const char* usage_line = "Usage : pcmz.exe [e/d] [b/t] SrcFileName [b/t] DestFileName\n";
constexpr const char* usage_direction = "        e/d : encoding/decoding\n";
constexpr const char* usage_forms = "        b/t : binary/text\n\n";
// Right-aligned to end in the same column as the usage line.
constexpr const char* usage_notice = "                        pcmz - free to use, copy and modify\n\n";
constexpr const char* direction_hint = "                   * e or d\n\n";
constexpr const char* source_form_hint = "                         * b or t\n\n";
constexpr const char* destination_form_hint = "                                           * b or t\n\n";

void print_usage()
{
    std::fputs(usage_title, stdout);
    std::fputs(usage_line, stdout);
    std::fputs(usage_direction, stdout);
    std::fputs(usage_forms, stdout);
    std::fputs(usage_notice, stdout);
}

void print_hint(const char* hint)
{
    std::fputs(usage_line, stdout);
    std::fputs(hint, stdout);
}

// Matches the whole argument against one of two single letters.
bool parse_letter(const char* argument, char when_true, char when_false, bool& value)
{
    if (argument[0] == '\0' || argument[1] != '\0') {
        return false;
    }
    if (argument[0] == when_true) {
        value = true;
        return true;
    }
    if (argument[0] == when_false) {
        value = false;
        return true;
    }
    return false;
}

int report_pass(const PassResult& result, const char* source_path, const char* destination_path)
{
    switch (result.status) {
    case PassStatus::complete:
        return pcmz_success;
    case PassStatus::bad_text:
        std::printf("File(%s) Format Error in line %llu.\n", source_path, static_cast<unsigned long long>(result.line));
        std::fputs(bad_text_reason(source_path, result).c_str(), stderr);
        return pcmz_conversion_error;
    case PassStatus::half_sample:
        std::printf("File(%s) Ends In Half A Sample: Last Byte Not Converted.\n", source_path);
        return pcmz_conversion_error;
    case PassStatus::read_error:
        std::printf("File(%s) Read Error.\n", source_path);
        return pcmz_conversion_error;
    case PassStatus::write_error:
        break;
    }
    std::printf("File(%s) Write Error.\n", destination_path);
    return pcmz_write_error;
}

} // namespace

int run_pcmz(int argc, const char* const* argv)
{
    if (argc != 6) {
        print_usage();
        return pcmz_usage_error;
    }
    ConversionMode mode;
    if (!parse_letter(argv[1], 'e', 'd', mode.encode)) {
        print_hint(direction_hint);
        return pcmz_usage_error;
    }
    if (!parse_letter(argv[2], 'b', 't', mode.binary_input)) {
        print_hint(source_form_hint);
        return pcmz_usage_error;
    }
    if (!parse_letter(argv[4], 'b', 't', mode.binary_output)) {
        print_hint(destination_form_hint);
        return pcmz_usage_error;
    }
    const char* source_path = argv[3];
    const char* destination_path = argv[5];

    std::FILE* source = open_readable_source(source_path);
    if (source == nullptr) {
        std::printf("File(%s) Open Error.\n", source_path);
        return pcmz_source_error;
    }
    if (names_same_file(source_path, destination_path)) {
        std::printf("File(%s) Is The Source File.\n", destination_path);
        std::fclose(source);
        return pcmz_destination_error;
    }
    std::FILE* destination = std::fopen(destination_path, "wb");
    if (destination == nullptr) {
        std::printf("File(%s) Open Error.\n", destination_path);
        std::fclose(source);
        return pcmz_destination_error;
    }
    unbuffer_stream(destination);

    const PassResult result =
        mode.encode ? encode_pass(source, destination, mode) : decode_pass(source, destination, mode);
    std::fclose(source);
    const bool closed = std::fclose(destination) == 0;

    std::fputs(container_warning(source_path, result).c_str(), stderr);
    int status = report_pass(result, source_path, destination_path);
    if (status == pcmz_success && !closed) {
        status = report_pass(PassResult{PassStatus::write_error, 0, {}, nullptr}, source_path, destination_path);
    }
    if (status == pcmz_success) {
        std::fputs("Conversion Succeed.\n\n", stdout);
    }
    return status;
}
