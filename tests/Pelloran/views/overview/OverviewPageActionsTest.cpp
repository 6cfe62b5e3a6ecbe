#include "OverviewPageSupport.h"

#include "Pelloran/views/benchviews/BenchmarkSection.h"
#include "Pelloran/views/overview/LastBenchmarkRow.h"
#include "Pelloran/views/share/SharePanel.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/views/kit/FocusPlace.h"
#include "Pelloran/views/kit/FocusRings.h"

#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>

using namespace Pelloran;
using namespace OverviewTesting;
using BenchPhase = BenchmarkModel::Phase;

// The store's live speeds come every second: an open popover (here the
// advice) stays open through them, only the activity card follows them, and
// the page catches up with the newest input once the popover closes.
TEST(OverviewPage, AnOpenPopoverOutlivesTheLiveUpdates)
{
    auto drive = sampleDrives()[1].drive;
    drive.tier = Tier::warning;
    const auto input = inputFor(drive);
    OverviewPage page(input, ColorScheme::light, OverviewActions{});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QPointer<QWidget> hero = page.findChild<QWidget*>("hero");
    QPointer<QWidget> activity = page.findChild<QWidget*>("activity");
    child<StyledButton>(&page, "advice")->click();
    QPointer<QWidget> popover = QApplication::activePopupWidget();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->objectName(), "advicePopover");

    for (int tick = 1; tick <= 3; ++tick) {
        auto next = input;
        next.speed = LiveSpeed{tick * 1e6, 0};
        next.drive.tier = Tier::failing; // what a refresh would also change
        page.setInput(next);
        QApplication::processEvents();
        ASSERT_TRUE(popover) << tick;
        EXPECT_TRUE(popover->isVisible()) << tick;
        EXPECT_TRUE(hero) << "the rest of the page waits for the popover";
        QWidget* card = page.findChild<QWidget*>("activity");
        EXPECT_NE(card, activity.data()) << "the activity card is built afresh for the new speeds";
        activity = card;
        EXPECT_EQ(page.input().speed, next.speed);
        EXPECT_EQ(page.input().drive.tier, Tier::warning);
    }

    popover->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // The replaced blocks are deleted on a later turn than the rebuild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
    EXPECT_FALSE(hero) << "closed: the page is rebuilt";
    EXPECT_EQ(page.input().drive.tier, Tier::failing);
    EXPECT_EQ(page.input().speed, (LiveSpeed{3e6, 0}));

    // Nothing open: each input rebuilds the page at once.
    hero = page.findChild<QWidget*>("hero");
    page.setInput(input);
    EXPECT_TRUE(!hero || !hero->isVisible()) << "taken off the page at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(hero);
    EXPECT_EQ(page.input().drive.tier, Tier::warning);

    // A drive that reports this one's id from another row (identical drives
    // can share a serial) is another drive: it is shown at once, never held
    // behind the popover of the drive before it.
    child<StyledButton>(&page, "advice")->click();
    popover = QApplication::activePopupWidget();
    ASSERT_NE(popover, nullptr);
    auto twin = input;
    twin.drive.usbKey = "0x9900000-" + std::to_string(twin.drive.capacityBytes);
    twin.drive.tier = Tier::failing;
    page.setInput(twin);
    EXPECT_EQ(page.input().drive.listKey(), twin.drive.listKey());
    EXPECT_EQ(page.input().drive.tier, Tier::failing);
}

