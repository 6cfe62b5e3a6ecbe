/*
 * Checks logging from both ends: which records a Logger passes to the installed sink, and what the
 * console sink writes to standard error. The first two tests read records back from a memory sink.
 * The last one redirects descriptor 2 to a temporary file, writes records straight to a
 * ConsoleLogSink, restores the descriptor and compares the captured lines. The order of flushing
 * and redirecting matters there, because the descriptor belongs to the whole process.
 */
#include "Support/Logger.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace Support;

TEST(Logger, WritesCategoryLevelAndMessageToTheInstalledSink)
{
    ScopedMemoryLog log;
    const Logger scan{"scan"};
    scan.info("scan of {} finished after {} reads", "disk4", 12);
    scan.error("read failed");
    // Dropped before it reaches the sink, which is why two records are expected from three calls.
    scan.debug("below the minimum level");

    const auto records = log.sink().records();
    // An assertion rather than an expectation, because the indexing below needs both records to
    // exist.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].category, "scan");
    EXPECT_EQ(records[0].level, LogLevel::info);
    EXPECT_EQ(records[0].message, "scan of disk4 finished after 12 reads");
    EXPECT_EQ(records[1].level, LogLevel::error);
}

TEST(Logger, MinimumLevelCanBeLowered)
{
    ScopedMemoryLog log;
    Log::setMinimumLevel(LogLevel::debug);
    Logger{"usb"}.debug("claimed interface {}", 0);
    // The minimum level is shared by all loggers, so it is put back for the tests that follow.
    Log::setMinimumLevel(LogLevel::info);
    EXPECT_TRUE(log.sink().contains("claimed interface 0"));
}

// One record is one line of the log, whatever line breaks its message holds
// (a list of the processes holding a drive, a device's text): a reader of
// the log, or `grep`, finds every part of it beside its time, level and
// category.
TEST(Logger, EachRecordIsOneLineOfTheConsole)
{
    // systemd sets this variable for services whose output goes to the journal. It is cleared so
    // that the sink uses its console form, with the time in front.
    const TestSupport::ScopedEnvironment notJournal("JOURNAL_STREAM", std::nullopt);
    const struct {
        const char* message;
        const char* written;
    } cases[] = {
        {"read failed: macOS couldn't unmount the drive because something is using it:\n  Preview (PID 512) has "
         "/Volumes/Notes/todo.txt open\n  zsh (PID 640) has its working folder at /Volumes/Notes/drafts\nClose those "
         "files and try again.",
         "read failed: macOS couldn't unmount the drive because something is using it: / Preview (PID 512) has "
         "/Volumes/Notes/todo.txt open / zsh (PID 640) has its working folder at /Volumes/Notes/drafts / Close those "
         "files and try again."},
        {"first\r\nsecond", "first / second"},
        {"a device's text\n\n", "a device's text"},
        {"\nafter a break", "after a break"},
        {"one line", "one line"},
    };
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    // Text still buffered for the real standard error must leave before the switch, or it would
    // land in the captured file.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(::fileno(captured), 2), 0);
    {
        ConsoleLogSink console;
        for (const auto& c : cases) {
            // 1,800,000,000 seconds are 20,833 days and 8 hours after the epoch, which is the
            // 2027-01-15T08:00:00Z expected below.
            console.write(LogRecord{LogLevel::error, "usb", c.message, dateFromUnixSeconds(1'800'000'000)});
        }
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    // The duplicated descriptor shares its file offset with this stream, so after the writes the
    // position is at the end.
    std::rewind(captured);
    std::vector<std::string> lines;
    std::string line;
    // The character is kept as an int so that EOF stays distinct from every byte value.
    for (int c = std::fgetc(captured); c != EOF; c = std::fgetc(captured)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    std::fclose(captured);
    EXPECT_EQ(line, "") << "the last record ends its line";
    // One line per case proves that no break inside a message got through: the first message alone
    // holds three.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], std::string("2027-01-15T08:00:00Z pelloran[error] usb: ") + cases[i].written);
    }
}
