/*
 * Covers the backup status probe in three parts: the parsers that read the tool's text, the host's
 * own probe, and a simulated tool that plays back text from a JSON section. The simulation spends
 * its time on a manual clock, so time limits are checked exactly and without waiting.
 */
#include "Platform/probes/BackupStatus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Platform::BackupStatus;

TEST(BackupStatus, ReadsTheToolsOutput)
{
    EXPECT_TRUE(BackupStatus::statusSaysRunning("Backup session status:\n{\n    Running = 1;\n}\n"));
    EXPECT_FALSE(BackupStatus::statusSaysRunning("Backup session status:\n{\n    Running = 0;\n}\n"));
    EXPECT_FALSE(BackupStatus::statusSaysRunning(""));

    struct Case {
        const char* output;
        std::vector<std::string> mountPoints;
    };
    // The key has to stand at the start of the line in this exact case, so the indented line and
    // the lower-case one give nothing. Blanks and tabs around the path are trimmed, while a colon
    // inside the path stays part of it.
    const Case cases[] = {
        {"Name          : Backup\nMount Point   : /Volumes/Backup\nID : 1\n", {"/Volumes/Backup"}},
        {"Mount Point :\t/Volumes/A \t\n\nMount Point : /Volumes/B\nmount point : /Volumes/C\n",
         {"/Volumes/A", "/Volumes/B"}},
        {"Mount Point : /Volumes/Time: Capsule", {"/Volumes/Time: Capsule"}},
        {"Mount Point   :", {"Mount Point"}}, // nothing after the colon: the piece before it remains
        {"  Mount Point : /Volumes/X\nKind : Local\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupStatus::mountPointsOf(c.output), c.mountPoints) << c.output;
}

TEST(BackupStatus, TheHostHasNoTimeMachine)
{
    // Lacking the tool is not an error for callers: they get "not running" and an empty list.
    const Platform::HostBackupStatus host;
    EXPECT_FALSE(host.isRunning(std::chrono::seconds(10)));
    EXPECT_TRUE(host.destinationMountPoints(std::chrono::seconds(10)).empty());
}

TEST(BackupStatus, SimulatedToolAnswersWithinItsLimit)
{
    // The \n inside the raw string is left for the JSON parser, which turns it into the line
    // breaks the status parser sees.
    const auto section = nlohmann::json::parse(R"({
      "status": "{\n    Running = 1;\n}", "destinationinfo": "Mount Point : /Volumes/Backup\n", "answersAfterSeconds": 3})");
    Support::ManualClock clock;
    auto made = Platform::SimulatedBackupStatus::fromSection(section, clock);
    ASSERT_TRUE(made.ok()) << made.error();
    const auto& tool = *made.value();
    const auto start = clock.uptime();
    EXPECT_TRUE(tool.isRunning(std::chrono::seconds(10)));
    EXPECT_EQ(tool.destinationMountPoints(std::chrono::seconds(10)), (std::vector<std::string>{"/Volumes/Backup"}));
    // Each answer takes 3 s, within the limit of 10 s, so two questions move the clock by 6 s.
    EXPECT_EQ(clock.uptime() - start, std::chrono::seconds(6));
    // A tool slower than the limit is given up on at the limit.
    EXPECT_FALSE(tool.isRunning(std::chrono::seconds(2)));
    EXPECT_TRUE(tool.destinationMountPoints(std::chrono::seconds(2)).empty());
    // The two questions given up on cost their limit of 2 s each and not the full 3 s: 6 + 2 + 2 =
    // 10.
    EXPECT_EQ(clock.uptime() - start, std::chrono::seconds(10));

    // Every key may be left out, but a key that is present must have the right type, as the
    // refused sections below show.
    const auto silent = Platform::SimulatedBackupStatus::fromSection(nlohmann::json::object(), clock);
    ASSERT_TRUE(silent.ok());
    EXPECT_FALSE(silent.value()->isRunning(std::chrono::seconds(1))) << "a tool that cannot be run: no backup";

    for (const char* bad : {R"([])", R"({"status": 1})", R"({"destinationinfo": []})", R"({"answersAfterSeconds": "x"})"}) {
        EXPECT_FALSE(Platform::SimulatedBackupStatus::fromSection(nlohmann::json::parse(bad), clock).ok()) << bad;
    }
}