// A share panel opened from the last benchmark row's Share button stays open
// through the live speeds, which leave the button where it is, and through a
// refresh, which builds the page again: the button in the row's place then
// holds the open panel, and its first click closes it, its next opens it
// again. When the page goes, so does the panel.
TEST(OverviewPage, AnOpenSharePanelOutlivesTheLiveUpdates)
{
    BenchmarkTesting::ModelWorld world;
    auto model = world.model();
    const auto drive = BenchmarkTesting::thunderboltDrive();
    SavedBenchmark saved;
    saved.driveName = drive.name;
    saved.model = drive.model;
    saved.connection = "Thunderbolt";
    saved.date = at(19);
    saved.runs = BenchRuns::fromLists({{1500, 1480, 1520}, {1200, 1190, 1210}, {60, 62, 61}, {120, 118, 121}});
    saved.fileFor(drive, {drive});
    world.log->setSaved(SavedBenchmarks{}.inserting(saved));
    ShareActions quiet;
    quiet.copy = [](const ShareFile&, const std::filesystem::path&) { return true; };
    auto actions = everyAction();
    actions.lastBenchmark = [quiet](const SavedBenchmark& shown, QWidget* parent) -> QWidget* {
        const auto share = [quiet](const SavedBenchmark& benchmark, QWidget* host) -> QWidget* {
            ShareItem item;
            item.title = "Benchmark result";
            item.what = "Benchmark";
            item.driveName = benchmark.driveName;
            item.date = benchmark.date;
            item.formats = {ShareFormat::png};
            item.make = [](const ShareOptions&) -> std::optional<std::string> { return std::string("png"); };
            return new ShareControl([item] { return item; }, "Share last result…", ColorScheme::light, quiet, host);
        };
        return new LastBenchmarkRow(shown, Palette(ColorScheme::light), share, parent);
    };
    const auto input = inputFor(drive);
    auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions, model);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(1000, 900);
    page->show();
    // The row's Share button (a ShareControl, named "share" by the row).
    const auto control = [&] { return dynamic_cast<ShareControl*>(page->findChild<QWidget*>("share")); };
    ASSERT_NE(control(), nullptr);
    control()->button()->click();
    const QPointer<QWidget> panel = control()->popup();
    ASSERT_TRUE(panel && panel->isVisible());

    auto next = input;
    for (int tick = 1; tick <= 3; ++tick) {
        next.speed = LiveSpeed{tick * 1e6, 0};
        if (tick == 2) {
            Reading reading;
            reading.driveID = drive.id;
            reading.date = input.now - std::chrono::hours(2);
            reading.tier = "healthy";
            next.readings.push_back(reading);
        }
        page->setInput(next);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_TRUE(panel) << tick;
        EXPECT_TRUE(panel->isVisible()) << tick;
        ASSERT_NE(control(), nullptr);
        EXPECT_EQ(control()->popup(), panel.data()) << "the button in the row's place holds the open panel";
    }
    const QRect button(control()->button()->mapToGlobal(QPoint(0, 0)), control()->button()->size());
    EXPECT_EQ(panel->pos(), ShareControl::popupPosition(button, panel->size(), control()->button()->screen()->availableGeometry()))
        << "the panel stands below the button now in the row";

    control()->button()->click();
    EXPECT_FALSE(panel && panel->isVisible()) << "the first click closes it";
    control()->button()->click();
    ASSERT_NE(control()->popup(), nullptr);
    EXPECT_TRUE(control()->popup()->isVisible()) << "the next opens it";

    const QPointer<QWidget> reopened = control()->popup();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(reopened && reopened->isVisible()) << "the panel outlived its page";
}

// The live speeds come every second and a refresh now and then: a person who
// has tabbed to a control keeps it, and its ring, through both. The speeds
// change the activity card's figures where they stand; a refresh builds the
// page again and the same control of the new page takes the focus back.
TEST(OverviewPage, TheKeyboardFocusStaysThroughTheLiveUpdates)
{
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        auto drive = sampleDrives()[1].drive;
        drive.tier = Tier::warning;
        const auto input = inputFor(drive);
        BenchmarkTesting::ModelWorld world;
        QWidget window;
        window.resize(1000, 900);
        auto* column = new QVBoxLayout(&window);
        auto* page = new OverviewPage(input, ColorScheme::light, everyAction(), world.model(), &window);
        page->setRenderRun(true);
        column->addWidget(page);
        KeyboardChecks::showActive(window);
        const auto settle = [] {
            for (int round = 0; round < 3; ++round) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QApplication::processEvents();
            }
        };
        const auto focused = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && page->isAncestorOf(focus) ? focus->objectName().toStdString() : std::string("elsewhere");
        };
        auto next = input;
        int readings = 0;
        for (const char* stop : {"advice", "benchmark"}) {
            auto* control = page->findChild<StyledButton*>(stop);
            ASSERT_NE(control, nullptr) << stop;
            ASSERT_TRUE(KeyboardChecks::tabTo(*control)) << stop;
            const QPointer<QWidget> card = page->findChild<QWidget*>("activity");
            for (int tick = 1; tick <= 3; ++tick) {
                next.speed = LiveSpeed{tick * 100e6, 0};
                next.peak = LiveSpeed{tick * 100e6, 0};
                next.history.push_back(next.speed);
                page->setInput(next);
                settle();
                EXPECT_EQ(QApplication::focusWidget(), control) << stop << " at second " << tick;
                EXPECT_TRUE(FocusRings::isShown(*control)) << stop << " at second " << tick;
                ASSERT_TRUE(card) << "the live speeds rebuilt the card";
                // The figures as a card built for this second shows them, in the language's digits.
                const auto figures = activityFigures(next.drive, next.speed, next.peak);
                auto* read = card->findChild<QWidget*>("read");
                EXPECT_EQ(read->findChild<PlainLine*>("live")->text(), QString::fromStdString(figures.read));
                EXPECT_EQ(read->findChild<PlainLine*>("peak")->text(), QString::fromStdString(figures.readPeak));
            }
            // A refresh brings a new reading: the page is built again.
            Reading reading;
            reading.driveID = drive.id;
            reading.date = next.now - std::chrono::hours(++readings);
            reading.tier = "warning";
            next.readings.push_back(reading);
            page->setInput(next);
            settle();
            EXPECT_FALSE(card) << "a refresh builds the page again";
            EXPECT_EQ(focused(), stop);
            if (QWidget* focus = QApplication::focusWidget()) {
                EXPECT_TRUE(FocusRings::isShown(*focus)) << stop;
            }
        }
    }
}

