/*
 * Drives an arrival card and the presenter that puts it on screen through their states by hand,
 * then reads back what a user would see. CardWorld supplies a fake world holding one limited USB
 * drive, a store over it and callbacks that record what the card asks for. Card tests push a step
 * or a read state, let the event loop run, and compare button titles, texts, progress or geometry;
 * time passes through direct calls of tickCountdown(). Presenter tests feed in a fixed screen
 * area, theme, compositor answer or pointer position and check the panel's place, mask and input
 * flags. Layout and store changes reach the widgets through the event loop, so a check made before
 * processEvents() or settle() may see the old state.
 */
#include "Pelloran/views/arrival/ArrivalCard.h"
#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ProblemCallout.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/state/store/StoreWorld.h"

#include "TestSupport/TestSupport.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtGui/QEnterEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <filesystem>

using namespace StoreWorld;
using namespace Pelloran;

namespace {

// The titles come in the order findChildren() walks the widget tree, and the tests compare the
// whole list, so a change in the order in which the card creates its buttons changes the result
// too.
std::vector<std::string> buttonTitles(const QWidget& card)
{
    std::vector<std::string> titles;
    for (const auto* child : card.findChildren<QWidget*>()) {
        const auto* button = dynamic_cast<const StyledButton*>(child);
        // isVisibleTo() asks whether the button would show if the card did, so this also works on
        // a card that has not been shown yet; isVisible() would be false for its buttons then.
        if (button && button->isVisibleTo(&card)) titles.push_back(button->content().title.toStdString());
    }
    return titles;
}

// Unlike buttonTitles(), this does not look at visibility: a hidden TextBlock is listed as well.
std::vector<std::string> texts(const QWidget& card)
{
    std::vector<std::string> found;
    for (const auto* child : card.findChildren<QWidget*>()) {
        if (const auto* block = dynamic_cast<const TextBlock*>(child)) found.push_back(block->text().toStdString());
    }
    return found;
}

// Matches a block's whole text, not a part of it, so an expected sentence must be given exactly,
// with its non-breaking spaces and its final full stop.
bool shows(const QWidget& card, const std::string& text)
{
    const auto all = texts(card);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The world, the store and the records that one card test works on. The callbacks handed to a card
// capture this object's address, so it must outlive the card and must not be moved; the tests
// declare it before the card, which is therefore destroyed first.
struct CardWorld {
    World world;
    // Declared after the world, so it is destroyed before it. It is a pointer because the
    // constructor body has to fill in the environment before a store can be made from it.
    std::unique_ptr<DriveStore> store;
    DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    int dismissed = 0;
    std::vector<std::string> opened;
    QPoint pointer{-1000, -1000}; // where the pointer is on the screen: off every card until a test moves it

    CardWorld()
    {
        // The link is set before the drive goes into world.attached, so that the world's entry and
        // the summary later given to the card agree.
        archive.link = "USB 5 Gb/s";
        world.attached = {archive};
        world.usbAccess = true;
        auto env = world.environment();
        env.usbAvailable = true; // the hand-over is offered; none is wired, so every start is refused
        store = std::make_unique<DriveStore>(env, false);
        world.refresh(*store);
    }
    // The card calls back into this object: dismissals are counted, opened drives are listed by
    // id, and the pointer callback reads the field at the moment of the call, so a test can move
    // the pointer after the card was made.
    std::unique_ptr<ArrivalCard> card(bool autoRead, ColorScheme scheme = ColorScheme::dark)
    {
        ArrivalCard::Actions actions;
        actions.dismiss = [this] { ++dismissed; };
        actions.open = [this](const DriveSummary& d) { opened.push_back(d.id); };
        actions.pointer = [this] { return pointer; };
        auto made = std::make_unique<ArrivalCard>(archive, autoRead, *store, actions, scheme);
        // With the card's timers off, real time does not move the count and a test can state exact
        // values after a number of ticks.
        made->setTimersRunning(false);
        QCoreApplication::processEvents();
        return made;
    }
    // Stands in for the progress of a USB read. The whole map is replaced: a value puts the drive
    // at that step or problem, and nullopt leaves an empty map, which is how the card learns that
    // the read has ended. The drive's usbKey must be set, since it is dereferenced as the map's
    // key.
    void state(std::optional<USBReadState> state)
    {
        std::map<std::string, USBReadState> states;
        if (state) states[*archive.usbKey] = *state;
        store->setUSBReadStates(states);
        QCoreApplication::processEvents();
    }
};

// Paints the card at twice its size in pixels, so a point at (x, y) in the card is the pixel at
// (2x, 2y) in the image. The size is taken after adjustSize() and the event loop, once the layout
// has settled.
QImage render(QWidget& card, ColorScheme scheme)
{
    card.adjustSize();
    card.show();
    QCoreApplication::processEvents();
    QImage image(QSize(card.width(), card.height()) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A desktop-like backdrop, so the card's own fill and shadow show.
    image.fill(scheme == ColorScheme::dark ? QColor(40, 44, 60) : QColor(214, 220, 232));
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground keeps the widget's window background from being
    // painted over the backdrop, which the check of the card's fill compares against.
    card.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// The count starts at 5. Ten ticks with the pointer on the card leave it at 5, four more bring it
// to 1 with no dismissal, and the next one dismisses the card exactly once.
TEST(ArrivalCard, TheQuickFlowShowsItsButtonsWhenDoneAndCountsDown)
{
    CardWorld w;
    auto card = w.card(false);
    EXPECT_EQ(card->progress().stepCount(), 3);
    EXPECT_TRUE(buttonTitles(*card).empty()) << "no buttons before the quick steps are done";
    // 3 is the step count checked above, so this marks the last quick step as done.
    card->setQuickStep(3);
    EXPECT_EQ(buttonTitles(*card), (std::vector<std::string>{"Dismiss", "Open", "Check health"}))
        << "a limited USB drive is offered the check (the first is the counting Dismiss)";
    EXPECT_TRUE(shows(*card, "1\u00A0TB \u00b7 check its health over USB"));
    card->show();
    QCoreApplication::processEvents();
    // The card must be on screen before its centre is mapped to global coordinates. The pointer
    // position and the hover flag are both set, because the countdown goes by where the pointer is
    // as well as by the crossing it was told of.
    w.pointer = card->mapToGlobal(card->rect().center());
    card->setHovering(true);
    for (int tick = 0; tick < 10; ++tick) card->tickCountdown();
    EXPECT_EQ(card->countdown(), 5) << "the count holds while the pointer rests on the card";
    w.pointer = QPoint(-1000, -1000);
    card->setHovering(false);
    for (int tick = 0; tick < 4; ++tick) card->tickCountdown();
    EXPECT_EQ(w.dismissed, 0);
    card->tickCountdown();
    EXPECT_EQ(w.dismissed, 1);
}

TEST(ArrivalCard, TheActionRowDropsTheMeterLabelFirstThenTakesTwoLines)
{
    using Arrangement = ArrivalCard::ActionArrangement;
    // One width for the buttons and the arrangement it must give. The cases come in pairs one
    // point apart, since a row that fills the room exactly still counts as fitting.
    struct Case {
        int buttons;
        bool showsLabel;
        Arrangement expected;
    };
    // 328 pt of room; the meter is 120 pt with its label and 40 without; 8 pt between.
    const Case cases[] = {
        {200, true, Arrangement::oneLine},               // 120 + 8 + 200 = 328: just fits
        {201, true, Arrangement::oneLineWithoutLabel},   // the label goes first
        {280, true, Arrangement::oneLineWithoutLabel},   // 40 + 8 + 280 = 328
        {281, true, Arrangement::twoLines},              // then the meter takes a line of its own
        {280, false, Arrangement::oneLine},              // a meter shown without label is already bare
        {281, false, Arrangement::twoLines},
    };
    for (const Case& c : cases) {
        // The arguments are the room, the buttons' width, the meter's width with its label, its
        // width without, and whether the label is wanted. For 201 the labelled row needs 120 + 8 +
        // 201 = 329, one too many, while the bare one needs 40 + 8 + 201 = 249 and fits. For 281
        // even the bare row needs 329, so the meter gets its own line.
        EXPECT_EQ(ArrivalCard::actionArrangement(328, c.buttons, 120, 40, c.showsLabel), c.expected)
            << c.buttons << (c.showsLabel ? " labelled" : " bare");
    }

    // The widest row the card has (Dismiss, Open, Try again) stays inside the card, clear of the meter.
    CardWorld w;
    auto card = w.card(true);
    w.state(USBReadState(CheckProblem::forFailure(USBHealth::Failure::unmount(USBHealth::UnmountOutcome{
                                                      USBHealth::UnmountOutcome::Kind::busy, std::string("Preview"), 0}),
                                                  "Archive", true)
                            .value()));
    // The buttons changed with the new state, so the card is sized and laid out again before any
    // rectangle is read.
    card->adjustSize();
    card->show();
    QCoreApplication::processEvents();
    const auto* meter = card->findChild<QWidget*>("arrivalMeter");
    ASSERT_TRUE(meter);
    // The meter and the buttons may sit in nested containers, so their boxes are mapped to the
    // card's coordinates before they are compared.
    const QRect meterBox(meter->mapTo(card.get(), QPoint(0, 0)), meter->size());
    // Narrowed by the margin at the left and right only: the check is about the row's width, and
    // the top and bottom stay those of the whole widget.
    const QRect inside = card->rect().adjusted(card->margin(), 0, -card->margin(), 0);
    for (const auto* child : card->findChildren<StyledButton*>()) {
        // Hidden buttons take no part in the layout, and their geometry may be out of date.
        if (!child->isVisibleTo(card.get())) continue;
        const QRect box(child->mapTo(card.get(), QPoint(0, 0)), child->size());
        EXPECT_TRUE(inside.contains(box)) << child->content().title.toStdString();
        EXPECT_FALSE(box.intersects(meterBox)) << child->content().title.toStdString();
    }
}

// The card is never told directly what to show here; it follows the read states put into the
// store. Waiting offers Cancel, and a problem swaps that for Dismiss and Try again, adds a single
// callout and stops the countdown.
TEST(ArrivalCard, TheUSBFlowFollowsTheStoreAndStopsOnAProblem)
{
    CardWorld w;
    auto card = w.card(true);
    w.state(USBReadState(USBStep::waitingForAssignment));
    EXPECT_EQ(buttonTitles(*card), (std::vector<std::string>{"Cancel", "Open"}));
    EXPECT_TRUE(shows(*card, "Follow the steps at the top right to hand this drive over, once."));
    w.state(USBReadState(CheckProblem::forFailure(USBHealth::Failure::unmount(USBHealth::UnmountOutcome{
                                                      USBHealth::UnmountOutcome::Kind::busy,
                                                      std::string("Preview (PID 512) has /Volumes/Notes/a.txt open"), 0}),
                                                  "Archive", true)
                            .value()));
    EXPECT_TRUE(card->progress().failed());
    const auto children = card->findChildren<QWidget*>();
    EXPECT_EQ(std::count_if(children.begin(), children.end(),
                            [](const QWidget* child) { return dynamic_cast<const ProblemCallout*>(child) != nullptr; }),
              1);
    EXPECT_EQ(buttonTitles(*card), (std::vector<std::string>{"Dismiss", "Open", "Try again"}));
    // Six ticks are one more than the five that dismiss a finished quick card, so a count that was
    // still running would show up in w.dismissed.
    for (int tick = 0; tick < 6; ++tick) card->tickCountdown();
    EXPECT_EQ(w.dismissed, 0) << "a stopped check keeps the card open";
}

// The gutter has to follow the reading direction: at the left for left-to-right, at the right for
// right-to-left. Each direction gets a fresh world and card, so nothing carries over from the
// other.
TEST(ArrivalCard, TheStepMarksKeepTheirGutterAtTheLeadingEdge)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        CardWorld w;
        auto card = w.card(true);
        card->setLayoutDirection(direction);
        w.state(USBReadState(USBStep::waitingForAssignment));
        card->adjustSize();
        card->show();
        QCoreApplication::processEvents();
        int rows = 0;
        // The rows are found by their object name, so renaming "step" in the card would leave this
        // loop without rows; the count after the loop catches that.
        for (const auto* step : card->findChildren<QWidget*>("step")) {
            const auto* block = step->findChild<TextBlock*>();
            ASSERT_NE(block, nullptr);
            ++rows;
            // The 22-pt column the arrow or the cross is painted in stays clear of the text.
            if (direction == Qt::RightToLeft) EXPECT_LE(block->geometry().right() + 1, step->width() - 22) << block->text().toStdString();
            else EXPECT_GE(block->geometry().left(), 22) << block->text().toStdString();
        }
        EXPECT_GT(rows, 0) << direction;
    }
}

// A read that ends while the drive is still attached counts as a success: the progress stands at 5
// and the note about a missing drive stays away. Check health is not offered again, although the
// drive's summary is still the limited one that gets the offer in the quick flow.
TEST(ArrivalCard, AReadThatEndsWellCountsDownAndOneThatCameNotBackSaysSo)
{
    CardWorld w;
    auto card = w.card(true);
    w.state(USBReadState(USBStep::reading));
    // Taking the state away is the signal that the read ended; it has to follow a step, so that
    // the card has seen a read under way.
    w.state(std::nullopt);
    EXPECT_TRUE(card->progress().succeeded());
    EXPECT_EQ(card->progress().position(), 5);
    EXPECT_FALSE(shows(*card, "The drive didn't come back after the check. Unplug it and plug it back in."));
    EXPECT_EQ(buttonTitles(*card), (std::vector<std::string>{"Dismiss", "Open"}));
}

// The environment says that the hand-over is available but has none wired, so the store turns the
// start down. The card must not move on to the USB steps on the strength of the click alone.
TEST(ArrivalCard, CheckHealthThatTheStoreRefusesLeavesTheCardAsItWas)
{
    CardWorld w;
    auto card = w.card(false);
    card->setQuickStep(3);
    // A copy, taken before the click, so that the later comparison is with the old progress and
    // not with the card's current one.
    const auto before = card->progress();
    const auto titles = buttonTitles(*card);
    card->checkHealth();
    EXPECT_EQ(card->progress(), before);
    EXPECT_EQ(buttonTitles(*card), titles);
}

// Saves a picture of five phases in both themes, ten files named like
// arrival-card-quick-done-dark.png, and checks on the way that no visible part sticks out of the
// card and that the card's fill was painted.
TEST(ArrivalCardRenders, EachPhaseInBothThemes)
{
    for (const auto scheme : {ColorScheme::dark, ColorScheme::light}) {
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        struct Phase {
            std::string name;
            bool autoRead;
            // Brings a fresh card into the phase. It gets both the world and the card, because the
            // quick phase is set on the card itself while the USB phases go through the store.
            std::function<void(CardWorld&, ArrivalCard&)> set;
        };
        const std::vector<Phase> phases{
            {"quick-done", false, [](CardWorld&, ArrivalCard& c) { c.setQuickStep(3); }},
            {"usb-waiting", true,
             [](CardWorld& w, ArrivalCard&) { w.state(USBReadState(USBStep::waitingForAssignment)); }},
            {"usb-reading", true, [](CardWorld& w, ArrivalCard&) { w.state(USBReadState(USBStep::reading)); }},
            {"usb-stopped", true,
             [](CardWorld& w, ArrivalCard&) {
                 w.state(USBReadState(CheckProblem::forFailure(USBHealth::Failure::of(USBHealth::Failure::Kind::notAssigned),
                                                               "Archive", true)
                                          .value()));
             }},
            {"usb-done", true,
             [](CardWorld& w, ArrivalCard&) {
                 // The last step is shown before the state is cleared, so the card sees a read
                 // that ran and then ended.
                 w.state(USBReadState(USBStep::returning));
                 w.state(std::nullopt);
             }},
        };
        for (const auto& phase : phases) {
            CardWorld w;
            auto card = w.card(phase.autoRead, scheme);
            phase.set(w, *card);
            const QImage image = render(*card, scheme);
            const std::string name = "arrival-card-" + phase.name + "-" + theme;
            ASSERT_TRUE(image.save(QString::fromStdString((TestSupport::renderFolder() / (name + ".png")).string()))) << name;
            // Nothing is cut off: every part of the card lies inside it.
            for (const QWidget* child : card->findChildren<QWidget*>()) {
                // Hidden or empty widgets paint nothing, and their positions need not lie within
                // the card.
                if (!child->isVisible() || child->size().isEmpty()) continue;
                const QRect area(child->mapTo(card.get(), QPoint(0, 0)), child->size());
                EXPECT_TRUE(card->rect().contains(area)) << name << ": " << child->metaObject()->className();
            }
            // The card's fill is the theme's raised colour over the backdrop, in its middle.
            const QColor middle = image.pixelColor(2 * 30, 2 * (card->height() / 2));
            // The sample lies 30 points in from the left at half the card's height, doubled
            // because pixelColor() counts the image's own pixels. If the fill were missing, the
            // backdrop colour would come through and the two would be equal.
            EXPECT_NE(middle, scheme == ColorScheme::dark ? QColor(40, 44, 60) : QColor(214, 220, 232)) << name;
        }
    }
}

// Without a compositor the card's shadow room would show as a black frame:
// the card comes plain, in a window shaped to it, at the same place.
TEST(ArrivalPresenter, WithoutACompositorTheCardIsPlain)
{
    CardWorld w;
    // Captured by reference, so the compositor can be switched on further down without building a
    // new presenter.
    bool translucent = false;
    ArrivalPresenter presenter(ArrivalPresenter::Environment{[] { return std::optional<QRect>(QRect(0, 30, 1440, 870)); },
                                                             [] { return ColorScheme::dark; },
                                                             [&translucent] { return translucent; }});
    presenter.show(w.archive, StoreArrival{"Archive", {}, w.archive.usbKey, false}, *w.store, {});
    ASSERT_TRUE(presenter.isVisible());
    ArrivalCard* card = presenter.card();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isShadowed());
    EXPECT_EQ(card->margin(), 0);
    QWidget* panel = presenter.panel();
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(panel->width(), ArrivalCard::cardWidth) << "no transparent room around the card";
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0))) << "a rounded corner is cut away";
    EXPECT_TRUE(panel->mask().contains(panel->rect().center()));
    // With no margin the right edge stands at 1440 - 14 = 1426 and the top at 30 + 6 = 36.
    const QRect target = ArrivalPresenter::placement(QRect(0, 30, 1440, 870), panel->size(), 0);
    EXPECT_EQ(target.right() + 1, 1440 - 14) << "the card's own edge stands where the shadowed card's does";
    EXPECT_EQ(target.top(), 30 + 6);

    // The picture: every pixel of the card is opaque.
    QImage image(panel->size(), QImage::Format_ARGB32);
    // Starting from full transparency, an alpha of 255 can only come from what the card paints.
    image.fill(Qt::transparent);
    card->render(&image);
    EXPECT_EQ(image.pixelColor(card->width() / 2, 2).alpha(), 255);
    EXPECT_EQ(image.pixelColor(card->width() / 2, card->height() / 2).alpha(), 255);

    // A compositor started since: the next card has its shadow again.
    presenter.hide(nullptr);
    translucent = true;
    presenter.show(w.archive, StoreArrival{"Archive", {}, w.archive.usbKey, false}, *w.store, {});
    // The card and panel are asked for again instead of reusing the pointers from above, which
    // belong to the showing that was hidden.
    EXPECT_TRUE(presenter.card()->isShadowed());
    EXPECT_TRUE(presenter.panel()->testAttribute(Qt::WA_TranslucentBackground));
}

