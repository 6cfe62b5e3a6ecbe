#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/FixedTexts.h"
#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/handover/ArrivalProgress.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/SnapshotStage.h"
#include "Pelloran/programs/snapshots/UISnapshots.h"
#include "Support/IsoDate.h"

#include "TestSupport/MacWording.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

template <typename Lines>
std::string lines(const Lines& faults)
{
    std::string joined;
    for (const auto& fault : faults) joined += "\n  " + fault;
    return joined;
}

} // namespace

// Every catalog of every bundle the application shows, in every language.
TEST(HostWording, EveryTextOfTheApplicationThatNamesTheMacIsRenderedOrMarked)
{
    auto faults = TestSupport::hostWordingFaults(Pelloran::texts(), {});
    const auto library = TestSupport::hostWordingFaults(DriveKit::texts(), DriveKit::fixedTexts());
    faults.insert(faults.end(), library.begin(), library.end());
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

// A literal naming the Mac in the application's code is a key of one of its
// catalogs, so the catalog audit covers it.
TEST(HostWording, ApplicationLiteralsThatNameTheMacAreCatalogKeys)
{
    const auto literals =
        TestSupport::stringLiterals({TestSupport::sourcePath("Pelloran"), TestSupport::sourcePath("PelloranWidget")});
    ASSERT_FALSE(literals.empty());
    for (const auto& literal : literals) {
        if (!TestSupport::namesTheMac(literal.text)) continue;
        const bool key = Pelloran::texts().hasKey(literal.text, "en") || DriveKit::texts().hasKey(literal.text, "en");
        EXPECT_TRUE(key) << literal.file.string() << ":" << literal.line << ": \"" << literal.text
                         << "\" names the Mac: make it a catalog key with a host rendering or mark";
    }
}

TEST(HostWording, ApplicationTextsFollowTheProcessWording)
{
    {
        const TestSupport::ScopedWording mac(Support::Wording::mac);
        EXPECT_EQ(Pelloran::formatted("macOS code %@", {std::string("F8DA0009")}), "macOS code F8DA0009");
    }
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(Pelloran::formatted("macOS code %@", {std::string("EBUSY (16)")}), "Linux error EBUSY (16)");
    // A marked text keeps its words: only a Mac shows it.
    EXPECT_EQ(Pelloran::text("Built into Apple silicon"), "Built into Apple silicon");
    EXPECT_TRUE(Pelloran::texts().neverOnHost().contains("Built into Apple silicon"));
}

// A text marked "never reached on the host" is one this computer's program
// never shows. The host road is walked here as the program walks it: the UI
// snapshot run as this computer draws it (every window, panel, widget,
// Settings and Health data tab, benchmark state and USB hand-over state of
// the host program), and each step of a USB hand-over in every view that
// follows it. A marked text that any of them looks up is a mark that lies.
TEST(HostWording, NoTextMarkedNeverReachedIsReachedOnTheHostRoad)
{
    const TestSupport::ScopedWording host(Support::Wording::host);
    TestSupport::TemporaryFolder home;
    const TestSupport::ScopedEnvironment moved("PELLORAN_HOME", home.path().string());
    TestSupport::MarkedTextWatch watch;

    // The watch sees what it is for.
    (void)Pelloran::text("Built into Apple silicon");
    ASSERT_EQ(watch.reached(), (std::set<std::string>{"Pelloran: Built into Apple silicon"}));
    watch.clear();

    Pelloran::SnapshotStage::Setup setup;
    setup.now = Support::dateFromUnixSeconds(1'800'000'000);
    setup.sampleDrives = Pelloran::DriveSummary::samples();
    setup.systemHasUSBHandOver = true;
    setup.hostProgram = true;
    Pelloran::SnapshotStage stage(setup);
    Pelloran::SnapshotFolder folder(home / "shots");
    ASSERT_TRUE(folder.create());
    Pelloran::UISnapshots::run(stage, folder, false, home / "no-readings.json");
    ASSERT_FALSE(folder.written().empty());
    // Nor does the run draw the views only a Mac shows.
    for (const auto& name : folder.written()) {
        EXPECT_FALSE(name.starts_with("assign-") || name.starts_with("notification-primer")) << name;
    }

    using Pelloran::USBStep;
    const auto usbDrive = *Pelloran::UISnapshots::handOverDrive(setup.sampleDrives, setup.sampleDrives);
    for (const auto step : {USBStep::unmounting, USBStep::waitingForAssignment, USBStep::reading, USBStep::returning}) {
        (void)Pelloran::SurfaceScanCard::stepLine(Pelloran::USBReadState(step));
        Pelloran::DriveActions::Inputs inputs;
        inputs.drive = usbDrive;
        inputs.usb = Pelloran::USBReadState(step);
        inputs.handOverHolds = true;
        inputs.usbAvailable = true;
        (void)Pelloran::DriveActions::status(inputs);
        Pelloran::ArrivalProgress progress;
        progress.usbFlow = true;
        progress.state = Pelloran::USBReadState(step);
        progress.offersUSBCheck = true;
        (void)progress.steps(usbDrive);
        (void)progress.facts(usbDrive, true);
    }
    const auto reached = watch.reached();
    EXPECT_TRUE(reached.empty()) << "marked \"never reached on the host\", but reached there:" << lines(reached);
}
