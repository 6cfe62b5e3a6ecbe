#include "FixedWindowModel.h"

#include "Pelloran/views/benchviews/BenchmarkSection.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Overhang.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"
#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using namespace Pelloran;
using namespace WindowTesting;
using TestSupport::seconds;

namespace {

// A window holding one part that writes its words with the painter's
// alignment (the sidebar: its headings, drive and page names), in a holder
// that lets a replaced part leave as a picture.
struct PartWindow {
    explicit PartWindow(FixedWindowModel& model) : chrome(metrics, WindowChrome::Environment{})
    {
        window.resize(Sidebar::sidebarWidth + 40, 560);
        slot = new LeavingSlot(&window);
        slot->setGeometry(20, 20, Sidebar::sidebarWidth, 520);
        part = new Sidebar(model, ColorScheme::light, 46, chrome);
        part->setFixedSize(Sidebar::sidebarWidth, 520);
        slot->setContent(part);
    }

    WindowMetrics metrics;
    WindowChrome chrome;
    QWidget window;
    LeavingSlot* slot = nullptr;
    QWidget* part = nullptr;
};

// The benchmark's result, which enters once a run is over.
struct BenchmarkResult {
    BenchmarkResult()
    {
        drive.space = FreeSpace{500'000'000'000, 1'000'000'000'000};
        hooks.now = [clock = world.clock] { return clock->now(); };
        section.resize(720, 600);
    }

    // Runs a benchmark to its end; the clock is then `after` into the result's entrance.
    void finish(Support::ManualClock& clock, std::chrono::milliseconds after)
    {
        RenderChecks::onScreen(section);
        model->offer(drive);
        model->start("/Volumes/Studio", drive, 8 * 1024 * 1024, 0.01);
        world.queue.drain();
        // Only the result: the run view's picture, leaving, is put out of the way.
        if (Leaving* leaving = section.leavingView()) leaving->hide();
        clock.advance(after);
    }

    BenchmarkTesting::ModelWorld world;
    std::shared_ptr<BenchmarkModel> model = world.model();
    DriveSummary drive = BenchmarkTesting::thunderboltDrive();
    BenchViewHooks hooks;
    BenchmarkSection section{model, drive, ColorScheme::light, hooks, false};
};

} // namespace

// A part drawn through a picture of itself (entering, with a glow, leaving as
// a picture) draws its words where the part at rest draws them, caught while
// the effect is on: in Arabic the sidebar's headings and names stand at the
// right while it enters, not at the left until the entrance is over, and the
// benchmark's result enters whole, its buttons with it.
TEST(DrawnThroughEffects, WordsStandWhereThePartAtRestDrawsThem)
{
    RenderRun::Scoped live(false);
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    FixedWindowModel model;
    model.list = DriveSummary::samples();
    model.selectedID = model.list.front().id;

    // Each case: the view at rest and the view with its effect on, both as the screen shows them.
    struct Case {
        const char* name;
        std::function<std::pair<QImage, QImage>()> pictures;
    };
    const auto sidebar = [&](const std::function<void(PartWindow&)>& apply) {
        return [&, apply] {
            PartWindow atRest(model);
            const QImage rest = RenderChecks::onScreen(atRest.window);
            PartWindow moving(model);
            RenderChecks::onScreen(moving.window);
            apply(moving);
            return std::pair{rest, RenderChecks::onScreen(moving.window)};
        };
    };
    // Late in each animation, so its fading leaves the words' contrast nearly whole.
    const std::vector<Case> cases{
        {"a part entering", sidebar([&](PartWindow& shown) {
             auto* enter = new Enter(*shown.part, 0);
             clock.advance(seconds(Enter::delaySeconds(0) + 0.4));
             ASSERT_LT(enter->opacity(), 1) << "still entering";
         })},
        {"a part with a glow", sidebar([](PartWindow& shown) { new Overhang(shown.part, nullptr, nullptr); })},
        {"a part leaving", sidebar([&](PartWindow& shown) {
             shown.slot->setContent(new QWidget);
             clock.advance(seconds(0.005));
         })},
    };
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, {"ar_EG", Qt::RightToLeft}}) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        for (const Case& c : cases) {
            const auto [rest, moving] = c.pictures();
            EXPECT_LT(RenderChecks::detailMismatch(rest, moving), 0.1) << locale << ": " << c.name;
        }
    }
}

// The benchmark's result enters faded and whole: its buttons, which draw
// through effects of their own, show while it fades in, in either direction.
TEST(DrawnThroughEffects, TheBenchmarkResultEntersFadedWithItsButtons)
{
    RenderRun::Scoped live(false);
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, {"ar_EG", Qt::RightToLeft}}) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        BenchmarkResult atRest;
        atRest.finish(clock, std::chrono::milliseconds(3000));
        const QImage rest = RenderChecks::onScreen(atRest.section);
        BenchmarkResult entering;
        entering.finish(clock, std::chrono::milliseconds(150));
        const QImage moving = RenderChecks::onScreen(entering.section);
        EXPECT_GT(RenderChecks::detailMismatch(rest, moving), 0.1) << locale << ": drawn fainter than at rest";
        const auto buttons = entering.section.findChildren<StyledButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (const StyledButton* button : buttons) {
            if (!button->isVisibleTo(&entering.section)) continue;
            const QRect area(button->mapTo(&entering.section, QPoint(0, 0)), button->size());
            const double scale = moving.devicePixelRatio();
            const QImage part = moving.copy(QRect((QPointF(area.topLeft()) * scale).toPoint(), area.size() * scale));
            // Its words drawn, fainter than at rest: ink well apart from the ground around it.
            int darkest = 255, lightest = 0;
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    darkest = std::min(darkest, qGray(part.pixel(x, y)));
                    lightest = std::max(lightest, qGray(part.pixel(x, y)));
                }
            }
            EXPECT_GE(lightest - darkest, 60) << locale << ": " << button->accessibleName().toStdString();
        }
    }
}
