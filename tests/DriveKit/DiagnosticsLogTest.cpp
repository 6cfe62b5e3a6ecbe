/*
 * Exercises a bounded log that discards its oldest lines once full and counts what it discarded.
 * Plain notes and success notes go into the same sequence, and success notes can be switched off.
 * The tests cover the arithmetic of what is kept, the lazy building of success lines, and many
 * threads writing while one also reads.
 */
#include "DriveKit/model/DiagnosticsLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

using DriveKit::DiagnosticsLog;

namespace {
// Both ends are included, matching the notes written from 1 upwards.
std::vector<std::string> numbered(int from, int to)
{
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}
} // namespace

TEST(DiagnosticsLog, KeepsTheNewestLinesOldestFirst)
{
    struct Case {
        int capacity;
        int notes;
        int firstKept;
        std::int64_t dropped;
    };
    const Case cases[] = {
        {400, 3, 1, 0}, {400, 400, 1, 0}, {400, 401, 2, 1}, {400, 800, 401, 400}, {400, 1003, 604, 603},
        {0, 5, 5, 4},   {-7, 1, 1, 0},    {1, 2, 2, 1},
    };
    for (const auto& c : cases) {
        DiagnosticsLog log(c.capacity);
        EXPECT_EQ(log.capacity(), std::max(c.capacity, 1));
        for (int i = 1; i <= c.notes; ++i) log.note("line " + std::to_string(i));
        EXPECT_EQ(log.lines(), numbered(c.firstKept, c.notes)) << c.capacity << "/" << c.notes;
        EXPECT_EQ(log.dropped(), c.dropped);
    }
    EXPECT_EQ(DiagnosticsLog().capacity(), 400);
}

TEST(DiagnosticsLog, BuildsSuppressedSuccessLinesNever)
{
    DiagnosticsLog log;
    int built = 0;
    log.noteSuccess([&] {
        ++built;
        return std::string("opened interface 0");
    });
    // From here a success line's builder must not even be called, so the counter stays at 1, while
    // an ordinary note is still kept.
    log.setNotesSuccesses(false);
    log.noteSuccess([&] {
        ++built;
        return std::string("sent command");
    });
    log.note("transfer failed");
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(log.notesSuccesses());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"opened interface 0", "transfer failed"}));
}

TEST(DiagnosticsLog, ConcurrentWritersKeepTheNewest400InEachWritersOrder)
{
    DiagnosticsLog log;
    constexpr int writers = 8;
    constexpr int perWriter = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The writer's number is captured by value because the loop changes w while the threads
        // run; the rest is shared by reference and outlives the join.
        threads.emplace_back([&, w] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < perWriter; ++i) {
                if (i % 2 == 0) log.note(std::to_string(w) + ":" + std::to_string(i));
                else log.noteSuccess([w, i] { return std::to_string(w) + ":" + std::to_string(i); });
                if (w == 0 && i % 100 == 0) (void)log.lines(); // a reader alongside the writers
            }
        });
    }
    // Releasing the threads together makes their writes overlap, instead of early threads
    // finishing before later ones start.
    go = true;
    for (auto& thread : threads) thread.join();

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 400u);
    // 8 writers of 2000 lines make 16000, so 15600 are dropped; a lost or doubly counted write
    // would change this.
    EXPECT_EQ(log.dropped(), writers * perWriter - 400);
    // Within each writer the kept lines are in the order written, and each
    // writer's last line is among them or was overtaken by newer lines only.
    std::map<int, int> lastSeen;
    for (const auto& line : lines) {
        const auto colon = line.find(':');
        const int writer = std::stoi(line.substr(0, colon));
        const int index = std::stoi(line.substr(colon + 1));
        if (lastSeen.count(writer)) {
            EXPECT_GT(index, lastSeen[writer]) << line;
        }
        lastSeen[writer] = index;
    }
    // The very newest line written by anyone is kept.
    bool someWriterEndsAtItsLast = false;
    // The last line to enter the log must be some writer's number 1999, since a writer with a
    // lower number would still have a line to add.
    for (const auto& [writer, index] : lastSeen) someWriterEndsAtItsLast |= index == perWriter - 1;
    EXPECT_TRUE(someWriterEndsAtItsLast);
}
