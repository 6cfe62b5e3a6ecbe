#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace DriveKit {

// The bounded, thread-safe notebook of one drive conversation: which interface
// was opened, which command blocks went out, what came back. Shared by
// reference between its writers and readers; keeps the newest `capacity` lines.
class DiagnosticsLog {
public:
    static constexpr int defaultCapacity = 400;

    explicit DiagnosticsLog(int capacity = defaultCapacity);

    int capacity() const { return capacity_; }

    // Records a line, whatever `notesSuccesses` says.
    void note(std::string line);

    // Records a line about a step that went well. The message is built only
    // when successes are noted, and outside the lock.
    template <class MakeMessage>
    void noteSuccess(MakeMessage&& makeMessage)
    {
        {
            std::lock_guard lock(mutex_);
            if (!notesSuccesses_) return;
        }
        std::string message = std::forward<MakeMessage>(makeMessage)();
        std::lock_guard lock(mutex_);
        append(std::move(message));
    }

    // The kept lines, oldest first.
    std::vector<std::string> lines() const;
    std::int64_t dropped() const;
    bool notesSuccesses() const;
    void setNotesSuccesses(bool notes);

private:
    void append(std::string line); // the caller holds the lock

    const int capacity_;
    mutable std::mutex mutex_;
    std::vector<std::string> ring_;
    std::size_t next_ = 0;
    std::int64_t dropped_ = 0;
    bool notesSuccesses_ = true;
};

} // namespace DriveKit
