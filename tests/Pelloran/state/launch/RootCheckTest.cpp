/*
 * Checks that RootCheck::problem refuses to run when either user id is 0, and that its message
 * starts with the program's name and points to tools/start.
 */
#include "Pelloran/state/launch/RootCheck.h"

#include <gtest/gtest.h>

namespace Pelloran {
namespace {

TEST(RootCheck, RefusesWhenTheRealOrTheEffectiveUserIsRoot)
{
    struct Case {
        const char* what;
        uid_t real;
        uid_t effective;
        bool refused;
    };
    // The two mixed rows matter most: a test of just one id would let 0/1000 or 1000/0 through.
    // The user nobody shows that a special account with a non-zero id is not refused.
    const Case cases[] = {
        {"an ordinary user", 1000, 1000, false},
        {"root", 0, 0, true},
        {"a set-user-id program run by root", 0, 1000, true},
        {"an ordinary user raised to root", 1000, 0, true},
        {"the user nobody", 65534, 65534, false},
    };
    for (const auto& c : cases) {
        const auto problem = RootCheck::problem(c.real, c.effective);
        EXPECT_EQ(problem.has_value(), c.refused) << c.what;
        if (problem) {
            EXPECT_EQ(problem->rfind("pelloran: Pelloran does not run as root.", 0), 0u) << *problem;
            EXPECT_NE(problem->find("tools/start"), std::string::npos) << "says how drive health is read instead";
        }
    }
}

} // namespace
} // namespace Pelloran
