#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/scenes/NotificationPrimer.h"
#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace StoreWorld;
using namespace Pelloran;

namespace {

// Ends every slide, fade and move of the panel where it was heading.
void settle(QWidget* panel)
{
    if (!panel) return;
    for (QPointer<QAbstractAnimation> running : panel->findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly)) {
        if (running && running->state() == QAbstractAnimation::Running) running->setCurrentTime(running->totalDuration());
    }
    QCoreApplication::processEvents();
}

// The two panels at the screen's top right, wired to each other as the
// application wires them: the question goes under a card that is up, and
// moves whenever the card comes, changes its size or goes.
struct TopRight {
    TopRight()
    {
        archive.link = "USB 5 Gb/s";
        world.attached = {archive};
        store = std::make_unique<DriveStore>(world.environment(), false);
        world.refresh(*store);
    }
    ~TopRight() { presenter.release(); }

    void showCard() { presenter.show(archive, StoreArrival{"Archive", {}, archive.usbKey, false}, *store, {}); }
    void showPrimer() { primer.show({}, {}); }
    void settleBoth()
    {
        for (int round = 0; round < 3; ++round) {
            settle(presenter.panel());
            settle(primer.panel());
        }
    }

    World world;
    DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    std::unique_ptr<DriveStore> store;
    const QRect visible{0, 30, 1440, 870};
    ArrivalPresenter* cardForPrimer = nullptr;
    NotificationPrimer primer{NotificationPrimer::Environment{
        [this] { return std::optional<QRect>(visible); },
        [this]() -> std::optional<QRect> { return cardForPrimer ? cardForPrimer->panelFrame() : std::nullopt; },
        [] { return ColorScheme::dark; }, [] { return false; }}};
    ArrivalPresenter presenter{ArrivalPresenter::Environment{[this] { return std::optional<QRect>(visible); },
                                                             [] { return ColorScheme::dark; }, [] { return false; },
                                                             {}, [this] { primer.place(); }}};
};

} // namespace

// Two panels at the top right never cover each other, whichever comes first:
// the notification question that came before the plug-in card moves under
// it, and follows it as it grows, and as it goes.
TEST(TopRightPanels, NeverCoverEachOtherWhicheverComesFirst)
{
    ScopedReducedMotion motion(false);
    const struct {
        const char* what;
        std::function<void(TopRight&)> steps;
    } cases[] = {
        {"the card, then the question", [](TopRight& t) { t.showCard(); t.settleBoth(); t.showPrimer(); }},
        {"the question, then the card", [](TopRight& t) { t.showPrimer(); t.settleBoth(); t.showCard(); }},
        {"the question while the card slides in", [](TopRight& t) { t.showCard(); t.showPrimer(); }},
        {"the card while the question slides in", [](TopRight& t) { t.showPrimer(); t.showCard(); }},
        {"the question, then the card, which grows",
         [](TopRight& t) {
             t.showPrimer();
             t.settleBoth();
             t.showCard();
             t.settleBoth();
             t.presenter.resize(QSize(ArrivalCard::cardWidth, 420));
         }},
        {"the question, then the card under the guide, back after it",
         [](TopRight& t) {
             t.presenter.stepAside(true);
             t.showPrimer();
             t.showCard();
             t.settleBoth();
             t.presenter.stepAside(false);
         }},
    };
    for (const auto& c : cases) {
        TopRight t;
        t.cardForPrimer = &t.presenter;
        c.steps(t);
        t.settleBoth();
        ASSERT_TRUE(t.presenter.panel() && t.presenter.panel()->isVisible()) << c.what;
        ASSERT_TRUE(t.primer.isVisible()) << c.what;
        const QRect card = t.presenter.panel()->geometry();
        const QRect question = t.primer.panel()->geometry();
        EXPECT_FALSE(card.intersects(question)) << c.what << ": card " << card.y() << "–" << card.bottom()
                                                << ", question " << question.y() << "–" << question.bottom();
        EXPECT_TRUE(t.visible.contains(card)) << c.what;
        EXPECT_GT(question.top(), card.bottom()) << c.what << ": the question stands under the card";
    }
    // The card gone, the question goes back up to its own place.
    TopRight t;
    t.cardForPrimer = &t.presenter;
    t.showPrimer();
    t.showCard();
    t.settleBoth();
    t.presenter.hide(nullptr);
    t.settleBoth();
    EXPECT_EQ(t.primer.panel()->geometry(),
              NotificationPrimer::placement(t.visible, t.primer.panel()->size(), std::nullopt, 0));
}
