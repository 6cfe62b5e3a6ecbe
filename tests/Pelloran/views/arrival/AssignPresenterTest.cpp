#include "Pelloran/views/arrival/ArrivalPresenter.h"
#include "Pelloran/views/arrival/AssignPresenter.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Platform/pointer/ScriptedOutsideClicks.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/state/store/StoreWorld.h"

#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <filesystem>

using namespace StoreWorld;
using namespace Pelloran;
using Phase = AssignGuide::Phase;

namespace {

const QRect mainFrame(0, 0, 1440, 900);
const QRect mainVisible(0, 30, 1440, 870);

struct GuideWorld {
    World world;
    std::unique_ptr<DriveStore> store = world.make();
    ArrivalPresenter arrival{ArrivalPresenter::Environment{[] { return std::optional<QRect>(mainVisible); },
                                                           [] { return ColorScheme::dark; }, {}}};
    std::vector<std::pair<QRect, QRect>> screens{{mainFrame, mainVisible}, {QRect(1440, 0, 1920, 1080), QRect(1440, 25, 1920, 1055)}};
    int settingsOpened = 0;
    Platform::ScriptedOutsideClicks clicks;
    bool translucent = true; // whether the desktop composites
    AssignPresenter guide{AssignPresenter::Environment{[this] { return screens; }, [] { return ColorScheme::dark; },
                                                       &arrival, [this] { ++settingsOpened; }, {}, &clicks,
                                                       [this] { return translucent; }}};
    DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    DriveSummary other = usbDrive("Other", "0x2200-1000", Tier::limited);

    ~GuideWorld()
    {
        guide.release();
        arrival.release();
    }
    std::string footer() const { return AssignGuide::footer(const_cast<AssignPresenter&>(guide).guide().phase()); }
    // The footer's buttons (the hint's "Open Menu Bar Settings" is always there).
    std::vector<std::string> buttons() const
    {
        QCoreApplication::processEvents(); // widgets added to a shown window show from the event loop
        std::vector<std::string> titles;
        if (!guide.window()) return titles;
        for (const auto* child : guide.window()->findChildren<QWidget*>()) {
            const auto* button = dynamic_cast<const StyledButton*>(child);
            if (!button || !button->isVisibleTo(guide.window())) continue;
            const auto title = button->content().title.toStdString();
            if (title != "Open Menu Bar Settings") titles.push_back(title);
        }
        return titles;
    }
};

} // namespace

TEST(AssignPresenter, FollowsTheHandOverFromWaitingToItsEnd)
{
    GuideWorld w;
    w.guide.update(w.archive, USBStep::unmounting, *w.store);
    EXPECT_FALSE(w.guide.isShown()) << "nothing before the guide delay";
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    ASSERT_TRUE(w.guide.isShown());
    EXPECT_EQ(w.guide.key(), w.archive.usbKey);
    EXPECT_EQ(w.guide.curtains().size(), 2u) << "one curtain per screen";
    EXPECT_EQ(w.guide.curtains()[1]->geometry(), QRect(1440, 25, 1920, 1055)) << "the menu-bar strip stays clear";
    EXPECT_TRUE(w.arrival.isSteppedAside());
    EXPECT_EQ(w.buttons(), std::vector<std::string>{"Cancel"});

    w.guide.update(w.other, USBStep::reading, *w.store);
    EXPECT_EQ(w.guide.guide().phase(), Phase::waiting) << "another drive's step changes nothing";
    w.guide.update(w.archive, USBStep::reading, *w.store);
    EXPECT_EQ(w.guide.guide().phase(), Phase::received);
    EXPECT_TRUE(w.guide.curtains().empty());
    EXPECT_EQ(w.footer(), "Got it. Reading its health\u2026");
    EXPECT_TRUE(w.buttons().empty()) << "nothing to press while the drive is read";
    // Read and let go: the guide has led to all there was, and the card it
    // kept aside comes back for the wait for the drive's return.
    w.guide.update(w.archive, USBStep::returning, *w.store);
    EXPECT_FALSE(w.guide.key().has_value());
    EXPECT_FALSE(w.arrival.isSteppedAside());
}

