// SPDX-License-Identifier: MIT
#include "io/byte_streams.h"

namespace io {

ReadOutcome read_full(ByteSource& source, void* bytes, std::size_t count)
{
    return read_at_least(source, bytes, count, count);
}

ReadOutcome read_at_least(ByteSource& source, void* bytes, std::size_t count, std::size_t least)
{
    ReadOutcome outcome;
    auto* into = static_cast<unsigned char*>(bytes);
    // Only `least` ends the loop, but each read is offered all the room left: with count 100 and
    // least 4, reads of 3 and then 50 bytes return 53.
    while (outcome.got < least) {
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
