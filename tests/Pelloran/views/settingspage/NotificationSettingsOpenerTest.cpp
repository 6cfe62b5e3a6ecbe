/*
 * Tests which program is started to show a desktop's notification settings, and what outcome and
 * log line a failure leaves. The first test hands in its own lookup and starter, so it only
 * records commands. The second uses the default ones with a script in a temporary folder, and then
 * checks the recording opener that other tests use.
 */
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace Pelloran;
using Command = NotificationSettingsCommand::Command;
using Kind = NotificationSettingsOpener::Outcome::Kind;

TEST(DesktopNotificationSettings, StartsTheDesktopsProgramOrSaysWhyNot)
{
    struct Case {
        const char* what;
        const char* desktop;
        std::optional<std::string> startFailure;
        NotificationSettingsOpener::Outcome outcome;
        std::vector<Command> started;
        const char* logged; // part of the one log line, or nothing
    };
    // A desktop name may be a list with colons: "ubuntu:GNOME" is recognised by its GNOME part. An
    // outcome written as {} is the default one, which a successful start must equal.
    const std::vector<Case> cases{
        {"GNOME", "ubuntu:GNOME", std::nullopt, {}, {{"/usr/bin/gnome-control-center", {"notifications"}}}, nullptr},
        {"the program does not start", "GNOME", std::string("Permission denied"), {Kind::failed, "Permission denied"},
         {{"/usr/bin/gnome-control-center", {"notifications"}}}, "couldn't start /usr/bin/gnome-control-center"},
        {"a desktop without known settings", "Sway", std::nullopt, {Kind::noneKnown, {}}, {}, "no notification settings"},
        {"no desktop named", "", std::nullopt, {Kind::noneKnown, {}}, {}, "no notification settings"},
    };
    for (const Case& c : cases) {
        std::vector<Command> started;
        // The lookup finds every program it is asked for, so noneKnown can only come from the
        // desktop's name, not from a program that isn't installed.
        DesktopNotificationSettings opener(
            c.desktop,
            [](std::string_view program) -> std::optional<std::string> { return "/usr/bin/" + std::string(program); },
            [&](const Command& command) {
                // Recorded before the failure is returned, so a program that couldn't start is
                // still in the list.
                started.push_back(command);
                return c.startFailure;
            });
        // Made afresh for each case, so that a line logged by an earlier one can't satisfy or
        // spoil the check.
        Support::ScopedMemoryLog log;
        EXPECT_EQ(opener.open(), c.outcome) << c.what;
        EXPECT_EQ(started, c.started) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.sink().contains(c.logged)) << c.what;
        } else {
            EXPECT_TRUE(log.sink().records().empty()) << c.what;
        }
    }
}

TEST(DesktopNotificationSettings, StartsNothingWhileTestsRun)
{
    // A desktop whose settings program is installed: under tests the real
    // starter still refuses to run it.
    TestSupport::TemporaryFolder folder;
    const auto program = folder / "gnome-control-center";
    // If it ran, the script would leave a file with its own name plus ".ran", which the test looks
    // for afterwards.
    TestSupport::writeFile(program, "#!/bin/sh\ntouch \"$0.ran\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // PATH names the temporary folder alone, so the lookup can't find a settings program installed
    // on the machine.
    TestSupport::ScopedEnvironment path("PATH", folder.path().string());
    TestSupport::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "GNOME");
    DesktopNotificationSettings real;
    Support::ScopedMemoryLog log;
    const auto outcome = real.open();
    EXPECT_EQ(outcome.kind, Kind::failed);
    // The reason tells this refusal apart from a program that wasn't found or failed to start.
    EXPECT_EQ(outcome.reason, "no program is started while tests run");
    EXPECT_FALSE(std::filesystem::exists(folder / "gnome-control-center.ran"));

    RecordingNotificationSettings recorder;
    EXPECT_EQ(recorder.open().kind, Kind::opened);
    EXPECT_EQ(recorder.open().kind, Kind::opened);
    EXPECT_EQ(recorder.requests(), 2);
}
