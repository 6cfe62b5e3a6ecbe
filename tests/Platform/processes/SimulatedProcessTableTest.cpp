/*
 * Checks a process table whose answers come from a machine file instead of a running system, at
 * the time shown by a clock the test moves. Tables are made from a whole machine with
 * processTableFor(), or from the section alone with fromSection() where a refusal is expected. A
 * missing section means no processes, whereas a malformed one is an error.
 */
#include "Platform/processes/SimulatedProcessTable.h"

#include "Platform/SimulatedMachine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Platform;

namespace {

std::shared_ptr<const SimulatedMachine> fixtureMachine()
{
    auto machine = SimulatedMachine::load(TestSupport::fixturePath("machines/processes.json"));
    if (!machine.ok()) throw std::runtime_error(machine.error().description);
    return machine.value();
}

} // namespace

TEST(SimulatedProcessTable, AnswersFromTheMachineFile)
{
    // The table goes on reading this clock after it is made, which is why advancing it further
    // down changes the answers.
    Support::ManualClock clock(*Support::parseIsoDate("2026-12-13T10:00:00Z"));
    auto table = processTableFor(Machine::simulated(fixtureMachine()), clock);
    ASSERT_TRUE(table.ok()) << table.error();
    const auto& processes = *table.value();

    const auto pids = processes.processIdentifiers();
    ASSERT_EQ(pids.size(), 15u);
    EXPECT_EQ(pids.front(), 0) << "listed in the file's order, the kernel's 0 included";
    EXPECT_EQ(pids[5], 412);

    EXPECT_EQ(processes.bytesWritten(412), 734003200u);
    EXPECT_EQ(processes.startMicroseconds(412), 1'797'153'123'250'000u); // 2026-12-13T09:12:03.250Z
    EXPECT_EQ(processes.executablePath(412), "/Applications/Safari.app/Contents/MacOS/Safari");

    // Another user's process: nothing about it can be read.
    EXPECT_EQ(processes.bytesWritten(810), std::nullopt);
    EXPECT_EQ(processes.startMicroseconds(810), std::nullopt);
    EXPECT_EQ(processes.executablePath(810), std::nullopt);
    // Readable usage, but no start time; readable usage, but no path.
    EXPECT_EQ(processes.bytesWritten(811), 4096u);
    EXPECT_EQ(processes.startMicroseconds(811), std::nullopt);
    EXPECT_EQ(processes.executablePath(812), std::nullopt);
    EXPECT_EQ(processes.bytesWritten(9999), std::nullopt);

    // Counters with a rate grow with the clock, by whole seconds after "at".
    clock.advance(std::chrono::milliseconds(30'500));
    // Of the 30.5 s only 30 count: 734003200 + 30 * 4096 = 734126080.
    EXPECT_EQ(processes.bytesWritten(412), 734003200u + 30u * 4096u);
    EXPECT_EQ(processes.bytesWritten(1), 1048576u) << "no rate, no growth";
}

TEST(SimulatedProcessTable, MachineWithoutTheSectionHasNoProcesses)
{
    Support::ManualClock clock;
    auto machine = SimulatedMachine::load(TestSupport::fixturePath("machines/basic.json"));
    ASSERT_TRUE(machine.ok());
    auto table = processTableFor(Machine::simulated(machine.value()), clock);
    ASSERT_TRUE(table.ok());
    EXPECT_TRUE(table.value()->processIdentifiers().empty());
}

TEST(SimulatedProcessTable, RefusesASectionThatDoesNotFit)
{
    struct Case {
        const char* section;
        const char* reason;
    };
    // 4294967296 is 2^32, which would become 0, a pid the machine file really lists, if it were
    // cut to 32 bits. A start before 1970 would be negative, which unsigned microseconds cannot
    // hold. A rate without "at" has no moment from which to count its growth.
    const Case cases[] = {
        {R"([])", "not an object"},
        {R"({})", "\"list\" is missing"},
        {R"({"list": {}})", "not an array"},
        {R"({"list": [1]})", "not an object"},
        {R"({"list": [{"path": "/x"}]})", "\"pid\" is missing"},
        {R"({"list": [{"pid": 4294967296}]})", "not a 32-bit"},
        {R"({"list": [{"pid": 1, "written": -1}]})", "\"written\""},
        {R"({"list": [{"pid": 1, "started": "yesterday"}]})", "\"started\""},
        {R"({"list": [{"pid": 1, "started": "1969-12-31T23:59:59Z"}]})", "before 1970"},
        {R"({"list": [{"pid": 1, "writtenPerSecond": 5}]})", "needs the section's \"at\""},
    };
    Support::ManualClock clock;
    for (const auto& c : cases) {
        const auto section = nlohmann::json::parse(c.section);
        auto table = SimulatedProcessTable::fromSection(&section, clock);
        ASSERT_FALSE(table.ok()) << c.section;
        // Only a part of the message is compared, so its wording may change around the reason, but
        // a refusal for a different reason fails.
        EXPECT_NE(table.error().find(c.reason), std::string::npos) << c.section << ": " << table.error();
    }
}
