/*
 * Checks the note that tells which simulated machine is in use and why. Each choice comes from
 * chooseMachine, given an optional name, a drive probe and the fallback fixture.
 */
#include "DriveKit/discovery/ShownMachine.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;

TEST(ShownMachine, TheWindowSaysWhichSimulatedMachineAndWhy)
{
    const auto standIn = TestSupport::fixturePath("machines/basic.json");
    const auto namedChoice = Platform::chooseMachine(standIn.string(), [] { return true; }, standIn);
    const auto empty = Platform::chooseMachine(std::nullopt, [] { return false; }, standIn);
    // No name and a probe that finds a drive: the host itself is used, so there is no note.
    const auto hostChoice = Platform::chooseMachine(std::nullopt, [] { return true; }, standIn);
    ASSERT_TRUE(namedChoice.ok() && empty.ok() && hostChoice.ok());
    EXPECT_EQ(shownMachineNote(namedChoice.value()), "Simulated machine “Basic Mac”, chosen with PELLORAN_MACHINE");
    EXPECT_EQ(shownMachineNote(empty.value()), "Simulated machine “Basic Mac”: no drive was found on this computer");
    EXPECT_EQ(shownMachineNote(hostChoice.value()), std::nullopt);
}
