// The riffpeel command: banner, arguments, files, the copy, messages and
// exit status.
#ifndef RIFFPEEL_RUN_H
#define RIFFPEEL_RUN_H

enum RiffpeelStatus : int {
    riffpeel_success = 0,
    riffpeel_usage_error = 1,
    riffpeel_source_error = 2,
    riffpeel_destination_error = 3,
    riffpeel_source_refused = 4, // not a WAV file, no data chunk, or a read error
    riffpeel_write_error = 5,
};

int run_riffpeel(int argc, const char* const* argv);

#endif
