#include "Pelloran/launch/UnbuiltModes.h"

#include <gtest/gtest.h>

using namespace Pelloran;

// A launch that asks for a mode this build does not have is told by its
// flag alone, wherever it stands after the program's path; the modes that
// exist, and look-alikes, are not.
TEST(UnbuiltModes, TheFlagsOfModesNotBuiltYet)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> refused;
    };
    const std::vector<Case> cases{
        {{"pelloran", "--demo-scan"}, std::nullopt},
        {{"pelloran", "--page", "Settings", "--render-snapshots", "/tmp/shots", "--live"}, "--render-snapshots"},
        {{"pelloran", "--render-store-shots", "/tmp/a"}, "--render-store-shots"},
        {{"pelloran", "--render-widget-shot", "/tmp/a"}, "--render-widget-shot"},
        {{"pelloran", "--render-scan-frames", "/tmp/a"}, std::nullopt},
        {{"pelloran", "--test-eject", "disk4"}, std::nullopt},
        {{"pelloran", "--test-selftest", "disk4"}, std::nullopt},
        {{"pelloran", "--test-scan", "disk4"}, std::nullopt},
        {{"pelloran", "--test-remount", "disk4"}, std::nullopt},
        {{"pelloran", "--test-smart", "disk4"}, std::nullopt},
        {{"pelloran", "--page", "Overview", "--drive", "Backup", "--cycle-drives"}, std::nullopt},
        {{"pelloran", "--render-snapshots=1", "--RENDER-SNAPSHOTS", "--render-snapshots-extra"}, std::nullopt},
        {{"--render-snapshots"}, std::nullopt}, // the program's own path
        {{"pelloran", "--page", "--render-snapshots"}, "--render-snapshots"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(UnbuiltModes::requested(c.arguments), c.refused) << shown;
    }
    for (const auto flag : UnbuiltModes::flags()) {
        EXPECT_NE(UnbuiltModes::refusal(std::string(flag)).find(flag), std::string::npos) << "the line names " << flag;
    }
}
