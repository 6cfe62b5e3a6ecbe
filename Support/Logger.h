#pragma once

#include "Support/IsoDate.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Support {

enum class LogLevel { debug, info, notice, error, fault };

std::string_view logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::info;
    std::string category; // short, lower-case: "refresh", "scan", "writes"
    std::string message;  // a lower-case phrase
    Date time;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

// Lines to stderr, or to the systemd journal when stderr is connected to it:
// one line a record, whatever line breaks its message holds.
class ConsoleLogSink final : public LogSink {
public:
    ConsoleLogSink();
    void write(const LogRecord& record) override;

private:
    bool toJournal_ = false;
    std::mutex mutex_;
};

// Keeps every record in memory, for tests to read.
class MemoryLogSink final : public LogSink {
public:
    void write(const LogRecord& record) override;
    std::vector<LogRecord> records() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// The process's log. Records below the minimum level are dropped; the sinks
// are the console's by default and can be replaced (tests install a memory sink).
namespace Log {
void setSinks(std::vector<std::shared_ptr<LogSink>> sinks);
void setMinimumLevel(LogLevel level);
void write(LogLevel level, std::string_view category, std::string message);
// The process's stderr is the journal's stream (JOURNAL_STREAM names it).
bool stderrIsJournal();
} // namespace Log

// A category's handle on the log: `Logger log{"scan"}; log.info("scan of {} finished", name);`
class Logger {
public:
    explicit Logger(std::string category) : category_(std::move(category)) {}

    const std::string& category() const { return category_; }

    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const
    {
        Log::write(LogLevel::debug, category_, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const
    {
        Log::write(LogLevel::info, category_, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void notice(fmt::format_string<Args...> format, Args&&... args) const
    {
        Log::write(LogLevel::notice, category_, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const
    {
        Log::write(LogLevel::error, category_, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void fault(fmt::format_string<Args...> format, Args&&... args) const
    {
        Log::write(LogLevel::fault, category_, fmt::format(format, std::forward<Args>(args)...));
    }

private:
    std::string category_;
};

// Installs a memory sink for the life of the object and restores the previous sinks.
class ScopedMemoryLog {
public:
    ScopedMemoryLog();
    ~ScopedMemoryLog();
    ScopedMemoryLog(const ScopedMemoryLog&) = delete;
    ScopedMemoryLog& operator=(const ScopedMemoryLog&) = delete;

    MemoryLogSink& sink() { return *sink_; }

private:
    std::shared_ptr<MemoryLogSink> sink_;
    std::vector<std::shared_ptr<LogSink>> previous_;
};

} // namespace Support