// The hand-over of a check the user asked for on the card: the guide comes
// up and the card steps aside; the drive is read and let go, and then the
// wait for the drive's return may last up to 120 s. Through that wait the
// card is back, with the verdict of the read, and no guide says a read is
// going on.
TEST(AssignPresenter, OnceTheDriveIsReadTheCardComesBackWithItsVerdictForTheWait)
{
    ScopedReducedMotion motion(true);
    World world;
    DriveSummary archive = usbDrive("Archive", "0x1100-1000", Tier::limited);
    archive.usbProductName = "USB to ATA/ATAPI Bridge";
    auto env = handOverEnvironment(world, archive);
    ArrivalPresenter arrival{ArrivalPresenter::Environment{[] { return std::optional<QRect>(mainVisible); },
                                                           [] { return ColorScheme::dark; }, {}}};
    AssignPresenter guide{AssignPresenter::Environment{[] { return std::vector<std::pair<QRect, QRect>>{{mainFrame, mainVisible}}; },
                                                       [] { return ColorScheme::dark; }, &arrival, {}, {}, nullptr, {}}};
    env.guide = &guide;
    struct Seen {
        bool guideUp = false;
        bool cardAside = false;
        bool cardShown = false;
        std::optional<std::string> guideKey;
        std::optional<Tier> meter;
    };
    Seen waitingForTheUser;
    Seen waitingForTheReturn;
    const auto look = [&] {
        QCoreApplication::processEvents();
        Seen seen;
        seen.guideUp = guide.isShown();
        seen.guideKey = guide.key();
        seen.cardAside = arrival.isSteppedAside();
        seen.cardShown = arrival.panel() && arrival.panel()->isVisible();
        if (arrival.card()) {
            if (auto* meter = arrival.card()->findChild<SignalMeter*>("arrivalMeter")) seen.meter = meter->tier();
        }
        return seen;
    };
    env.checkOverUSB = [&](const DriveKit::Drive&, const std::string&, bool, bool, std::function<void(USBStep)> onStep,
                           std::stop_token, std::function<void(const DriveKit::HealthReport&)> onRead) {
        const DriveKit::Finding unreadable{DriveKit::Verdict::failing, "1 sector can't be read.", std::nullopt};
        const DriveKit::HealthReport report(DriveKit::Drive{}, "ATA SMART over USB", "WDC", std::nullopt, std::nullopt,
                                            false, std::nullopt, 32, 30000, std::nullopt, {unreadable}, {});
        onStep(USBStep::waitingForAssignment);
        world.queue.drain();
        waitingForTheUser = look();
        onStep(USBStep::reading);
        onRead(report);
        onStep(USBStep::returning);
        world.queue.drain(); // the store applies them while the hand-over waits for the drive
        waitingForTheReturn = look();
        return USBHealth::Outcome{report, true};
    };
    DriveStore store(env, false);
    world.refresh(store);
    arrival.show(archive, StoreArrival{archive.id, {}, archive.usbKey, false}, store, {});
    ASSERT_NE(arrival.card(), nullptr);
    arrival.card()->setTimersRunning(false);
    arrival.card()->checkHealth();
    world.settle();

    EXPECT_TRUE(waitingForTheUser.guideUp);
    EXPECT_TRUE(waitingForTheUser.cardAside) << "the guide has the corner while the user hands the drive over";

    EXPECT_FALSE(waitingForTheReturn.guideKey.has_value()) << "the guide is closed once the read is over";
    EXPECT_FALSE(waitingForTheReturn.cardAside);
    EXPECT_TRUE(waitingForTheReturn.cardShown) << "the card is back during the wait";
    EXPECT_EQ(waitingForTheReturn.meter, Tier::failing) << "with the verdict of the read";
    EXPECT_EQ(AssignGuide::footer(guide.guide().phase()), "Got it. Reading its health\u2026")
        << "the closed guide keeps its last words for a later presentation to replace";

    guide.release();
    arrival.release();
}

TEST(AssignPresenter, AClickInAnotherApplicationLowersTheCurtains)
{
    GuideWorld w;
    EXPECT_FALSE(w.guide.isWatchingClicks());
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    ASSERT_TRUE(w.guide.isShown());
    EXPECT_TRUE(w.guide.isWatchingClicks());
    ASSERT_EQ(w.guide.curtains().size(), 2u);

    // A click on the guide itself is the user reading it: the curtains stay.
    QCursor::setPos(w.guide.window()->frameGeometry().center());
    w.clicks.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.guide.curtains().size(), 2u);

    // One that goes through the curtain to another application lowers them.
    QCursor::setPos(QPoint(300, 500));
    ASSERT_FALSE(w.guide.window()->frameGeometry().contains(QCursor::pos()));
    w.clicks.click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.guide.curtains().empty());

    // "Try again" raises them again, and the watch goes on until the guide closes.
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    EXPECT_EQ(w.guide.curtains().size(), 2u);
    EXPECT_EQ(w.clicks.watches(), 1u);
    w.guide.close();
    EXPECT_FALSE(w.guide.isWatchingClicks());
    EXPECT_EQ(w.clicks.watches(), 0u);
}

