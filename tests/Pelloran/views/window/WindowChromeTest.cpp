/*
 * Checks how the window's height is derived from the heights that page and sidebar report, and
 * which windows get recorded as the main one. The static calculations run against tables of
 * values, while the fitting tests report heights, propose a fit and read the geometry of a real
 * QWidget. The first fit takes effect immediately, but later ones stay pending until
 * runPendingFit() is called, so a test has to call it before it reads the new height. The
 * restyling test instead needs a pass of the Qt event loop before its queued fits can be counted.
 */
#include "Pelloran/views/window/ChromelessWindow.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace Pelloran;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// The two lambdas capture this and read screen and reduceMotion only when chrome calls them. That
// is why chrome may be constructed before those members, and why a fixture must stay at one
// address for its whole life.
struct Fitting {
    // The default visible area ends at y 900 (25 + 875). The window starts at y 100, so it can be
    // 800 high before a fit has to move its top up.
    explicit Fitting(std::optional<QRect> visible = QRect(0, 25, 1440, 875))
        : chrome(metrics, WindowChrome::Environment{[this](const QWidget&) { return screen; },
                                                    [this] { return reduceMotion; }}),
          screen(visible)
    {
        window.setGeometry(100, 100, 1120, 800);
        metrics.setWindow(&window);
    }

    // Both heights are stored before the proposal, so that the target is not worked out from a new
    // page height and a stale sidebar height.
    void propose(double page, double sidebar)
    {
        chrome.setPageHeight(page);
        chrome.setSidebarHeight(sidebar);
        chrome.proposeHeight();
    }

    WindowMetrics metrics;
    WindowChrome chrome;
    std::optional<QRect> screen;
    bool reduceMotion = true; // frames change at once, so tests read them directly
    QWidget window;
};

} // namespace

