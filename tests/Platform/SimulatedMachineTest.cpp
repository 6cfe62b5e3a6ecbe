/*
 * Checks that a machine description is loaded, refused or picked by the environment as it should
 * be. SimulatedMachine gives either a machine or an error whose description names the reason, and
 * the tests look for a part of that text. Machine::fromEnvironment builds on this:
 * PELLORAN_MACHINE unset means the host, a path means the machine in that file.
 */
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::ScopedEnvironment;

TEST(SimulatedMachine, LoadsTheBasicFixture)
{
    const auto machine = SimulatedMachine::load(TestSupport::fixturePath("machines/basic.json"));
    ASSERT_TRUE(machine.ok()) << machine.error().description;
    EXPECT_EQ(machine.value()->name(), "Basic Mac");
    // A section that is not there comes back as a null pointer, not as an error, so a caller has
    // to check before using it.
    EXPECT_EQ(machine.value()->section("deviceTree"), nullptr);
    EXPECT_NE(machine.value()->section("description"), nullptr);
}

TEST(SimulatedMachine, RefusesFilesItCannotUseWithAClearReason)
{
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // The first two rows fail before a key can be looked up; each later one spoils a single key
    // and keeps those named before it valid. Versions on both sides of 1 are refused, so a newer
    // file is not read as if it were an old one.
    const Case cases[] = {
        {"not JSON", "{", "is not valid JSON"},
        {"not an object", "[]", "expected an object"},
        {"no format", R"({"version":1,"name":"x"})", "\"format\" is missing"},
        {"other format", R"({"format":"something","version":1,"name":"x"})", "is not a machine description"},
        {"newer version", R"({"format":"pelloran-machine","version":2,"name":"x"})", "has version 2"},
        {"version zero", R"({"format":"pelloran-machine","version":0,"name":"x"})", "has version 0"},
        {"no name", R"({"format":"pelloran-machine","version":1})", "\"name\" is missing"},
    };
    for (const auto& c : cases) {
        const auto machine = SimulatedMachine::parse(c.text, "machine.json");
        ASSERT_FALSE(machine.ok()) << c.name;
        EXPECT_NE(machine.error().description.find(c.reason), std::string::npos)
            << c.name << ": " << machine.error().description;
    }
    const auto missing = SimulatedMachine::load("/nonexistent/machine.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().description.find("does not exist"), std::string::npos);
}

TEST(Machine, ChosenByTheEnvironment)
{
    {
        // Each block holds its own setting of the variable, which ends with the block, before the
        // next one begins.
        ScopedEnvironment variable("PELLORAN_MACHINE", std::nullopt);
        const auto machine = Machine::fromEnvironment();
        ASSERT_TRUE(machine.ok());
        EXPECT_FALSE(machine->isSimulated());
    }
    {
        ScopedEnvironment variable("PELLORAN_MACHINE", TestSupport::fixturePath("machines/basic.json").string());
        const auto machine = Machine::fromEnvironment();
        ASSERT_TRUE(machine.ok());
        ASSERT_TRUE(machine->isSimulated());
        EXPECT_EQ(machine->simulatedMachine()->name(), "Basic Mac");
    }
    {
        ScopedEnvironment variable("PELLORAN_MACHINE", "/nonexistent.json");
        // A path that leads nowhere is an error; falling back to the host here would show real
        // drives to someone who asked for a simulated machine.
        EXPECT_FALSE(Machine::fromEnvironment().ok());
    }
    EXPECT_TRUE(underTests());
}