namespace {

// Where each block of the page stands among the page's blocks, top to bottom
// as its layout holds them (the hero row's in its order).
std::map<const QWidget*, int> blockRanks(const OverviewPage& page)
{
    std::map<const QWidget*, int> ranks;
    std::function<void(QLayout&)> add = [&](QLayout& layout) {
        for (int i = 0; i < layout.count(); ++i) {
            QLayoutItem* item = layout.itemAt(i);
            if (QWidget* widget = item->widget()) ranks.emplace(widget, static_cast<int>(ranks.size()));
            if (QLayout* inner = item->layout()) add(*inner);
        }
    };
    QWidget* body = page.layout()->itemAt(0)->widget();
    if (body && body->layout()) add(*body->layout());
    return ranks;
}

// What is wrong with the keyboard's order round the window: Tab from
// `before` must run through the page's controls, block after block as the
// page stands, and then reach `after`. Empty when nothing is.
std::string keyboardOrderFault(QPushButton& before, QPushButton& after, const OverviewPage& page)
{
    if (!KeyboardChecks::tabTo(before)) return "Tab never reaches the control before the page";
    const auto ranks = blockRanks(page);
    const auto rankOf = [&ranks](const QWidget* widget) {
        for (const QWidget* at = widget; at; at = at->parentWidget()) {
            if (const auto found = ranks.find(at); found != ranks.end()) return found->second;
        }
        return -1;
    };
    // Every control of the page that Tab stops at now.
    std::vector<QWidget*> unreached;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible() && !widget->focusProxy()) {
            unreached.push_back(widget);
        }
    }
    std::string walk;
    int rank = 0;
    for (int stop = 0; stop < 200; ++stop) {
        QWidget* focus = KeyboardChecks::press(Qt::Key_Tab);
        if (!focus) return walk + " → nothing";
        walk += " → " + KeyboardChecks::nameOf(*focus);
        if (focus == &after) {
            if (unreached.empty()) return {};
            return "Tab reaches the control after the page before " + KeyboardChecks::nameOf(*unreached.front()) + ":" + walk;
        }
        unreached.erase(std::remove(unreached.begin(), unreached.end(), focus), unreached.end());
        if (focus == &before) return "Tab came round without reaching the control after the page:" + walk;
        const int at = rankOf(focus);
        if (at < rank) return "a block is reached after one below it:" + walk;
        rank = at;
    }
    return "Tab never comes round:" + walk;
}

} // namespace

