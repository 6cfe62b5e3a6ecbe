/*
 * Tests the staggered entrance of a window's parts and the on-screen reports their views rely on.
 * The report test is one sequence on a single window, never shown, then shown, then hidden, and
 * its list of reports grows from step to step, so the order of the steps matters.
 */
#include "Pelloran/window/Enter.h"
#include "Pelloran/window/RenderRun.h"
#include "Pelloran/window/WindowOnScreen.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(Enter, PartsEnterOneAfterAnotherUpToTheNinth)
{
    // Each index adds 0.03 s to 0.16 s: index 3 gives 0.16 + 0.09 = 0.25. Index 12 is held to 8's
    // delay and -1 to 0's.
    const std::vector<std::pair<int, double>> cases{{0, 0.16}, {3, 0.25}, {8, 0.40}, {12, 0.40}, {-1, 0.16}};
    for (const auto& [index, seconds] : cases) EXPECT_NEAR(Enter::delaySeconds(index), seconds, 1e-9) << index;

    RenderRun::Scoped renderRun(true);
    QWidget part;
    auto* enter = new Enter(part, 2);
    // The part is never shown here, so only the render run can make this true.
    EXPECT_TRUE(enter->shown()) << "a render run draws parts in place";
    EXPECT_EQ(enter->opacity(), 1);
}

TEST(WindowOnScreen, ReportsChangesLaterAndOnlyChanges)
{
    QWidget outside;
    EXPECT_TRUE(windowOnScreen(outside)) << "no root above: seen";

    RenderRun::Scoped live(false);
    QWidget window;
    window.resize(300, 200);
    QWidget child(&window);
    auto* root = new WindowOnScreenRoot(window);
    std::vector<bool> reports;
    QObject::connect(root, &WindowOnScreenRoot::onScreenChanged, [&](bool seen) { reports.push_back(seen); });
    EXPECT_TRUE(windowOnScreen(child)) << "seen until the first report arrives";

    QCoreApplication::processEvents();
    EXPECT_FALSE(windowOnScreen(child)) << "a window never shown is not seen";
    EXPECT_EQ(reports, std::vector<bool>{false});

    window.show();
    root->check();
    // No events have run since show(), so the last report, false, still stands.
    EXPECT_FALSE(windowOnScreen(child)) << "the report comes on a later turn";
    // The window is exposed on one turn and the report lands on the next.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(WindowOnScreenRoot::visibleNow(window));
    EXPECT_TRUE(windowOnScreen(child));
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));

    const auto count = reports.size();
    root->check();
    // Lets a queued report land; without this turn the count could not change yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), count) << "the same state is not reported twice";

    // No check() follows: the root has to notice the hiding by itself.
    window.hide();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(windowOnScreen(child));
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
}