TEST(AssignPresenter, ATimeOutKeepsTheWindowWithCloseAndTryAgain)
{
    GuideWorld w;
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    w.guide.update(w.archive, USBStep::returning, *w.store);
    EXPECT_EQ(w.guide.guide().phase(), Phase::givingBack);
    w.guide.finish(w.other, true);
    EXPECT_EQ(w.guide.guide().phase(), Phase::givingBack) << "another drive's end changes nothing";
    w.guide.finish(w.archive, true);
    EXPECT_EQ(w.footer(), "Time ran out, so the drive went back to macOS.");
    EXPECT_TRUE(w.guide.isShown());
    EXPECT_EQ(w.buttons(), (std::vector<std::string>{"Close", "Try again"}));
    QWidget* window = w.guide.window();
    // Try again: a new presentation for the same drive only raises the curtains again.
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    EXPECT_EQ(w.guide.window(), window);
    EXPECT_EQ(w.guide.guide().phase(), Phase::waiting);
    EXPECT_EQ(w.guide.curtains().size(), 2u);
    w.guide.finish(w.archive, false);
    EXPECT_FALSE(w.guide.key().has_value()) << "any other failure closes it";
}

// "Try again" for a drive the store will not start a read of (it is gone):
// nothing is going to hand it over, so the guide does not wait for it.
TEST(AssignPresenter, ARefusedTryAgainEndsTheWait)
{
    GuideWorld w;
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    w.guide.finish(w.archive, true);
    ASSERT_EQ(w.buttons(), (std::vector<std::string>{"Close", "Try again"}));
    StyledButton* retry = nullptr;
    for (auto* button : w.guide.window()->findChildren<StyledButton*>()) {
        if (button->content().title == "Try again") retry = button;
    }
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isEnabled());
    retry->click();
    EXPECT_EQ(w.guide.guide().phase(), Phase::timedOut);
    EXPECT_TRUE(w.guide.curtains().empty()) << "no curtains over a wait for nothing";
    EXPECT_TRUE(w.guide.isShown());
    EXPECT_EQ(w.buttons(), (std::vector<std::string>{"Close", "Try again"}));
}

// A desktop without a compositor draws no dimming, only black: the guide
// shows without curtains, in an opaque window shaped to its rounded card.
TEST(AssignPresenter, WithoutACompositorTheGuideStandsAloneAndPlain)
{
    GuideWorld w;
    w.translucent = false;
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    ASSERT_TRUE(w.guide.isShown());
    EXPECT_TRUE(w.guide.curtains().empty());
    QWidget* window = w.guide.window();
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground));
    const QRegion shape = window->mask();
    EXPECT_TRUE(shape.contains(window->rect().center()));
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "a rounded corner is cut away, not painted";
    EXPECT_FALSE(shape.contains(QPoint(window->width() - 1, window->height() - 1)));
    EXPECT_TRUE(w.arrival.isSteppedAside()) << "the card still steps aside";

    // A new wait for the same drive ("Try again") raises none either.
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    EXPECT_TRUE(w.guide.curtains().empty());

    // Once a compositor runs, the next presentation is the full one again.
    w.translucent = true;
    w.guide.update(w.other, USBStep::waitingForAssignment, *w.store);
    EXPECT_EQ(w.guide.curtains().size(), 2u);
    EXPECT_TRUE(w.guide.window()->testAttribute(Qt::WA_TranslucentBackground));
}

TEST(AssignPresenter, DeviceNamesStayPlainTextInTheGuide)
{
    EXPECT_EQ(AssignWindowView::boldMarkup("Next to \u201C<i>x</i>\u201D, choose **Use with Pelloran**.").toStdString(),
              "Next to \u201C&lt;i&gt;x&lt;/i&gt;\u201D, choose <b>Use with Pelloran</b>.");
    DriveSummary drive;
    drive.name = "Archive";
    EXPECT_EQ(AssignWindowView::usbName(drive), "Archive");
    drive.usbProductName = "";
    EXPECT_EQ(AssignWindowView::usbName(drive), "Archive");
    drive.usbProductName = "JMS578";
    EXPECT_EQ(AssignWindowView::usbName(drive), "JMS578");
}

