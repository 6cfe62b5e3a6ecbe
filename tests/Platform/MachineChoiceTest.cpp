#include "Platform/MachineChoice.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(MachineChoice, TheHostUnlessAMachineIsNamedOrNoDriveExists)
{
    const auto standIn = TestSupport::fixturePath("machines/macbook-external.json");
    const auto named = TestSupport::fixturePath("machines/basic.json").string();
    struct Case {
        const char* what;
        std::optional<std::string> variable;
        bool hostHasDrive;
        bool probeAsked;
        MachineChoice::Reason reason;
        const char* machineName; // nothing: the host
    };
    const Case cases[] = {
        // A drive the user may not read is still a drive: the host is shown.
        {"a drive on this computer", std::nullopt, true, true, MachineChoice::Reason::thisComputer, nullptr},
        {"an empty variable is no name", std::string(), true, true, MachineChoice::Reason::thisComputer, nullptr},
        {"no drive at all", std::nullopt, false, true, MachineChoice::Reason::noDriveFound,
         "MacBook Pro with an SD card, a disk image and a USB enclosure"},
        {"a named machine wins over this computer's drives", named, true, false, MachineChoice::Reason::namedMachine, "Basic Mac"},
        {"a named machine on a computer without drives", named, false, false, MachineChoice::Reason::namedMachine, "Basic Mac"},
    };
    for (const auto& c : cases) {
        // The probe counts its calls because the rows also check when it runs: exactly once
        // without a name, and not at all when a name already decides.
        int asked = 0;
        const auto probe = [&] {
            ++asked;
            return c.hostHasDrive;
        };
        // The view points into the row's own string, which outlives the call. An empty string
        // stays a present but empty value, so that row differs from the nullopt ones.
        const auto variable = c.variable ? std::optional<std::string_view>(*c.variable) : std::nullopt;
        const auto choice = chooseMachine(variable, probe, standIn);
        ASSERT_TRUE(choice.ok()) << c.what << ": " << choice.error();
        EXPECT_EQ(choice->reason, c.reason) << c.what;
        EXPECT_EQ(asked, c.probeAsked ? 1 : 0) << c.what;
        if (c.machineName) {
            ASSERT_TRUE(choice->machine.isSimulated()) << c.what;
            EXPECT_EQ(choice->machine.simulatedMachine()->name(), c.machineName) << c.what;
        } else {
            EXPECT_FALSE(choice->machine.isSimulated()) << c.what;
        }
    }
}

TEST(MachineChoice, AnUnreadableFileIsSaidNotReplaced)
{
    const auto missing = TestSupport::fixturePath("machines/no-such-machine.json");
    const auto standIn = TestSupport::fixturePath("machines/basic.json");
    // A named file that cannot be read is an error, never this computer nor the stand-in.
    const auto named = chooseMachine(missing.string(), [] { return true; }, standIn);
    ASSERT_FALSE(named.ok());
    EXPECT_NE(named.error().find("no-such-machine.json"), std::string::npos) << named.error();
    const auto standInMissing = chooseMachine(std::nullopt, [] { return false; }, missing);
    ASSERT_FALSE(standInMissing.ok());
    // With a drive the stand-in file is never read.
    EXPECT_TRUE(chooseMachine(std::nullopt, [] { return true; }, missing).ok());

    const TestSupport::ScopedEnvironment variable("PELLORAN_MACHINE", standIn.string());
    const auto fromEnvironment = chooseMachineFromEnvironment([] { return true; }, missing);
    ASSERT_TRUE(fromEnvironment.ok());
    EXPECT_EQ(fromEnvironment->reason, MachineChoice::Reason::namedMachine);
}