// Stepping aside is remembered even when there is no card yet: the card shown next starts hidden
// and lets clicks through, and both end when the guide goes. A hide and a new showing afterwards
// must not bring the click-through flag back.
TEST(ArrivalPresenter, ShowsAtTheTopRightAndTakesClicksAgainAfterTheGuide)
{
    CardWorld w;
    ArrivalPresenter presenter(ArrivalPresenter::Environment{[] { return std::optional<QRect>(QRect(0, 30, 1440, 870)); },
                                                             [] { return ColorScheme::dark; }, {}});
    presenter.stepAside(true); // the guide is up before any card
    presenter.show(w.archive, StoreArrival{"Archive", {}, w.archive.usbKey, false}, *w.store, {});
    ASSERT_TRUE(presenter.isVisible());
    EXPECT_TRUE(presenter.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(presenter.panel()->isVisible())
        << "held hidden under the guide: a desktop without a compositor shows a window of opacity 0";
    presenter.stepAside(false);
    EXPECT_FALSE(presenter.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(presenter.panel()->isVisible()) << "back once the guide is gone";
    presenter.hide(w.store.get());
    presenter.show(w.archive, StoreArrival{"Archive", {}, w.archive.usbKey, false}, *w.store, {});
    EXPECT_FALSE(presenter.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput))
        << "a later card takes clicks";
    // Called without a margin, placement() allows for 20 points of shadow room on the panel. Its
    // right edge goes to 1446, past the screen's 1440, so that the card inside ends at 1446 - 20 =
    // 1426, the same edge as a card without shadow. The top works out as 30 - 20 + 6 = 16, which
    // puts the card's own top at 36.
    const QRect placed = ArrivalPresenter::placement(QRect(0, 30, 1440, 870), QSize(400, 200));
    EXPECT_EQ(placed.right() + 1, 1440 + 20 - 14);
    EXPECT_EQ(placed.top(), 30 - 20 + 6);
}

// The note that the drive did not come back arrives long after the card did
// (the check, then the wait for the drive): the automatic hide counts again
// from it, so the note and its countdown stay readable.
TEST(ArrivalPresenter, TheNoteThatTheDriveDidNotComeBackStartsTheAutomaticHideAgain)
{
    World world;
    DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    auto env = handOverEnvironment(world, archive);
    // Ends the check at once with a report and sends no steps, since this test is about what
    // follows the check.
    env.checkOverUSB = [](const DriveKit::Drive&, const std::string&, bool, bool, std::function<void(USBStep)>,
                          std::stop_token, std::function<void(const DriveKit::HealthReport&)>) {
        const DriveKit::HealthReport report(DriveKit::Drive{}, "ATA SMART over USB", "WDC", std::nullopt, std::nullopt,
                                            false, 90, 30, 1000, 1'000'000, {}, {});
        return USBHealth::Outcome{report, false};
    };
    DriveStore store(env, false);
    world.refresh(store);
    ArrivalPresenter presenter(ArrivalPresenter::Environment{[] { return std::optional<QRect>(QRect(0, 30, 1440, 870)); },
                                                             [] { return ColorScheme::dark; }, {}});
    presenter.show(archive, StoreArrival{archive.id, {}, archive.usbKey, false}, store, {});
    presenter.card()->setTimersRunning(false);
    const auto fromArrival = presenter.autoHideDue();
    ASSERT_TRUE(fromArrival.has_value());

    // The monotonic clock moves on before the check ends.
    const qint64 start = QDeadlineTimer::current().deadline();
    // Spins until the millisecond value changes. Without it, the arrival and the note could fall
    // in the same millisecond, and the strict comparison at the end could fail.
    while (QDeadlineTimer::current().deadline() == start) {
    }
    presenter.card()->checkHealth();
    // The drive is taken away and its report marked stale after the check was asked for but before
    // settle() runs the work, so the store finds the drive gone when it looks for it again.
    world.attached.clear();
    world.staleReports = {*archive.usbKey};
    world.settle();
    ASSERT_TRUE(store.isAway(archive));
    ASSERT_TRUE(shows(*presenter.card(), "The drive didn't come back after the check. Unplug it and plug it back in."));
    const auto fromNote = presenter.autoHideDue();
    ASSERT_TRUE(fromNote.has_value());
    EXPECT_GT(*fromNote, *fromArrival);
}

// The check reads the drive, then gives it back and waits up to 120 s for
// it: the card's meter shows what the read found from the moment it is
// known, not the tier the drive had before it was read.
TEST(ArrivalCard, TheMeterShowsTheVerdictWhileTheDriveIsGivenBackAndWaitedFor)
{
    World world;
    DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    // Empty until the meter has been read during the wait, so a check that never gets that far
    // fails the comparison at the end.
    std::optional<Tier> shownWhileWaiting;
    // Declared ahead of the environment, whose check captures it by reference, and filled in later
    // because it needs the card, which needs the store.
    std::function<void()> whileWaiting;
    auto env = handOverEnvironment(world, archive);
    env.checkOverUSB = [&](const DriveKit::Drive&, const std::string&, bool, bool, std::function<void(USBStep)> onStep,
                           std::stop_token, std::function<void(const DriveKit::HealthReport&)> onRead) {
        const DriveKit::Finding unreadable{DriveKit::Verdict::failing, "1 sector can't be read.", std::nullopt};
        const DriveKit::HealthReport report(DriveKit::Drive{}, "ATA SMART over USB", "WDC", std::nullopt, std::nullopt,
                                            false, std::nullopt, 32, 30000, std::nullopt, {unreadable}, {});
        // The order matters: the report is handed over after the reading step and before the
        // return, so the verdict is known while the check itself is still running.
        onStep(USBStep::reading);
        onRead(report);
        onStep(USBStep::returning);
        world.queue.drain(); // the store applies them while the hand-over waits for the drive
        if (whileWaiting) whileWaiting();
        return USBHealth::Outcome{report, false};
    };
    DriveStore store(env, false);
    world.refresh(store);
    ArrivalCard card(archive, false, store, ArrivalCard::Actions{}, ColorScheme::dark);
    card.setTimersRunning(false);
    // Looks the meter up at each call instead of keeping a pointer, so the answer is about the
    // meter the card has at that moment.
    const auto meter = [&card] { return card.findChild<SignalMeter*>("arrivalMeter"); };
    whileWaiting = [&] {
        QCoreApplication::processEvents();
        // A failed ASSERT leaves just this lambda, not the test; shownWhileWaiting then stays
        // empty and the comparison after settle() fails too.
        ASSERT_NE(meter(), nullptr);
        shownWhileWaiting = meter()->tier();
    };
    card.checkHealth();
    world.settle();
    EXPECT_EQ(shownWhileWaiting, Tier::failing) << "known as soon as the drive was read";
    EXPECT_FALSE(store.usbReadTier(archive).has_value()) << "once the check ended, the drive's summary says it";
}

namespace {

// Runs every motion of the panel to its end, as the animation clock would.
void finishMotion(QWidget& panel)
{
    // Ending one animation can run handlers that delete another, so the list is held through
    // QPointers and each is checked before use. Only direct children are taken, which leaves
    // animations deeper inside the card alone.
    for (QPointer<QAbstractAnimation> running : panel.findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly)) {
        // Jumping to the total duration ends the animation by the normal route, so handlers of its
        // finish run as they would after real time.
        if (running && running->state() == QAbstractAnimation::Running) running->setCurrentTime(running->totalDuration());
    }
    QCoreApplication::processEvents();
}

} // namespace

