/*
 * Drives the eject controls of a drive through a store whose ejector belongs to the test, so no
 * real disk is touched. ActionsWorld attaches the given drives and reads them into the store, and
 * HeroFrame lays out the overview's hero with a DriveActionsView over that store. The tests then
 * click, run the queued work by hand or set eject states directly, and read the text, buttons and
 * colours the views show. The last test also saves pictures of the states under the current
 * folder.
 */
#include "Pelloran/actionviews/DriveActionsView.h"
#include "Pelloran/actionviews/EjectAwareLineView.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/StyledButton.h"
#include "Pelloran/overview/OverviewHero.h"
#include "Pelloran/overview/OverviewModel.h"

#include "../store/StoreWorld.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Pelloran;
using Kind = EjectState::Kind;

namespace {

// A mounted external drive, ready to eject. The tests set eject states under the key "Backup",
// which has to match this drive for its views to follow them.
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
    std::unique_ptr<DriveStore> store;
    int ejects = 0;
    // The order counts: the drives are attached and ejectDisks is replaced before the store is
    // built, and the refresh then reads the drives into it. The ejector captures this object's
    // address, so a world must stay where it was made.
    explicit ActionsWorld(std::vector<DriveSummary> drives)
    {
        attached = std::move(drives);
        auto env = environment();
        // Stands in for the real ejector: it counts the call and reports success for whatever is
        // asked.
        env.ejectDisks = [this](const EjectRequest&) {
            ++ejects;
            return Ejector::Outcome::ejected();
        };
        store = std::make_unique<DriveStore>(env, false);
        refresh(*store);
    }
};

// The hero as the overview shows it, with its drive actions, on the window's colour.
class HeroFrame : public QWidget {
public:
    // The actions view is built on the caller's store, so the store has to outlive the frame. The
    // tests declare the world first, and the frame is destroyed before it.
    HeroFrame(DriveStore& store, const DriveSummary& drive, ColorScheme scheme) : palette_(scheme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        OverviewInput input;
        input.drive = drive;
        hero = makeOverviewHero(input, scheme, {}, this, [&store, scheme](const OverviewInput& in, QWidget* parent) -> QWidget* {
            return new DriveActionsView(store, in.drive.id, scheme, {}, parent);
        });
        hero->setFixedWidth(560);
        column->addWidget(hero);
        // The widget counts as shown, so layouts run as they would in a window, yet nothing
        // appears on the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
        // 624 is the hero's 560 plus the margins of 32 on both sides. The height is asked for at
        // that width because wrapped text makes it depend on the width; the events are processed
        // again so the new size is laid out.
        resize(624, column->totalHeightForWidth(624));
        QApplication::processEvents();
    }
    QImage picture()
    {
        // Two pixels per point: the frame's 624 points become 1248 pixels across. Only the
        // children are rendered, so the fill of the window's colour stays as the background.
        QImage image(size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(palette_.window);
        render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Null when the hero has no child named "driveActions" or that child is of another type; tests
    // assert on it before use.
    DriveActionsView* actions() const { return dynamic_cast<DriveActionsView*>(hero->findChild<QWidget*>("driveActions")); }
    // Owned by the frame through Qt's parent, not by this pointer.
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
    // The work has not been run yet, which lets the test see the state between the click and the
    // result.
    EXPECT_EQ(view->statusText(), "Ejecting…");
    ASSERT_EQ(view->buttons().size(), 1u);
    EXPECT_FALSE(view->buttons()[0]->isEnabled()) << "the Eject button stays, disabled, while it runs";

    // The eject is carried to its end by hand: first the background work, then the queue, then
    // Qt's events, after which the view shows the outcome.
    world.background.runAll();
    world.queue.drain();
    QApplication::processEvents();
    EXPECT_EQ(world.ejects, 1);
    EXPECT_EQ(view->statusText(), "Safe to unplug.");
    EXPECT_TRUE(view->buttons().empty());

    // Set in the store without a click: the view follows the store's state wherever it comes from,
    // and shows the reason it carries.
    world.store->setEjectStates({{"Backup", EjectState{Kind::refused, "In use by Preview (PID 77)."}}});
    QApplication::processEvents();
    EXPECT_EQ(view->statusText(), "In use by Preview (PID 77).");
}

TEST(DriveActionsView, HiddenForADriveWithNothingToShow)
{
    auto ssd = StoreWorld::drive("ssd", DriveSummary::Kind::internalSSD);
    ssd.mountPoint = "/";
    ActionsWorld world({ssd});
    DriveActionsView view(*world.store, "ssd", ColorScheme::light);
    EXPECT_TRUE(view.isHidden());
}

// With no state the line shows the text it was given, in ink2. A refusal replaces it with its own
// message in orange; an ejected state carries no message, so the line supplies the words, in ink.
TEST(EjectAwareLineView, ShowsTheLineOfTheState)
{
    ActionsWorld world({backupDrive()});
    const Palette palette(ColorScheme::dark);
    EjectAwareLineView line(*world.store, world.store->allDrives().front(), palette, "USB · Healthy");
    EXPECT_EQ(line.shownText(), "USB · Healthy");
    EXPECT_EQ(line.shownColor(), palette.ink2);
    world.store->setEjectStates({{"Backup", EjectState{Kind::refused, "Resource busy."}}});
    QApplication::processEvents();
    EXPECT_EQ(line.shownText(), "Resource busy.");
    EXPECT_EQ(line.shownColor(), palette.orange);
    world.store->setEjectStates({{"Backup", EjectState{Kind::ejected}}});
    QApplication::processEvents();
    EXPECT_EQ(line.shownText(), "Ejected · safe to unplug");
    EXPECT_EQ(line.shownColor(), palette.ink);
}

// Pictures of the hero in each eject state, both themes, for looking at.
TEST(DriveActionsView, RendersEachEjectStateInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("eject-renders");
    // The name becomes the picture's file name; an empty state means none is set in the store.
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
    // Each theme has a folder of its own with the five states and the RAID picture, 12 files in
    // all.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto& state : states) {
            auto drive = backupDrive();
            // Ejected and mountFailed are drawn for a drive that is not mounted, so the mount
            // point goes; with no state, while ejecting and after a refusal it is still there.
            if (state.state && state.state->kind != Kind::ejecting && state.state->kind != Kind::refused) {
                drive.mountPoint.reset();
            }
            ActionsWorld world({drive});
            if (state.state) world.store->setEjectStates({{"Backup", *state.state}});
            HeroFrame frame(*world.store, world.store->allDrives().front(), scheme);
            const auto image = frame.picture();
            EXPECT_TRUE(image.save(themeFolder + "/" + state.name + ".png")) << state.name;
        }
        // A member of a mirror: the set's button and the note under it.
        auto member = backupDrive();
        member.isRAIDMember = true;
        member.raid = DriveKit::RAIDInfo{"Raid2TB", "Mirror", "Online", "Online", 2, "disk12"};
        // Copied after the RAID details are set, so both drives name the same set. Only the id and
        // the device name are changed, which keeps them two drives: disk4 and disk10.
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
