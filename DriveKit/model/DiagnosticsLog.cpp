/*
 * Keeps the newest lines in a ring guarded by one mutex. Lines are appended until the ring is
 * full; after that each new one replaces the oldest, and readers get an ordered copy.
 */
#include "DriveKit/model/DiagnosticsLog.h"

#include <algorithm>

namespace DriveKit {

// At least one slot, so the modulo in `append` never divides by zero.
DiagnosticsLog::DiagnosticsLog(int capacity) : capacity_(std::max(capacity, 1))
{
    ring_.reserve(static_cast<std::size_t>(capacity_));
}

void DiagnosticsLog::note(std::string line)
{
    std::lock_guard lock(mutex_);
    append(std::move(line));
}

void DiagnosticsLog::append(std::string line)
{
    const auto capacity = static_cast<std::size_t>(capacity_);
    if (ring_.size() < capacity) {
        ring_.push_back(std::move(line));
        return;
    }
    // Once the ring is full, `next_` marks the oldest line.
    ring_[next_] = std::move(line);
    next_ = (next_ + 1) % capacity;
    ++dropped_;
}

std::vector<std::string> DiagnosticsLog::lines() const
{
    std::lock_guard lock(mutex_);
    if (ring_.size() < static_cast<std::size_t>(capacity_)) return ring_;
    std::vector<std::string> ordered;
    ordered.reserve(ring_.size());
    // With capacity 3, lines a, b, c, d leave d, b, c and `next_` 1; joining the two parts gives
    // b, c, d.
    ordered.insert(ordered.end(), ring_.begin() + static_cast<std::ptrdiff_t>(next_), ring_.end());
    ordered.insert(ordered.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(next_));
    return ordered;
}

std::int64_t DiagnosticsLog::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

bool DiagnosticsLog::notesSuccesses() const
{
    std::lock_guard lock(mutex_);
    return notesSuccesses_;
}

void DiagnosticsLog::setNotesSuccesses(bool notes)
{
    std::lock_guard lock(mutex_);
    notesSuccesses_ = notes;
}

} // namespace DriveKit