TEST(WindowChrome, TheTargetIsTheTallerContentNeverBelow600)
{
    struct Case {
        const char* name;
        double page;
        double sidebar;
        std::optional<double> expected;
    };
    // The result is the larger height, rounded up and raised to at least 600: 650 and 880.1 give
    // 881. An unusable page height means no target at all, whatever the sidebar reports, while an
    // unusable sidebar height merely drops out of the comparison.
    const std::vector<Case> cases{
        {"short page and sidebar", 400, 500, 600},
        {"page rounds up", 770.2, 500, 771},
        {"sidebar taller", 650, 880.1, 881},
        {"no page yet", 0, 900, std::nullopt},
        {"page not a number", notANumber, 900, std::nullopt},
        {"page infinite", infinite, 900, std::nullopt},
        {"sidebar not a number is left out", 700, notANumber, 700},
        {"sidebar infinite is left out", 700, infinite, 700},
        {"negative page", -5, 900, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowChrome::target(c.page, c.sidebar), c.expected) << c.name;
}

TEST(WindowChrome, TheFrameKeepsItsTopAndStaysOnTheVisibleArea)
{
    struct Case {
        const char* name;
        QRect frame;
        std::optional<QRect> visible;
        double target;
        QRect expected;
    };
    const QRect screen(0, 0, 1440, 700);
    // A window at y 400 that becomes 600 high would end at 1000 on a screen 700 high, so its top
    // moves up by 300 to y 100. The non-finite targets run without a screen, so no cap can hide a
    // wrong result.
    const std::vector<Case> cases{
        {"grows down from its top", QRect(10, 20, 1120, 600), screen, 650, QRect(10, 20, 1120, 650)},
        {"capped by a short screen", QRect(10, 0, 1120, 600), screen, 900, QRect(10, 0, 1120, 700)},
        {"moved up near the bottom", QRect(10, 400, 1120, 200), screen, 600, QRect(10, 100, 1120, 600)},
        {"without a screen", QRect(10, 20, 1120, 600), std::nullopt, 900, QRect(10, 20, 1120, 900)},
        {"a target not a number changes nothing", QRect(10, 20, 1120, 600), std::nullopt, notANumber,
         QRect(10, 20, 1120, 600)},
        {"an infinite target changes nothing", QRect(10, 20, 1120, 600), std::nullopt, infinite, QRect(10, 20, 1120, 600)},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowChrome::fittedFrame(c.frame, c.visible, c.target), c.expected) << c.name;
}

TEST(WindowChrome, TheFirstFitRunsAtOnceLaterOnesAfterTheLastOfABurst)
{
    Fitting fitting;
    fitting.propose(0, 900);
    EXPECT_FALSE(fitting.metrics.sized()) << "no fit before the page has reported";
    // A target height of 0 stands for no target so far.
    EXPECT_EQ(fitting.chrome.targetHeight(), 0);

    fitting.propose(770.2, 500);
    EXPECT_TRUE(fitting.metrics.sized());
    EXPECT_FALSE(fitting.chrome.hasPendingFit()) << "the first fit is not deferred";
    EXPECT_EQ(fitting.window.geometry().height(), 771);

    // 771.4 proposes 772; a sidebar report that leaves both ceilings where they are proposes nothing.
    fitting.propose(771.4, 500);
    EXPECT_EQ(fitting.chrome.targetHeight(), 772);
    EXPECT_TRUE(fitting.chrome.hasPendingFit());
    fitting.chrome.runPendingFit();
    EXPECT_EQ(fitting.window.geometry().height(), 772);
    fitting.propose(771.4, 601);
    EXPECT_FALSE(fitting.chrome.hasPendingFit());

    // A burst ends in one fit, to its last target.
    fitting.propose(800, 0);
    fitting.propose(820, 0);
    fitting.propose(840, 0);
    EXPECT_EQ(fitting.window.geometry().height(), 772) << "nothing fitted while the burst lasts";
    fitting.chrome.runPendingFit();
    // From y 100 a height of 840 would end at 940, below the visible bottom at 900, but it still
    // fits into the 875 available. The height is therefore not cut.
    EXPECT_EQ(fitting.window.geometry().height(), 840);
    EXPECT_FALSE(fitting.chrome.hasPendingFit());
}

TEST(WindowChrome, AHeightThatIsNotANumberNeverReachesTheWindow)
{
    Fitting fitting(std::nullopt); // no screen: nothing caps the height
    fitting.propose(700, 0);
    ASSERT_EQ(fitting.window.geometry().height(), 700);
    for (const double bad : {notANumber, infinite, -infinite}) {
        // This spoils both heights, so there is no target. The next proposal restores the page
        // beside a broken sidebar and has to arrive at 700 again.
        fitting.propose(bad, bad);
        fitting.propose(700, bad);
        fitting.chrome.runPendingFit();
        EXPECT_EQ(fitting.window.geometry().height(), 700);
        // Called directly, fitHeight() gets the value without target() having filtered it, so it
        // has to reject non-finite heights itself.
        fitting.chrome.fitHeight(fitting.window, false, bad);
        EXPECT_EQ(fitting.window.geometry().height(), 700);
    }
}

TEST(ChromelessWindow, RestylesEveryWindowAndRecordsOnlyAWideMainOne)
{
    WindowMetrics metrics;
    int fits = 0;
    const auto fit = [&fits] { ++fits; };

    QWidget narrow;
    narrow.resize(999, 600);
    EXPECT_FALSE(ChromelessWindow::restyle(narrow, metrics, fit));
    EXPECT_TRUE(narrow.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(narrow.minimumWidth(), 999);
    EXPECT_EQ(narrow.maximumWidth(), 999) << "not resizable";
    EXPECT_EQ(metrics.window(), nullptr);

    auto first = std::make_unique<QWidget>();
    first->resize(1000, 600);
    EXPECT_TRUE(ChromelessWindow::restyle(*first, metrics, fit)) << "no window held yet, exactly 1000 pt";
    EXPECT_EQ(metrics.window(), first.get());

    // Width alone is enough only while no window is held. After that the object name decides:
    // "demo" is turned down at 1120, while "main-demo-scan" takes over the record.
    QWidget other;
    other.setObjectName("demo");
    other.resize(1120, 600);
    EXPECT_FALSE(ChromelessWindow::restyle(other, metrics, fit)) << "one is held and this is no main window";
    EXPECT_EQ(metrics.window(), first.get());

    QWidget main;
    main.setObjectName("main-demo-scan");
    main.resize(1120, 600);
    EXPECT_TRUE(ChromelessWindow::restyle(main, metrics, fit));
    EXPECT_EQ(metrics.window(), &main);

    QCoreApplication::processEvents();
    EXPECT_EQ(fits, 2) << "a fit is queued for each recorded window, after the current pass";

    WindowMetrics fresh;
    {
        QWidget closing;
        closing.setObjectName("main");
        closing.resize(1120, 600);
        ChromelessWindow::restyle(closing, fresh, nullptr);
    }
    EXPECT_EQ(fresh.window(), nullptr) << "the record clears itself when the window goes";
    // The record is empty again, so a wide window is accepted without any object name.
    QWidget unnamed;
    unnamed.resize(1200, 600);
    EXPECT_TRUE(ChromelessWindow::restyle(unnamed, fresh, nullptr));
}
