/*
 * Checks the row of drive actions and the eject-aware line against a real DriveStore whose system
 * calls are replaced by callbacks. ActionsWorld supplies those callbacks and counts ejects and
 * mounts, and HeroFrame puts the row into the overview's hero without opening a window. A test
 * clicks a button or sets a state in the store, lets the background jobs, the store's queue and
 * Qt's events run, in that order, and then reads the texts and buttons. The last test saves
 * pictures of the states in both themes.
 */
#include "Pelloran/views/actionviews/DriveActionsView.h"
#include "Pelloran/views/actionviews/EjectAwareLineView.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ProblemCallout.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/overview/OverviewHero.h"
#include "Pelloran/views/overview/OverviewModel.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Pelloran;
using Kind = EjectState::Kind;

namespace {

// The values have to agree with the rest of the tests: "1-1" is the list key under which they set
// eject states, the disk name is what findDrive compares, and the mount point is the one that
// mounting again builds from the name.
DriveSummary backupDrive()
{
    auto drive = StoreWorld::usbDrive("Backup", "1-1");
    drive.bsdName = "disk4";
    drive.name = "Backup";
    drive.mountPoint = "/Volumes/Backup";
    drive.hasVolumes = true;
    drive.volumes.push_back({"Backup", "/Volumes/Backup", std::nullopt, false, std::nullopt});
    drive.link = "USB 10 Gb/s";
    return drive;
}

// A store that ejects through the test, with one external drive.
struct ActionsWorld : StoreWorld::World {
    // Belongs to the derived part, so it is destroyed before the World it works with. Its
    // callbacks hold this object's address, so an ActionsWorld must not be copied or moved.
    std::unique_ptr<DriveStore> store;
    int ejects = 0;
    int mounts = 0;
    // What the next USB health check ends with (none: cancelled when asked to stop, else read).
    std::optional<USBHealth::Error> checkFails;
    // The hand-over switches on both the access and the availability of USB. Without it the row
    // offers no Mount again and no USB check.
    explicit ActionsWorld(std::vector<DriveSummary> drives, bool handOver = false)
    {
        attached = std::move(drives);
        usbAccess = handOver;
        auto env = environment();
        env.usbAvailable = handOver;
        env.findDrive = [this](const std::string& bsdName) -> std::optional<DriveKit::Drive> {
            for (const auto& d : attached) {
                // An empty drive is enough, since the callbacks below that receive it ignore it.
                // Only whether one was found matters.
                if (d.bsdName == bsdName) return DriveKit::Drive{};
            }
            return std::nullopt;
        };
        // Mounted again: the drive reads as mounted from then on.
        env.mountAgainOverUSB = [this](const DriveKit::Drive&, const std::string&, bool) {
            ++mounts;
            // Mounts all attached drives, whichever was asked for, which is enough for tests with
            // a single drive.
            for (auto& drive : attached) drive.mountPoint = "/Volumes/" + drive.name;
            return true;
        };
        // Plays a whole check in one call. The step is reported first, then a requested stop wins
        // over a set failure, and only then comes the report. The stop is looked at just once, so
        // a cancel counts only if it was pressed before the background job gets here.
        env.checkOverUSB = [this](const DriveKit::Drive&, const std::string&, bool, bool,
                                  std::function<void(USBStep)> onStep, std::stop_token stop, std::function<void(const DriveKit::HealthReport&)>) {
            onStep(USBStep::unmounting);
            if (stop.stop_requested()) return USBHealth::Outcome{Support::failure(USBHealth::Error(USBHealth::Failure::of(USBHealth::Failure::Kind::cancelled))), true};
            if (checkFails) return USBHealth::Outcome{Support::failure(*checkFails), true};
            const DriveKit::HealthReport report(DriveKit::Drive{}, "ATA SMART over USB", "Model", std::nullopt, std::nullopt, false,
                                                90, 1200, std::nullopt, std::nullopt, {}, {});
            return USBHealth::Outcome{report, true};
        };
        // Ejected drives read as unmounted from then on, as the system reports them.
        env.ejectDisks = [this](const EjectRequest& request) {
            // Counts requests, not drives: one request may name several rows, and each attached
            // drive whose list key is among them loses its mount point.
            ++ejects;
            for (auto& drive : attached) {
                if (std::find(request.rows.begin(), request.rows.end(), drive.listKey()) != request.rows.end()) drive.mountPoint.reset();
            }
            return Ejector::Outcome::ejected();
        };
        // Built last, when all callbacks are in place, and refreshed at once so that tests can
        // take the first drive from it right after construction.
        store = std::make_unique<DriveStore>(env, false);
        refresh(*store);
    }
};

// The hero as the overview shows it, with its drive actions, on the window's colour.
class HeroFrame : public QWidget {
public:
    HeroFrame(DriveStore& store, const DriveSummary& drive, ColorScheme scheme) : palette_(scheme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        OverviewInput input;
        input.drive = drive;
        // The hero doesn't know the store, so it gets a function that builds the row for its
        // drive. The row keeps working with the store, so tests declare the world before the frame
        // and it outlives the frame.
        hero = makeOverviewHero(input, scheme, {}, this, [&store, scheme](const OverviewInput& in, QWidget* parent) -> QWidget* {
            return new DriveActionsView(store, in.drive.listKey(), scheme, parent);
        });
        // 560 is the frame's width of 624 less the margin of 32 on both sides.
        hero->setFixedWidth(560);
        column->addWidget(hero);
        // Set before show(), so that Qt lays the widgets out and reports them as shown without
        // putting a window on the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
        // The height depends on how the texts wrap, so it is asked for at the final width, after
        // the events of the first layout have run.
        resize(624, column->totalHeightForWidth(624));
        QApplication::processEvents();
    }
    QImage picture()
    {
        // Twice the size with a pixel ratio of 2: painting still uses the widget's own
        // coordinates, and a frame 624 wide gives a picture of 1248 pixels.
        QImage image(size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // The frame's own background isn't drawn below, where only the children are rendered, so
        // the window colour has to be filled in first.
        image.fill(palette_.window);
        render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Found by its object name. The result is null if the hero has no such row, so tests check it
    // before they use it.
    DriveActionsView* actions() const { return dynamic_cast<DriveActionsView*>(hero->findChild<QWidget*>("driveActions")); }
    QWidget* hero = nullptr;

private:
    Palette palette_;
};

} // namespace

TEST(DriveActionsView, FollowsTheStoresEjectStatesAndEjects)
{
    ActionsWorld world({backupDrive()});
    HeroFrame frame(*world.store, world.store->allDrives().front(), ColorScheme::light);
    auto* view = frame.actions();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isHidden());
    ASSERT_EQ(view->buttons().size(), 1u);
    EXPECT_EQ(view->buttons()[0]->content().title, "Eject");
    EXPECT_EQ(view->statusText(), "");

