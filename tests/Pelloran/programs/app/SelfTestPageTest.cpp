// The Health data page as the application builds it, with the drives' self-test
// runner: its self-test card stays while the runner has something to say of the
// drive, also once the drive's data is no longer read live.
#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/views/healthpage/HealthDataView.h"
#include "Pelloran/rules/selftestmodel/SelfTestRunner.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Pelloran;
using namespace StoreWorld;

namespace {

void settlePage()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool offersTests(const HealthDataView& page)
{
    const auto tabs = page.availableTabs();
    return std::find(tabs.begin(), tabs.end(), HealthDataTab::tests) != tabs.end();
}

} // namespace

// A self-test's failure text is said by its card, and the card stays with it
// after the drive's data stopped being read live (the drive stopped
// answering): the text is never lost with the drive's live reading.
TEST(SelfTestPage, ASelfTestsTextKeepsItsCardOnceTheDriveIsNoLongerReadLive)
{
    auto usb = usbDrive("Backup", "0x1100-1000");
    usb.liveUSBHealth = true;
    World world;
    world.attached = {usb};
    auto store = world.make();
    world.refresh(*store);

    // A drive that will not start a test: the runner keeps its failure text.
    SelfTestRunner::Services testing;
    testing.drive.start = [](SelfTestRunner::Kind, const std::string&) { return SelfTestRunner::StartAnswer::refused; };
    testing.drive.progress = [](const std::string&) { return std::optional<DriveKit::SelfTest::Progress>(); };
    testing.detached = [](std::function<void()> job, std::function<void()> then) {
        job();
        then();
    };
    testing.scheduler = &world.clock;
    testing.underTests = true;
    SelfTestRunner runner(testing);
    AppPageServices services{*store, world.prefs, world.clock, world.home / "data" / "readings.json",
                             [] { return ColorScheme::dark; }, [](Page) {}, nullptr, nullptr, {}};
    services.selfTests = &runner;
    const auto pages = appPageFactory(services);
    const auto healthData = [&](const DriveSummary& drive) {
        return std::unique_ptr<HealthDataView>(dynamic_cast<HealthDataView*>(pages(Page::healthData, drive, nullptr)));
    };

    runner.start(SelfTestRunner::Kind::short_, usb);
    ASSERT_EQ(runner.problems().count(SelfTestRunner::runKey(usb)), 1u);

    // The drive's next read no longer reaches its live data.
    world.attached.front().liveUSBHealth = false;
    world.refresh(*store);
    const DriveSummary silent = store->allDrives().front();
    ASSERT_FALSE(silent.liveUSBHealth);
    auto page = healthData(silent);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(offersTests(*page)) << "the Diagnostics tab stays";
    page->selectTab(HealthDataTab::tests);
    settlePage();
    EXPECT_NE(page->findChild<QWidget*>("selfTestCard"), nullptr) << "the card stays with its text";

    // Nothing left to say of another drive not read live: no self-test card.
    auto quiet = usbDrive("Quiet", "0x2200-1000");
    EXPECT_FALSE(offersTests(*healthData(quiet)));
}