// Every wrapped step gets the lines it needs at the window's one width, and
// none of them lies under the menu drawing above them.
TEST(AssignPresenter, TheStepsAreNeverCutOrCovered)
{
    GuideWorld w;
    w.archive.usbProductName = "USB to ATA/ATAPI Bridge with a long name";
    w.guide.update(w.archive, USBStep::waitingForAssignment, *w.store);
    ASSERT_NE(w.guide.window(), nullptr);
    QCoreApplication::processEvents();
    const QWidget* window = w.guide.window();
    int stepsFound = 0;
    int lowestDrawing = 0;
    for (const auto* child : window->findChildren<QWidget*>()) {
        if (child->metaObject()->className() == QByteArray("QWidget") && child->minimumWidth() == 340 &&
            child->maximumWidth() == 340) {
            lowestDrawing = std::max(lowestDrawing, child->mapTo(window, QPoint(0, child->height())).y());
        }
    }
    for (const auto* label : window->findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisibleTo(window)) continue;
        ++stepsFound;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_GE(label->mapTo(window, QPoint(0, 0)).y(), lowestDrawing) << label->text().toStdString();
    }
    EXPECT_EQ(stepsFound, 3);
}

TEST(AssignPresenter, TheMenuWindowIsTheAgentsTallNarrowWindow)
{
    using Info = AssignPresenter::WindowInfo;
    const std::vector<Info> list{{std::int64_t{9}, QRectF(0, 0, 250, 300)},
                                 {std::int64_t{7}, QRectF(0, 0, 250, 30)},
                                 {std::int64_t{7}, QRectF(0, 0, 1200, 300)},
                                 {std::nullopt, QRectF(0, 0, 250, 300)},
                                 {std::int64_t{7}, std::nullopt},
                                 {std::int64_t{7}, QRectF(1000, 24, 250, 300)}};
    EXPECT_EQ(AssignPresenter::menuWindowFrame(list, 7, 900), QRectF(1000, 576, 250, 300));
    EXPECT_FALSE(AssignPresenter::menuWindowFrame(list, 8, 900));
}

TEST(AssignPresenterRenders, TheGuideInEachPhaseAndBothThemesWithItsCurtain)
{
    for (const auto scheme : {ColorScheme::dark, ColorScheme::light}) {
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        for (const auto phase : {Phase::waiting, Phase::received, Phase::timedOut}) {
            World world;
            auto store = world.make();
            AssignGuide guide;
            guide.setPhase(phase);
            auto drive = usbDrive("Archive", "0x1100-1000", Tier::limited);
            drive.usbProductName = "JMicron JMS578";
            // At the size it gives itself, as its window shows it.
            AssignWindowView view(drive, guide, *store, {}, scheme);
            view.show();
            QCoreApplication::processEvents();
            // The guide over a dimmed desktop: the lit curtain's colours behind it.
            QImage image(QSize(view.width() + 80, view.height() + 80) * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(scheme == ColorScheme::dark ? QColor(40, 44, 60) : QColor(214, 220, 232));
            QPainter painter(&image);
            QRadialGradient glow(QPointF(image.width() / 2.0 * 0.92, 0), 0.8 * image.width() / 2.0);
            glow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.16f));
            glow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.52f));
            painter.fillRect(QRectF(0, 0, image.width() / 2.0, image.height() / 2.0), glow);
            view.render(&painter, QPoint(40, 40), QRegion(), QWidget::DrawChildren);
            painter.end();
            const std::string name = "hand-over-guide-" + std::string(phase == Phase::waiting ? "waiting"
                                                                      : phase == Phase::received ? "received"
                                                                                                 : "timed-out") +
                                     "-" + theme;
            ASSERT_TRUE(image.save(QString::fromStdString((TestSupport::renderFolder() / (name + ".png")).string()))) << name;
            EXPECT_EQ(view.width(), AssignWindowView::windowWidth) << name;
            // All three steps, the hint with its button and the footer, none of them cut.
            RenderChecks::expectWhole(view, name);
        }
    }
}