// A card built in another's place takes its place in the keyboard's order:
// through each phase of a benchmark, Tab runs from the control before the
// page through the page's blocks top to bottom, the activity card's new
// controls among them, to the control after it. The focus stays in the
// activity card: on the same control, or on the new card's first when the
// control that had it has gone.
TEST(OverviewPage, TheActivityCardKeepsItsPlaceInTheKeyboardOrder)
{
    BenchmarkTesting::ModelWorld world;
    world.launchAtOnce = false;
    auto model = world.model();
    const auto drive = BenchmarkTesting::thunderboltDrive();
    auto actions = everyAction();
    BenchViewHooks hooks;
    hooks.now = [clock = world.clock] { return clock->now(); };
    actions.benchmarkPanel = [hooks](const std::shared_ptr<BenchmarkModel>& bench, const DriveSummary& shown,
                                     QWidget* parent) -> QWidget* {
        return new BenchmarkSection(bench, shown, ColorScheme::light, hooks, true, parent);
    };
    QWidget window;
    window.resize(1000, 1400);
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton("before", &window);
    column->addWidget(before);
    auto* page = new OverviewPage(inputFor(drive), ColorScheme::light, actions, model, &window);
    page->setRenderRun(true);
    column->addWidget(page);
    auto* after = new QPushButton("after", &window);
    column->addWidget(after);
    KeyboardChecks::showActive(window);
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    };
    const auto card = [&] { return page->findChild<QWidget*>("activity"); };
    const auto press = [&](const char* name) {
        auto* control = page->findChild<QAbstractButton*>(name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(KeyboardChecks::tabTo(*control)) << name;
        KeyboardChecks::press(Qt::Key_Space);
        settle();
    };
    const auto focusInCard = [&](const char* when) -> std::string {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return std::string(when) + ": no focus";
        EXPECT_TRUE(card()->isAncestorOf(focus)) << when << ": the focus went to " << KeyboardChecks::nameOf(*focus);
        return focus == firstTabStop(*card()) ? focus->objectName().toStdString() : "not the card's first control";
    };
    EXPECT_EQ(keyboardOrderFault(*before, *after, *page), "") << "as built";

    press("benchmark");
    ASSERT_EQ(model->phase(), BenchPhase::confirm());
    EXPECT_NE(focusInCard("offered"), "not the card's first control") << "the button was switched off: the card's first control";
    EXPECT_EQ(keyboardOrderFault(*before, *after, *page), "") << "offered";

    press("notNow");
    ASSERT_EQ(model->phase(), BenchPhase::idle());
    EXPECT_EQ(focusInCard("not now"), "benchmark") << "\"Not now\" has gone: the card's first control";
    EXPECT_EQ(keyboardOrderFault(*before, *after, *page), "") << "not now";

    press("benchmark");
    model->pickVolume(drive);
    settle();
    ASSERT_EQ(model->phase().kind, BenchPhase::Case::running);
    EXPECT_EQ(keyboardOrderFault(*before, *after, *page), "") << "running";
    {
        auto launched = std::move(world.launched);
        world.launched.clear();
        for (auto& task : launched) task();
    }
    world.queue.drain();
    settle();
    ASSERT_EQ(model->phase(), BenchPhase::done());
    EXPECT_EQ(keyboardOrderFault(*before, *after, *page), "") << "done";
    press("done");
    ASSERT_EQ(model->phase(), BenchPhase::idle());
    EXPECT_EQ(focusInCard("results closed"), "benchmark") << "\"Done\" has gone: the card's first control";
    EXPECT_EQ(keyboardOrderFault(*before, *after, *page), "") << "results closed";
}

