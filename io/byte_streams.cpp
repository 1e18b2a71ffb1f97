// SPDX-License-Identifier: MIT
#include "io/byte_streams.h"

namespace io {

// One read may give less than asked, as a pipe does, hence the loop. `end` stays complete when
// `count` is reached, also for a count of 0.
ReadOutcome read_full(ByteSource& source, void* bytes, std::size_t count)
{
    ReadOutcome outcome;
    auto* into = static_cast<unsigned char*>(bytes);
    while (outcome.got < count) {
        const ReadOutcome part = source.read_some(into + outcome.got, count - outcome.got);
        outcome.got += part.got;
        if (part.got == 0) {
            outcome.end = part.end;
            return outcome;
        }
    }
    return outcome;
}

} // namespace io
