/*
 * Checks when DisplayCheck::problem reports a missing display, and that its message names the
 * cause, the offscreen way out and an English catalog key.
 */
#include "Pelloran/state/launch/DisplayCheck.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <gtest/gtest.h>

#include <map>

namespace Pelloran {
namespace {

TEST(DisplayCheck, ADisplayOrANamedPlatformIsEnough)
{
    using Variables = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        Variables variables;
        bool showable;
    };
    const std::vector<Case> cases{
        {"nothing set", {}, false},
        {"X11", {{"DISPLAY", ":0"}}, true},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"offscreen named", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {"empty values count as unset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
        {"other variables do not help", {{"XDG_SESSION_TYPE", "x11"}, {"TERM", "xterm"}}, false},
    };
    for (const auto& c : cases) {
        // The check reads variables through this lookup, so the result depends on the row and not
        // on the environment the tests run in. An absent name gives nullopt and a variable set to
        // nothing gives an empty string; the fifth row needs that difference to show that both
        // count as unset.
        const auto problem = DisplayCheck::problem([&](const char* name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            if (found == c.variables.end()) return std::nullopt;
            return found->second;
        });
        EXPECT_EQ(!problem.has_value(), c.showable) << c.what;
        if (problem) {
            EXPECT_NE(problem->find("no display"), std::string::npos) << c.what;
            EXPECT_NE(problem->find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << c.what << ": says how to run headless";
            // In English the text is its own catalog key: a language can translate it.
            EXPECT_TRUE(texts().hasKey(*problem, "en")) << c.what;
        }
    }
}

} // namespace
} // namespace Pelloran
