#include "Support/Logger.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <syslog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace Support {

namespace {

constexpr const char* subsystem = "com.tamsel.pelloran";

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleLogSink>()};
    std::atomic<LogLevel> minimum{LogLevel::info};
};

LogState& state()
{
    static LogState shared;
    return shared;
}

int syslogPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::notice: return LOG_NOTICE;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
    }
    return LOG_INFO;
}

// stderr goes to the journal when its device and inode match JOURNAL_STREAM.
bool stderrMatchesJournalStream()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat info {};
    if (fstat(2, &info) != 0) return false;
    return info.st_dev == device && info.st_ino == inode;
}

// sd_journal_send from the system's libsystemd, loaded the first time a line
// goes to the journal: only a program whose stderr is the journal (a
// service) uses it, and loading it (with the compression and crypto libraries
// it brings) at every start would cost each short-lived program more than its
// own work. Nothing when the library is not there, and in a program linked
// wholly statically (one the kernel started without a dynamic loader), which
// cannot safely bring a second C library in beside its own: its lines go to
// stderr, which is the journal's stream anyway.
using JournalSend = int (*)(const char* format, ...);

JournalSend journalSend()
{
    static const JournalSend send = []() -> JournalSend {
        if (::getauxval(AT_BASE) == 0) return nullptr;
        void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        return reinterpret_cast<JournalSend>(dlsym(library, "sd_journal_send"));
    }();
    return send;
}

// One record is one line of the log: a message's line breaks (a list of
// the processes holding a drive, a device's own text), with the blanks around
// them, become " / ", and breaks at either end are dropped, so a reader of
// the log or `grep` finds every part of a record beside its time and category.
std::string oneLine(std::string_view message)
{
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::string line;
    line.reserve(message.size());
    bool pendingBreak = false;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (isBreak(c)) {
            while (!line.empty() && isBlank(line.back())) line.pop_back();
            pendingBreak = !line.empty();
            while (i + 1 < message.size() && (isBreak(message[i + 1]) || isBlank(message[i + 1]))) ++i;
            continue;
        }
        if (pendingBreak) {
            line += " / ";
            pendingBreak = false;
        }
        line += c;
    }
    return line;
}

} // namespace

std::string_view logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::notice: return "notice";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "info";
}

ConsoleLogSink::ConsoleLogSink() : toJournal_(stderrMatchesJournalStream()) {}

void ConsoleLogSink::write(const LogRecord& record)
{
    const std::string message = oneLine(record.message);
    if (toJournal_) {
        if (const auto send = journalSend()) {
            send("MESSAGE=%s: %s", record.category.c_str(), message.c_str(), "PRIORITY=%i",
                 syslogPriority(record.level), "SYSLOG_IDENTIFIER=pelloran", "PELLORAN_SUBSYSTEM=%s", subsystem,
                 "PELLORAN_CATEGORY=%s", record.category.c_str(), nullptr);
            return;
        }
    }
    const std::string line = fmt::format("{} pelloran[{}] {}: {}\n", formatIsoDate(record.time),
                                         logLevelName(record.level), record.category, message);
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void MemoryLogSink::write(const LogRecord& record)
{
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> MemoryLogSink::records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

bool MemoryLogSink::contains(std::string_view fragment) const
{
    std::lock_guard lock(mutex_);
    for (const auto& record : records_) {
        if (record.message.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void MemoryLogSink::clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

namespace Log {

bool stderrIsJournal() { return stderrMatchesJournalStream(); }

void setSinks(std::vector<std::shared_ptr<LogSink>> sinks)
{
    std::lock_guard lock(state().mutex);
    state().sinks = std::move(sinks);
}

void setMinimumLevel(LogLevel level) { state().minimum = level; }

void write(LogLevel level, std::string_view category, std::string message)
{
    auto& shared = state();
    if (level < shared.minimum.load()) return;
    LogRecord record{level, std::string(category), std::move(message), std::chrono::system_clock::now()};
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(shared.mutex);
        sinks = shared.sinks;
    }
    for (const auto& sink : sinks) sink->write(record);
}

} // namespace Log

ScopedMemoryLog::ScopedMemoryLog() : sink_(std::make_shared<MemoryLogSink>())
{
    std::lock_guard lock(state().mutex);
    previous_ = state().sinks;
    state().sinks = {sink_};
}

ScopedMemoryLog::~ScopedMemoryLog()
{
    std::lock_guard lock(state().mutex);
    state().sinks = previous_;
}

} // namespace Support
