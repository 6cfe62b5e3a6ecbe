/*
 * Runs Checker::check on drives with different connections against a simulated machine, and
 * compares the outcome, the progress lines and the number of release callbacks. The drives carry
 * little more than a name and a transport; the health data comes from the machine fixture, reached
 * through the SMART client in the services. NVMe drives log one line and then give a report or the
 * reader's error, while the other connections in the table are refused with no line at all.
 */
#include "DriveKit/check/Checker.h"

#include "Platform/SimulatedMachine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;

namespace {

Checker::Services smartDrives()
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/smart-drives.json"));
    EXPECT_TRUE(machine.ok());
    Checker::Services services;
    services.smart = Platform::SMARTClients::forMachine(Platform::Machine::simulated(machine.value()));
    return services;
}

Drive drive(std::string name, Transport transport)
{
    Drive made;
    made.bsdName = std::move(name);
    made.model = "Some drive";
    made.transport = transport;
    return made;
}

} // namespace

TEST(CheckByTransport, ReadsNVMeInPlaceAndRefusesWhatCannotBeRead)
{
    struct Case {
        const char* name;
        Drive drive;
        std::vector<std::string> lines;
        std::string outcome;
    };
    // The disk names must match the machine fixture, since the name is what ties a drive here to
    // its simulated device.
    const Case cases[] = {
        {"an internal NVMe drive: one line, its report", drive("disk0", Transport::internalNVMe),
         {"Reading NVMe SMART\u2026"}, "report: NVMe SMART"},
        {"an external NVMe drive whose client may not be opened: the reader's error unchanged",
         drive("disk6", Transport::externalNVMe), {"Reading NVMe SMART\u2026"},
         "error: " + NVMeReader::Failure::ioError(Platform::IOReturnCode::notPrivileged).description()},
        {"an SD card: refused without a line", drive("disk4", Transport::sdCard), {},
         "error: Pelloran can't read health data from this kind of connection yet."},
        {"another connection: refused the same way", drive("disk2", Transport::other), {},
         "error: Pelloran can't read health data from this kind of connection yet."},
    };
    const auto services = smartDrives();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        int releases = 0;
        const auto result = Checker::check(c.drive, [&](const std::string& line) { lines.push_back(line); },
                                           [&] { ++releases; }, services);
        // The prefix keeps the two kinds of result apart in one string, so an error whose text
        // happened to equal a report's source would still fail the comparison.
        EXPECT_EQ(result.ok() ? "report: " + result.value().source : "error: " + Checker::describe(result.error()),
                  c.outcome);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(releases, 0) << "only the USB path calls onRelease";
        if (result.ok()) {
            EXPECT_EQ(result.value().drive.bsdName, c.drive.bsdName);
        }
    }
}
