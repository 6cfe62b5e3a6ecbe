#include "Pelloran/state/shell/LaunchFacts.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Pelloran;

// The relaunch mark tells this copy to wait for the quitting one; a program
// this copy starts afterwards must not read it as meant for itself.
TEST(LaunchFacts, TheRelaunchMarkIsThisCopysAlone)
{
    TestSupport::ScopedEnvironment mark(LaunchFacts::relaunchVariable, std::string("1"));
    const auto relaunched = LaunchFacts::from({"pelloran"});
    EXPECT_TRUE(relaunched.isRelaunch);
    EXPECT_EQ(std::getenv(LaunchFacts::relaunchVariable), nullptr) << "children would inherit the mark";
    EXPECT_FALSE(LaunchFacts::from({"pelloran"}).isRelaunch) << "what a child of this copy would read";
}
