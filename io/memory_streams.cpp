// SPDX-License-Identifier: MIT
#include "io/memory_streams.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace io {

// A piece of 0 is raised to 1, since a read that gave nothing would pass for the end.
MemorySource::MemorySource(std::string_view bytes, std::size_t piece, std::size_t fail_after)
    : bytes_(bytes), piece_(std::max<std::size_t>(piece, 1)), fail_after_(fail_after)
{
}

void MemorySource::pause_at(std::vector<std::size_t> cuts, const MemorySink* watched, bool live)
{
    live_ = live;
    cuts_ = std::move(cuts);
    watched_ = watched;
}

ReadOutcome MemorySource::read_some(void* bytes, std::size_t count)
{
    // Noted before anything is read, so the read that finds the end or the failure has its entry
    // too.
    if (watched_ != nullptr) {
        flushed_at_reads_.push_back(watched_->flushed());
    }
    std::size_t end = std::min(bytes_.size(), fail_after_);
    // The first cut strictly past the position: with cuts 4 and 10, a read at 4 may run to 10.
    // Stopping at 4 again would give no bytes and look like the end.
    const auto cut = std::upper_bound(cuts_.begin(), cuts_.end(), position_);
    if (cut != cuts_.end()) {
        end = std::min(end, *cut);
    }
    const std::size_t got = std::min({count, piece_, end - position_});
    ReadOutcome outcome;
    if (got == 0 && count != 0) {
        // Where `fail_after_` equals the number of bytes, the failure wins over the end.
        outcome.end = position_ == fail_after_ ? ReadEnd::failed : ReadEnd::ended;
        return outcome;
    }
    std::memcpy(bytes, bytes_.data() + position_, got);
    position_ += got;
    outcome.got = got;
    return outcome;
}

std::optional<std::uint64_t> MemorySource::bytes_left()
{
    if (!repositionable_) {
        return std::nullopt;
    }
    return std::min(bytes_.size(), fail_after_) - position_;
}

bool MemorySource::move_by(std::int64_t offset)
{
    const std::size_t end = std::min(bytes_.size(), fail_after_);
    // With 10 bytes and the position at 4, offsets from -4 to 6 fit.
    const bool fits = offset < 0 ? static_cast<std::uint64_t>(-offset) <= position_
                                 : static_cast<std::uint64_t>(offset) <= end - position_;
    if (!repositionable_ || !fits) {
        return false;
    }
    position_ =
        offset < 0 ? position_ - static_cast<std::size_t>(-offset) : position_ + static_cast<std::size_t>(offset);
    return true;
}

MemorySink::MemorySink(std::size_t capacity) : capacity_(capacity) {}

bool MemorySink::write_all(const void* bytes, std::size_t count)
{
    // Refused writes are listed too.
    write_sizes_.push_back(count);
    // The bytes held never exceed the capacity, so this subtraction cannot wrap, as adding `count`
    // to the size could.
    if (count > capacity_ - bytes_.size()) {
        return false;
    }
    bytes_.append(static_cast<const char*>(bytes), count);
    return true;
}

bool MemorySink::flush()
{
    flushed_ = bytes_.size();
    return true;
}

} // namespace io
