// The pcmz command: arguments, files, the pass, messages and exit status.
#ifndef PCMZ_RUN_H
#define PCMZ_RUN_H

enum PcmzStatus : int {
    pcmz_success = 0,
    pcmz_usage_error = 1,
    pcmz_source_error = 2,
    pcmz_destination_error = 3,
    pcmz_conversion_error = 4,
    pcmz_write_error = 5,
};

int run_pcmz(int argc, const char* const* argv);

#endif