// However the card's showings, steps aside and changes of size overlap with
// its slides and fades, it comes to rest in its place: fully inside the
// screen's visible area, its right edge 14 pt from the screen's.
TEST(ArrivalPresenter, TheCardComesToRestInItsPlaceWhateverMotionWasUnderWay)
{
    // Turns motion on for this test whatever the machine's setting; otherwise there might be no
    // slide or fade to interrupt.
    ScopedReducedMotion motion(false);
    const QRect visible(0, 30, 1440, 870);
    // One sequence of overlapping calls. The steps leave the last motion unfinished, and the loop
    // below runs it to its end before looking at the panel.
    struct Case {
        const char* what;
        std::function<void(ArrivalPresenter&, CardWorld&)> steps;
        std::optional<QSize> size; // the card's size at rest, when the steps set it
    };
    const auto show = [](ArrivalPresenter& presenter, CardWorld& w) {
        presenter.show(w.archive, StoreArrival{"Archive", {}, w.archive.usbKey, false}, *w.store, {});
    };
    const std::vector<Case> cases{
        {"hidden, shown again under the guide while it faded out, and back after the guide",
         [&](ArrivalPresenter& presenter, CardWorld& w) {
             show(presenter, w);
             finishMotion(*presenter.panel());
             presenter.hide(nullptr);
             presenter.stepAside(true);
             show(presenter, w);
             finishMotion(*presenter.panel());
             presenter.stepAside(false);
         },
         std::nullopt},
        {"the guide came up while it slid in",
         [&](ArrivalPresenter& presenter, CardWorld& w) {
             show(presenter, w);
             presenter.stepAside(true);
             finishMotion(*presenter.panel());
             presenter.stepAside(false);
         },
         std::nullopt},
        {"it grew while it slid in",
         [&](ArrivalPresenter& presenter, CardWorld& w) {
             show(presenter, w);
             // The new size arrives while the slide is still heading for a place worked out from
             // the old one. At rest the card must have the new height: from 36 down to 36 + 281 =
             // 317.
             presenter.resize(QSize(ArrivalCard::cardWidth, 281));
         },
         QSize(ArrivalCard::cardWidth, 281)},
    };
    for (const auto& c : cases) {
        CardWorld w;
        ArrivalPresenter presenter(ArrivalPresenter::Environment{[&] { return std::optional<QRect>(visible); },
                                                                 [] { return ColorScheme::dark; }, [] { return false; }});
        c.steps(presenter, w);
        QWidget* panel = presenter.panel();
        finishMotion(*panel);
        ASSERT_TRUE(panel->isVisible()) << c.what;
        // When the steps set no size, the panel's own is used, so those cases check the position
        // alone; the growing case checks the size as well.
        const QSize size = c.size.value_or(panel->size());
        EXPECT_EQ(panel->geometry(), ArrivalPresenter::placement(visible, size, 0)) << c.what;
        EXPECT_TRUE(visible.contains(panel->geometry())) << c.what;
        presenter.release();
    }
}

