#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Pelloran/views/widgetviews/WidgetLink.h"
#include "PelloranWidget/WidgetConfigurationDialog.h"
#include "PelloranWidget/WidgetHost.h"
#include "PelloranWidget/WidgetWindow.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"
#include "../Pelloran/state/widgetmodel/WidgetDrives.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>

using namespace Pelloran;
using namespace WidgetDrives;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The widget process on a fake clock: work "off the main thread" runs when
// the test lets it, work for the main thread at once.
class Desktop : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    fs::path container = home / "data" / "group";
    Support::ManualClock clock{noon()};
    PlacedWidgets placed{home / "config" / "desktop-widgets.json"};
    std::vector<DriveSummary> reading{internalSSD(), drive("Archive")};
    int reads = 0;
    bool holdsBackground = false;
    std::deque<std::function<void()>> held;
    int identifiers = 0;
    std::vector<std::string> opened;

    void SetUp() override { fs::create_directories(container); }

    void publish(Support::Date date, std::vector<DriveSummary> drives) const
    {
        TestSupport::writeFile(container / "shared-state.json", SharedState{date, std::move(drives)}.toJson().dump());
    }

    void runHeld()
    {
        while (!held.empty()) {
            auto work = std::move(held.front());
            held.pop_front();
            work();
        }
    }

    std::unique_ptr<WidgetHost> makeHost()
    {
        WidgetHost::Services services;
        services.clock = &clock;
        services.scheduler = &clock;
        services.sources = [this](std::function<std::vector<DriveSummary>()> readDrives) {
            return WidgetTimeline::Sources::appGroup(std::move(readDrives), clock);
        };
        services.readDrives = [this] {
            ++reads;
            return reading;
        };
        services.background = [this](std::function<void()> work) {
            if (holdsBackground) held.push_back(std::move(work));
            else work();
        };
        services.toMain = [](std::function<void()> work) { work(); };
        services.showsWindows = false;
        services.desktopArea = [] { return QRect(0, 0, 1600, 1000); };
        services.newIdentifier = [this] { return "w" + std::to_string(++identifiers); };
        services.openLink = [this](const std::string& link) { opened.push_back(link); };
        return std::make_unique<WidgetHost>(services, placed);
    }
};

} // namespace

// The widgets follow the application's published state while it is fresh;
// every 15 minutes they are built again, and once the state is 70 minutes
// old they read the drives themselves: once per round, however many widgets.
TEST_F(Desktop, WidgetsStayCurrentWithTheAppAndWithoutIt)
{
    publish(noon(), {internalSSD()});
    auto host = makeHost();
    const std::string small = host->addWidget(WidgetFamily::systemSmall);
    const std::string large = host->addWidget(WidgetFamily::systemLarge);
    host->start();
    ASSERT_TRUE(host->entry(small));
    EXPECT_EQ(host->entry(small)->source, HealthEntry::Source::app);
    EXPECT_EQ(host->nextReload(), noon() + 900s);
    ASSERT_NE(host->window(large), nullptr);
    EXPECT_EQ(host->window(large)->entry(), host->entry(large)) << "the window draws the latest entry";
    const int started = host->finishedRounds();

    clock.advance(3600s); // the app has stopped publishing: 70 minutes not yet reached
    EXPECT_EQ(host->finishedRounds(), started + 4);
    EXPECT_EQ(host->entry(large)->source, HealthEntry::Source::app);
    EXPECT_EQ(reads, 0);

    clock.advance(900s); // 75 minutes: the widgets read for themselves
    EXPECT_EQ(host->finishedRounds(), started + 5);
    EXPECT_EQ(host->entry(small)->source, HealthEntry::Source::widget);
    EXPECT_EQ(host->entry(large)->source, HealthEntry::Source::widget);
    EXPECT_EQ(host->entry(large)->drives.size(), 2u);
    EXPECT_EQ(reads, 1) << "one reading for both widgets";
    EXPECT_EQ(host->nextReload(), noon() + 4500s + 900s);

    // The application is back and asks for a reload: its state again, at once.
    publish(clock.now(), {internalSSD()});
    host->reloadAllTimelines();
    EXPECT_EQ(host->entry(small)->source, HealthEntry::Source::app);
    EXPECT_EQ(reads, 1);
}

// Reload requests that come while a round runs make one more round, not one each.
TEST_F(Desktop, ReloadsDuringARoundAreFoldedIntoOne)
{
    publish(noon(), {internalSSD()});
    auto host = makeHost();
    holdsBackground = true;
    host->addWidget(WidgetFamily::systemMedium);
    host->start();
    host->reloadAllTimelines();
    host->reloadAllTimelines();
    EXPECT_EQ(host->finishedRounds(), 0);
    runHeld();
    EXPECT_EQ(host->finishedRounds(), 2) << "the round that ran, then one for all that came meanwhile";
    EXPECT_TRUE(held.empty());
}