// "Benchmark…" offers the drive's benchmark through the page's model; the
// model's phase switches the button, the panel and the last benchmark row.
TEST(OverviewPage, BenchmarkButtonDrivesTheModel)
{
    BenchmarkTesting::ModelWorld world;
    world.launchAtOnce = false;
    auto model = world.model();
    auto drive = BenchmarkTesting::thunderboltDrive();
    auto input = inputFor(drive);
    int viewers = 0;
    std::vector<int> panels; // the phase each panel was built for
    auto actions = everyAction();
    const auto makePanel = actions.benchmarkPanel;
    actions.benchmarkPanel = [&](const std::shared_ptr<BenchmarkModel>& bench, const DriveSummary& shown, QWidget* parent) {
        EXPECT_EQ(bench, model);
        EXPECT_EQ(shown.id, drive.id);
        panels.push_back(static_cast<int>(bench->phase().kind));
        return makePanel(bench, shown, parent);
    };
    actions.lastBenchmark = [](const SavedBenchmark&, QWidget* parent) { return new QWidget(parent); };
    actions.liveViewer = [&](bool on) { viewers += on ? 1 : -1; };

    auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions, model);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    const auto button = [&] { return child<StyledButton>(page.get(), "benchmark"); };
    const auto panelPhase = [&]() -> std::optional<int> {
        QWidget* panel = page->findChild<QWidget*>("benchmarkPanel");
        if (!panel) return std::nullopt;
        return panel->property("phase").toInt();
    };
    const auto lastRow = [&] { return page->findChild<QWidget*>("lastBenchmark") != nullptr; };

    EXPECT_TRUE(button()->isEnabled());
    EXPECT_FALSE(panelPhase());
    EXPECT_FALSE(lastRow()) << "nothing saved yet";

    // Pressed: the invitation; the button is off while it waits.
    button()->click();
    EXPECT_EQ(model->phase(), BenchPhase::confirm());
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(panelPhase(), static_cast<int>(BenchPhase::Case::confirm));
    button()->click();
    EXPECT_EQ(panels.size(), 1U) << "a switched-off button offers nothing again";

    // "Not now": back to idle, the panel goes and the button comes back.
    model->dismiss();
    EXPECT_EQ(model->phase(), BenchPhase::idle());
    EXPECT_FALSE(panelPhase());
    EXPECT_TRUE(button()->isEnabled());

    // A benchmark runs: one panel for the whole run, not one per test.
    button()->click();
    model->pickVolume(drive);
    ASSERT_EQ(model->phase().kind, BenchPhase::Case::running);
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(panelPhase(), static_cast<int>(BenchPhase::Case::running));
    const std::size_t beforeRun = panels.size();
    {
        auto launched = std::move(world.launched);
        world.launched.clear();
        for (auto& task : launched) task();
    }
    world.queue.drain();
    ASSERT_EQ(model->phase(), BenchPhase::done());
    const int running = static_cast<int>(BenchPhase::Case::running);
    EXPECT_EQ(std::count(panels.begin() + static_cast<std::ptrdiff_t>(beforeRun) - 1, panels.end(), running), 1)
        << "the tests of a run keep their panel";
    EXPECT_EQ(panelPhase(), static_cast<int>(BenchPhase::Case::done));
    EXPECT_TRUE(button()->isEnabled()) << "after a finished benchmark it offers the benchmark again";
    EXPECT_FALSE(lastRow()) << "the results show instead of the row";
    ASSERT_TRUE(world.log->savedFor(drive, {drive}));

    // A failing drive is refused; the refusal leaves the button on.
    auto failing = drive;
    failing.tier = Tier::failing;
    page->setInput(inputFor(failing));
    button()->click();
    EXPECT_EQ(model->phase(), BenchPhase::refused());
    EXPECT_EQ(panelPhase(), static_cast<int>(BenchPhase::Case::refused));
    EXPECT_TRUE(button()->isEnabled());

    // Rebuilt cards never dropped the live viewer: one card on screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewers, 1);

    // A page whose model is idle shows the saved benchmark's row, and the row
    // leaves when the saved benchmark does.
    auto second = world.model();
    OverviewPage recalled(inputFor(drive), ColorScheme::dark, actions, second);
    EXPECT_TRUE(recalled.findChild<QWidget*>("lastBenchmark") != nullptr);
    world.log->setSaved({});
    EXPECT_EQ(recalled.findChild<QWidget*>("lastBenchmark"), nullptr);

    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewers, 0);
    model->offer(drive); // the page has gone: nobody is told any more
}

TEST(OverviewPage, InternalCardsLeadToSwapForecastAndReport)
{
    std::vector<OverviewLink> links;
    OverviewActions actions;
    actions.go = [&](OverviewLink link) { links.push_back(link); };
    auto input = inputFor(sampleDrives()[0].drive);
    input.system.swapOutBytesSinceBoot = input.system.writtenSinceBootBytes / 2; // swap case: "See swap →"
    OverviewPage page(input, ColorScheme::dark, actions);
    child<StyledButton>(&page, "seeSwap")->click();
    child<StyledButton>(&page, "tipButton")->click();
    child<StyledButton>(&page, "share")->click();
    EXPECT_EQ(links, (std::vector<OverviewLink>{OverviewLink::swap, OverviewLink::swap, OverviewLink::report}));
}

TEST(OverviewPage, HeroOnlyEndsAfterTheHero)
{
    for (const auto& sample : sampleDrives()) {
        auto input = inputFor(sample.drive);
        input.heroOnly = true;
        OverviewPage page(input, ColorScheme::light, {});
        EXPECT_EQ(page.findChild<QWidget*>("activity"), nullptr) << sample.name;
        EXPECT_EQ(page.findChild<QWidget*>("checks"), nullptr) << sample.name;
        EXPECT_EQ(page.findChild<QWidget*>("writes"), nullptr) << sample.name;
        EXPECT_NE(page.findChild<QWidget*>("hero"), nullptr) << sample.name;
    }
}
