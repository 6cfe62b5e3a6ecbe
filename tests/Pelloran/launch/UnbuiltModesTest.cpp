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
        {{"pelloran", "--page", "Settings", "--render-scan-frames", "/tmp/film", "--live"}, "--render-scan-frames"},
        {{"pelloran", "--render-scan-frames", "/tmp/a"}, "--render-scan-frames"},
        // The still render runs are built.
        {{"pelloran", "--render-snapshots", "/tmp/shots", "--live"}, std::nullopt},
        {{"pelloran", "--render-store-shots", "/tmp/a"}, std::nullopt},
        {{"pelloran", "--render-widget-shot", "/tmp/a"}, std::nullopt},
        {{"pelloran", "--test-eject", "disk4"}, std::nullopt},
        {{"pelloran", "--test-selftest", "disk4"}, std::nullopt},
        {{"pelloran", "--test-scan", "disk4"}, std::nullopt},
        {{"pelloran", "--test-remount", "disk4"}, std::nullopt},
        {{"pelloran", "--test-smart", "disk4"}, std::nullopt},
        {{"pelloran", "--page", "Overview", "--drive", "Backup", "--cycle-drives"}, std::nullopt},
        {{"pelloran", "--render-scan-frames=1", "--RENDER-SCAN-FRAMES", "--render-scan-frames-extra"}, std::nullopt},
        {{"--render-scan-frames"}, std::nullopt}, // the program's own path
        {{"pelloran", "--page", "--render-scan-frames"}, "--render-scan-frames"},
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