// What the person does to a widget is saved in the process's own file at once.
TEST_F(Desktop, PlacingSettingAndRemovingWidgetsIsSaved)
{
    // The application leaves a hidden drive out of what it publishes.
    publish(noon(), {internalSSD()});
    TestSupport::writeFile(container / "hidden-drives.json", HiddenDrives{{"Archive"}}.toJson().dump());
    auto host = makeHost();
    bool emptied = false;
    host->lastWidgetRemoved = [&] { emptied = true; };
    const std::string first = host->addWidget(WidgetFamily::systemSmall);
    const std::string second = host->addWidget(WidgetFamily::systemMedium);
    host->start();
    host->moveWidget(first, QPoint(40, 60));
    host->resize(second, WidgetFamily::systemLarge);
    DriveWidgetIntent intent;
    intent.drive = DriveEntity{"Archive", "Archive", "Thunderbolt"};
    intent.first = WidgetStat::volumes;
    host->configure(second, intent);

    PlacedWidgets saved(home / "config" / "desktop-widgets.json");
    saved.load(noon());
    ASSERT_EQ(saved.widgets().size(), 2u);
    EXPECT_EQ(saved.widgets()[0].x, 40);
    EXPECT_EQ(saved.widgets()[0].y, 60);
    EXPECT_EQ(saved.widgets()[1].family, WidgetFamily::systemLarge);
    EXPECT_EQ(saved.widgets()[1].configuration, intent);
    EXPECT_EQ(host->window(second)->frame()->size(), WidgetFrame::familySize(WidgetFamily::systemLarge));
    EXPECT_GE(saved.widgets()[1].y, saved.widgets()[0].y) << "new widgets line up, not on top of each other";

    // The drive chosen is hidden in the application: the widget says so.
    const auto shown = host->entry(second);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->chosenDriveMissing());
    EXPECT_TRUE(shown->chosenDriveHidden);

    // Its settings offer the listed drives and keep the hidden choice under its key.
    auto* dialog = host->editWidget(second);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->driveBox(), nullptr);
    EXPECT_EQ(dialog->driveBox()->count(), 2) << "the computer's own drive, and the chosen one kept";
    EXPECT_EQ(dialog->intent().drive->id, "Archive");
    EXPECT_EQ(dialog->intent().drive->name, "Drive not connected");
    EXPECT_EQ(dialog->statBox(DriveWidgetIntent::Parameter::stat), nullptr) << "the large widget has three stats";
    delete dialog;

    host->removeWidget(first);
    EXPECT_FALSE(emptied);
    host->removeWidget(second);
    EXPECT_TRUE(emptied);
    PlacedWidgets none(home / "config" / "desktop-widgets.json");
    none.load(noon());
    EXPECT_TRUE(none.widgets().empty());
}

// A widget is dragged by any part of it, and a drag opens nothing; a click
// on a drive row opens that drive in the application.
TEST_F(Desktop, DraggingMovesAWidgetAndAClickOpensItsDrive)
{
    publish(noon(), {internalSSD(), drive("Archive"), drive("Backup")});
    auto host = makeHost();
    const std::string id = host->addWidget(WidgetFamily::systemLarge);
    host->start();
    WidgetWindow* window = host->window(id);
    ASSERT_NE(window, nullptr);
    WidgetLink* row = nullptr;
    // The views carry no meta-object of their own: found by their C++ type.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        auto* link = dynamic_cast<WidgetLink*>(child);
        if (link && link->link() && *link->link() == "pelloran://drive?id=Archive") row = link;
    }
    ASSERT_NE(row, nullptr) << "the large widget lists the other drives as links";
    const QPoint start = window->pos();
    const QPointF inside(row->width() / 2.0, row->height() / 2.0);
    const QPointF global = row->mapTo(window, inside) + QPointF(start);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, inside, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(row, &event);
    };

    send(QEvent::MouseButtonPress, global, Qt::LeftButton);
    send(QEvent::MouseMove, global + QPointF(30, 45), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global + QPointF(30, 45), Qt::NoButton);
    EXPECT_EQ(window->pos(), start + QPoint(30, 45));
    EXPECT_TRUE(opened.empty()) << "a drag opens nothing";
    PlacedWidgets saved(home / "config" / "desktop-widgets.json");
    saved.load(noon());
    ASSERT_EQ(saved.widgets().size(), 1u);
    EXPECT_EQ(QPoint(saved.widgets()[0].x, saved.widgets()[0].y), start + QPoint(30, 45));

    send(QEvent::MouseButtonPress, global, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, global, Qt::NoButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"pelloran://drive?id=Archive"}));
}