    view->buttons()[0]->click();
    QApplication::processEvents();
    // The click alone changes the state. The eject itself is still waiting in the background, so
    // the counter isn't looked at until that has run.
    EXPECT_EQ(view->statusText(), "Ejecting…");
    ASSERT_EQ(view->buttons().size(), 1u);
    EXPECT_FALSE(view->buttons()[0]->isEnabled()) << "the Eject button stays, disabled, while it runs";

    // Runs the eject; the queue then brings its outcome back to the store. The other way round,
    // the drain would find no outcome yet.
    world.background.runAll();
    world.queue.drain();
    QApplication::processEvents();
    EXPECT_EQ(world.ejects, 1);
    EXPECT_EQ(view->statusText(), "Safe to unplug.");
    world.advance(1); // the refresh after an eject finds the drive unmounted
    world.settle();
    QApplication::processEvents();
    EXPECT_EQ(view->statusText(), "Safe to unplug.");
    // No hand-over here, so an ejected drive leaves only the text. With it, the next test finds
    // Mount again in this place.
    EXPECT_TRUE(view->buttons().empty());

    // Set directly, without an eject. The view has to follow any change of the store and show the
    // reason word for word.
    world.store->setEjectStates({{ListKey("1-1"), EjectState{Kind::refused, "In use by Preview (PID 77)."}}});
    QApplication::processEvents();
    EXPECT_EQ(view->statusText(), "In use by Preview (PID 77).");
}

// Mount again and the USB check from the row: each state's text in the
// status line, each button calling the store.
TEST(DriveActionsView, MountsAgainAndStartsCancelsAndRetriesTheUSBCheck)
{
    ActionsWorld world({backupDrive()}, true);
    // Approved before the frame is built, so the row starts out with the check on offer.
    world.store->setUSBApprovals({{*backupDrive().usbSignature}});
    HeroFrame frame(*world.store, world.store->allDrives().front(), ColorScheme::light);
    auto* view = frame.actions();
    ASSERT_NE(view, nullptr);
    const auto titles = [&] {
        std::vector<QString> shown;
        for (auto* button : view->buttons()) shown.push_back(button->content().title);
        return shown;
    };
    // Clicks the first button with this title and returns at once, because the click can replace
    // the buttons that the loop is going through. A missing title marks the test as failed but
    // lets it go on.
    const auto press = [&](const QString& title) {
        for (auto* button : view->buttons()) {
            if (button->content().title == title) {
                button->click();
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    };
    EXPECT_EQ(titles(), (std::vector<QString>{"Check again", "Eject"}));
    EXPECT_EQ(view->statusText(), "Read over USB. Nothing was written to the drive.");

    press("Eject");
    world.settle();
    QApplication::processEvents();
    EXPECT_EQ(view->statusText(), "Safe to unplug. Still need it? Mount it again.");
    // The eject callback took the mount point away, so Eject is gone and mounting is the only
    // thing left to offer.
    EXPECT_EQ(titles(), (std::vector<QString>{"Mount again"}));

    press("Mount again");
    EXPECT_EQ(view->statusText(), "Mounting it again…");
    ASSERT_EQ(view->buttons().size(), 1u);
    EXPECT_FALSE(view->buttons()[0]->isEnabled()) << "Mount again waits while it runs";
    world.settle();
    QApplication::processEvents();
    EXPECT_EQ(world.mounts, 1);
    // The mount callback gave the drive its mount point back, and the row returns to exactly what
    // it showed at the start.
    EXPECT_EQ(view->statusText(), "Read over USB. Nothing was written to the drive.");
    EXPECT_EQ(titles(), (std::vector<QString>{"Check again", "Eject"}));

    press("Check again");
    // Only the queue is drained, not everything settled, so the check is caught while it runs and
    // can still be cancelled.
    world.queue.drain();
    QApplication::processEvents();
    EXPECT_EQ(view->statusText(), "Unmounting the drive…");
    EXPECT_EQ(titles(), (std::vector<QString>{"Cancel", "Eject"}));
    EXPECT_FALSE(view->buttons()[1]->isEnabled()) << "no eject while the check holds the drive";
    press("Cancel");
    world.settle();
    QApplication::processEvents();
    // A cancelled check isn't a problem to report: the line from before the check comes back, and
    // no callout is expected.
    EXPECT_EQ(view->statusText(), "Read over USB. Nothing was written to the drive.");

    // Makes the next checks end as if another program had kept the drive from being unmounted.
    world.checkFails = USBHealth::Error(USBHealth::Failure::unmount(
        USBHealth::UnmountOutcome{USBHealth::UnmountOutcome::Kind::busy, std::string("Preview (PID 512)"), 0}));
    press("Check again");
    world.settle();
    QApplication::processEvents();
    EXPECT_EQ(view->statusText(), "");
    ASSERT_NE(view->problemCallout(), nullptr) << "a stopped check shows its problem in the line's place";
    EXPECT_FALSE(view->problemCallout()->isHidden());
    EXPECT_EQ(titles(), (std::vector<QString>{"Try again", "Eject"}));
    // Cleared before the retry, or the same callback would fail again.
    world.checkFails.reset();
    press("Try again");
    world.settle();
    QApplication::processEvents();
    EXPECT_EQ(view->problemCallout(), nullptr);
    EXPECT_EQ(view->statusText(), "Read over USB. Nothing was written to the drive.");
}

TEST(DriveActionsView, HiddenForADriveWithNothingToShow)
{
    auto ssd = StoreWorld::drive("ssd", DriveSummary::Kind::internalSSD);
    ssd.mountPoint = "/";
    ActionsWorld world({ssd});
    DriveActionsView view(*world.store, ssd.listKey(), ColorScheme::light);
    EXPECT_TRUE(view.isHidden());
}

TEST(EjectAwareLineView, ShowsTheLineOfTheState)
{
    ActionsWorld world({backupDrive()});
    const Palette palette(ColorScheme::dark);
    // The text given here is what the line shows while the store has no eject state for the drive.
    EjectAwareLineView line(*world.store, world.store->allDrives().front(), palette, "USB · Healthy");
    EXPECT_EQ(line.shownText(), "USB · Healthy");
    EXPECT_EQ(line.shownColor(), palette.ink2);
    world.store->setEjectStates({{ListKey("1-1"), EjectState{Kind::refused, "Resource busy."}}});
    QApplication::processEvents();
    EXPECT_EQ(line.shownText(), "Resource busy.");
    // A refusal stands out in orange, while an ejected drive gets the stronger ink in place of the
    // second one used for the plain line.
    EXPECT_EQ(line.shownColor(), palette.orange);
    world.store->setEjectStates({{ListKey("1-1"), EjectState{Kind::ejected}}});
    QApplication::processEvents();
    EXPECT_EQ(line.shownText(), "Ejected · safe to unplug");
    EXPECT_EQ(line.shownColor(), palette.ink);
}

// The scan line shows a scan that runs, never a kept result of one that
// ended, whatever hand-over holds the drive now (a health check after it).
TEST(EjectAwareLineView, ShowsOnlyARunningScan)
{
    DriveKit::SurfaceScan::Result running;
    running.readsPlanned = 100;
    // 40 of 100 planned reads, which the line shows as 40%.
    running.readsDone = 40;
    auto finished = running;
    // Finished means that all planned reads are done. The stopped result below keeps its 40 reads
    // and differs from the running one only by having a reason.
    finished.readsDone = 100;
    auto stopped = running;
    stopped.stopped = "The drive stopped answering.";
    struct Case {
        const char* name;
        DriveKit::SurfaceScan::Result kept;
        bool handOverHolds;
        QString shown;
    };
    // The progress shows only if the drive is held, reads are left to do and no reason for a stop
    // is set. Each of the other three cases breaks one of these and falls back to the plain line.
    const std::vector<Case> cases{
        {"a running scan", running, true, "Scanning the surface: 40%"},
        {"a finished scan, then a health check", finished, true, "USB · Healthy"},
        {"a stopped scan, then a health check", stopped, true, "USB · Healthy"},
        {"a running scan's result, nothing holds the drive", running, false, "USB · Healthy"},
    };
    for (const auto& c : cases) {
        ActionsWorld world({backupDrive()});
        const auto drive = world.store->allDrives().front();
        world.store->setUSBScans({{*drive.usbKey, c.kept}});
        // A kept result alone doesn't prove that a scan runs; this set names the drives that a
        // hand-over holds now.
        if (c.handOverHolds) world.store->setUSBReads({*drive.usbKey});
        // Built after the states are set, so the test covers what the line reads at construction
        // and needs no event processing.
        EjectAwareLineView line(*world.store, drive, Palette(ColorScheme::dark), "USB · Healthy");
        EXPECT_EQ(line.shownText(), c.shown) << c.name;
    }
}

// Pictures of the hero in each eject state, both themes, for looking at.
TEST(DriveActionsView, RendersEachEjectStateInBothThemes)
{
    // The pictures go below the working directory, light ones in "lab" and dark ones in "void",
    // and are left there after the test.
    const QString folder = QDir::current().absoluteFilePath("eject-renders");
    struct State {
        const char* name;
        std::optional<EjectState> state;
    };
    const std::vector<State> states{
        {"mounted", std::nullopt},
        {"ejecting", EjectState{Kind::ejecting}},
        {"refused", EjectState{Kind::refused, "In use by Preview (PID 4242). Quit it or close its files on the drive, "
                                              "then try again."}},
        {"ejected", EjectState{Kind::ejected}},
        {"mountFailed", EjectState{Kind::mountFailed}},
    };
    // With the hand-over here and the drive approved: Mount again and the USB check.
    struct HandOverState {
        const char* name;
        bool mounted;
        Tier tier;
        std::optional<EjectState> eject;
        std::optional<USBReadState> usb;
    };
    const std::vector<HandOverState> handOverStates{
        {"mountAgain", false, Tier::healthy, EjectState{Kind::ejected}, std::nullopt},
        {"mounting", false, Tier::healthy, EjectState{Kind::mounting}, std::nullopt},
        {"mountFailedOffered", false, Tier::healthy, EjectState{Kind::mountFailed}, std::nullopt},
        {"checkHealth", true, Tier::limited, std::nullopt, std::nullopt},
        {"checkWaiting", true, Tier::limited, std::nullopt, USBStep::waitingForAssignment},
        {"checkProblem", true, Tier::limited, std::nullopt,
         CheckProblem{USBStep::unmounting, "Backup is in use", "Preview (PID 512) has files open on it. Quit it, then try again.",
                      std::nullopt}},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto& state : handOverStates) {
            auto drive = backupDrive();
            drive.tier = state.tier;
            // Changed before the world is built, because its constructor refreshes the store from
            // this copy of the drive.
            if (!state.mounted) drive.mountPoint.reset();
            ActionsWorld world({drive}, true);
            world.store->setUSBApprovals({{*drive.usbSignature}});
            if (state.eject) world.store->setEjectStates({{ListKey("1-1"), *state.eject}});
            if (state.usb) world.store->setUSBReadStates({{*drive.usbKey, *state.usb}});
            // A check in progress needs both its step and the hold on the drive. A CheckProblem
            // belongs to a check that has ended, so nothing holds the drive then.
            if (state.usb && std::holds_alternative<USBStep>(*state.usb)) world.store->setUSBReads({*drive.usbKey});
            HeroFrame frame(*world.store, world.store->allDrives().front(), scheme);
            EXPECT_TRUE(frame.picture().save(themeFolder + "/" + state.name + ".png")) << state.name;
        }
        for (const auto& state : states) {
            auto drive = backupDrive();
            // The drive is still mounted while it is being ejected or after a refusal. Ejected and
            // mountFailed stand for a drive without a mount point, so it is taken away to match.
            if (state.state && state.state->kind != Kind::ejecting && state.state->kind != Kind::refused) {
                drive.mountPoint.reset();
            }
            ActionsWorld world({drive});
            if (state.state) world.store->setEjectStates({{ListKey("1-1"), *state.state}});
            HeroFrame frame(*world.store, world.store->allDrives().front(), scheme);
            const auto image = frame.picture();
            EXPECT_TRUE(image.save(themeFolder + "/" + state.name + ".png")) << state.name;
        }
        // A member of a mirror: the set's button and the note under it.
        auto member = backupDrive();
        member.isRAIDMember = true;
        member.raid = DriveKit::RAIDInfo{"Raid2TB", "Mirror", "Online", "Online", 2, "disk12"};
        // The second member is a copy with its own id and disk name. It shares the set's details,
        // and the row of one member speaks for both: a single button with the name of the set.
        auto other = member;
        other.id = "Other";
        other.bsdName = "disk10";
        ActionsWorld world({member, other});
        HeroFrame frame(*world.store, world.store->allDrives().front(), scheme);
        auto* view = frame.actions();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->buttons().size(), 1u);
        EXPECT_EQ(view->buttons()[0]->content().title, "Eject Raid2TB");
        EXPECT_EQ(view->statusText(), "Unmounts the set and ejects both of its drives.");
        EXPECT_TRUE(frame.picture().save(themeFolder + "/raid.png"));
    }
}
