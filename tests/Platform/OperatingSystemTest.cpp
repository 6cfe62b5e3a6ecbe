/*
 * Checks when OperatingSystem reports that a USB hand-over is possible, and which version texts it
 * refuses. Each row's JSON section is built into a small machine description, parsed, and handed
 * to OperatingSystem::of; the host is asked directly at the end.
 */
#include "Platform/Machine.h"
#include "Platform/OperatingSystem.h"
#include "Platform/SimulatedMachine.h"

#include <gtest/gtest.h>

using Platform::OperatingSystem;

namespace {

// Splices the section in as raw JSON, so a row can also give it the wrong type; an empty string
// leaves the key out altogether. The parse must succeed even for bad sections, because the refusal
// is expected from OperatingSystem::of.
Support::Result<OperatingSystem, std::string> ofMachine(const std::string& section)
{
    const std::string text = R"({"format": "pelloran-machine", "version": 1, "name": "os")" +
                             (section.empty() ? std::string() : ", \"operatingSystem\": " + section) + "}";
    auto machine = Platform::SimulatedMachine::parse(text);
    EXPECT_TRUE(machine.ok());
    return OperatingSystem::of(Platform::Machine::simulated(machine.value()));
}

} // namespace

TEST(OperatingSystem, USBHandOverFromMacOS27AndAlwaysOnTheHost)
{
    struct Case {
        const char* section;
        std::optional<bool> handOver; // nothing: the section is refused
    };
    // The major number decides: 26.99.1 is still below the limit, a bare 27 meets it. A missing
    // section or version counts as able, while an unquoted number, trailing text or 9.2 is an
    // error.
    const Case cases[] = {
        {"", true},
        {R"({})", true},
        {R"({"macOSVersion": "26.4"})", false},
        {R"({"macOSVersion": "26.99.1"})", false},
        {R"({"macOSVersion": "27"})", true},
        {R"({"macOSVersion": "27.0.1"})", true},
        {R"({"macOSVersion": "30.1"})", true},
        {R"({"macOSVersion": 27})", std::nullopt},
        {R"({"macOSVersion": "twenty-seven"})", std::nullopt},
        {R"({"macOSVersion": "27 beta"})", std::nullopt},
        {R"({"macOSVersion": "9.2"})", std::nullopt},
        {R"({"macOSVersion": ""})", std::nullopt},
        {R"("27")", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto system = ofMachine(c.section);
        ASSERT_EQ(system.ok(), c.handOver.has_value()) << c.section;
        if (system.ok()) {
            EXPECT_EQ(system.value().usbHandOver, *c.handOver) << c.section;
        }
    }
    const auto host = OperatingSystem::of(Platform::Machine::host());
    ASSERT_TRUE(host.ok());
    EXPECT_TRUE(host.value().usbHandOver);
}