// The countdown holds while the pointer rests on the card. The card steps
// aside for the hand-over guide and comes back, or moves, without the
// pointer crossing its edge: whether it holds then follows where the pointer
// is, not the last crossing the card saw before it went.
TEST(ArrivalPresenter, TheCountdownFollowsWhereThePointerIsWhenTheCardComesBackOrMoves)
{
    // Motion is reduced here because the card's centre is mapped right after it is shown, and a
    // card still sliding would move away from that point.
    ScopedReducedMotion motion(true);
    // A card that has just finished its quick steps stands at 5. A single tick follows the steps,
    // so 4 means that the count ran and 5 that it was held.
    struct Case {
        const char* what;
        bool pointerStays; // the pointer is still where it rested on the card
        std::function<void(ArrivalPresenter&)> steps;
        int countdown; // after one second
    };
    const auto behindTheGuide = [](ArrivalPresenter& presenter) {
        presenter.stepAside(true);
        presenter.stepAside(false);
    };
    const auto nothing = [](ArrivalPresenter&) {};
    const std::vector<Case> cases{
        // The card is not always told the pointer left (it was shown again
        // or rebuilt under it): the countdown asks where the pointer is.
        {"left by the pointer without a word of it", false, nothing, 4},
        {"still under the pointer", true, nothing, 5},
        {"back from behind the guide, the pointer gone elsewhere", false, behindTheGuide, 4},
        {"back from behind the guide, the pointer still on it", true, behindTheGuide, 5},
        {"moved from under the pointer",
         true,
         [](ArrivalPresenter& presenter) {
             QWidget* panel = presenter.panel();
             // The pointer keeps its place on the screen while the panel drops 400 points, and no
             // leave event is sent by the test.
             panel->move(panel->pos() + QPoint(0, 400));
         },
         4},
    };
    for (const auto& c : cases) {
        CardWorld w;
        // Near the lower left of the screen, far from the card at the top right.
        QPoint pointer(20, 880);
        ArrivalPresenter presenter(ArrivalPresenter::Environment{[] { return std::optional<QRect>(QRect(0, 30, 1440, 870)); },
                                                                 [] { return ColorScheme::dark; }, [] { return false; },
                                                                 [&pointer] { return pointer; }});
        presenter.show(w.archive, StoreArrival{"Archive", {}, w.archive.usbKey, false}, *w.store, {});
        ArrivalCard* card = presenter.card();
        ASSERT_NE(card, nullptr);
        card->setTimersRunning(false);
        card->setQuickStep(3);
        QCoreApplication::processEvents();
        // The pointer comes onto the card.
        const QPoint onCard = card->mapToGlobal(card->rect().center());
        // The pointer's position is set before the enter event goes out, so that the card gets the
        // same answer from the event and from the pointer callback.
        pointer = onCard;
        QEnterEvent enter(QPointF(card->rect().center()), QPointF(card->rect().center()), QPointF(onCard));
        QCoreApplication::sendEvent(card, &enter);
        ASSERT_TRUE(card->isHovering()) << c.what;

        // Moves the pointer away without sending a leave event, so the last crossing the card was
        // told of is still the one onto it. A countdown that trusted this alone would stay at 5
        // where 4 is expected.
        if (!c.pointerStays) pointer = QPoint(20, 880);
        c.steps(presenter);
        QCoreApplication::processEvents();
        card->tickCountdown();
        EXPECT_EQ(card->countdown(), c.countdown) << c.what;
        presenter.release();
    }
}
