/*
 * Checks the runs that draw still pictures into a folder, from the command line that asks for one
 * to the pixels on disk. The argument parser, the drive choosers, the naming and the drawing
 * effects are called directly with small made-up values. Whole runs go through a SnapshotStage,
 * which holds the store the pictures are drawn from, and a SnapshotFolder, which takes each
 * picture under a name. Tests look into a run through the folder's watcher or through a
 * TextFitAudit::Collector, and both must be in place before drawing starts. Runs use fixed moments
 * and temporary homes, so their results do not hang on the computer's own drives or clock.
 */
#include "Pelloran/programs/snapshots/PictureEffects.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/SnapshotStage.h"
#include "Pelloran/programs/snapshots/StillRunRequest.h"
#include "Pelloran/programs/snapshots/StoreShot.h"
#include "Pelloran/programs/snapshots/StoreShots.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/programs/snapshots/UISnapshots.h"
#include "Pelloran/programs/snapshots/WidgetShot.h"
#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Pelloran/state/store/MachineReading.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Platform/SimulatedMachine.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using Mode = StillRunRequest::Mode;

namespace {

// The id doubles as the BSD name, and the capacity is the same for each drive made here, so a test
// tells its drives apart by id, kind and the two flags alone. Fields not set here keep their
// defaults, which the hand-over test relies on to see absent ones filled.
DriveSummary drive(const std::string& id, Kind kind, bool raidMember = false, bool systemDisk = false)
{
    DriveSummary made;
    made.id = id;
    made.bsdName = id;
    made.name = "Drive " + id;
    made.kind = kind;
    made.capacityBytes = 2'000'398'934'016;
    made.systemDisk = systemDisk;
    // The flag and the RAID details are set together, so code that looks at either one sees a
    // member.
    if (raidMember) {
        made.isRAIDMember = true;
        made.raid = DriveKit::RAIDInfo{};
    }
    return made;
}

// Gives an absent drive a word of its own, so a table can hold the expected result as a plain
// string.
std::string ids(const std::optional<DriveSummary>& found) { return found ? found->id : "none"; }

// A sample snapshot run in a home of its own, at one moment.
struct SampleRun {
    // Static because it is called while the members are still being built, when no other part of
    // the object may be relied on.
    static SnapshotStage::Setup sampleSetup()
    {
        SnapshotStage::Setup setup;
        setup.now = Support::dateFromUnixSeconds(1'800'000'000);
        setup.sampleDrives = DriveSummary::samples();
        return setup;
    }
    // The false asks for the sample run rather than the live one. The readings path names a file
    // that nothing here creates, so readings that show up in a picture come from the sample
    // history.
    void run() { UISnapshots::run(stage, folder, false, home / "no-readings.json"); }

    // The order of these four members matters. The home must exist before its path goes into the
    // environment variable, and the variable must be set before the stage is built. Destruction
    // runs backwards, so the folder and the stage are gone before the variable's scope ends and
    // the home is removed.
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    SnapshotStage stage{sampleSetup()};
    SnapshotFolder folder{home / "shots"};
};

} // namespace

// The parser has three outcomes: no run asked for, with neither a request nor a problem; a
// request; or a problem to report. The tables below keep the first and the last apart, since an
// ordinary launch must not be taken for a mistake.
TEST(StillRunRequest, FindsTheRunItsFolderAndTheLiveFlag)
{
    // Relative folders are joined to this path and then tidied: "shots" becomes
    // /home/someone/work/shots, and "../shots/./new" climbs out of work to become
    // /home/someone/shots/new. Absolute folders are kept as given.
    const std::filesystem::path here("/home/someone/work");
    struct Case {
        std::vector<std::string> arguments;
        // Empty when the row expects no request; the folder and live columns are then not
        // compared.
        std::optional<Mode> mode;
        std::string folder;
        bool live;
        bool problem;
    };
    // Flags may stand in any order, as the rows with --live before and after the folder show.
    // Where two runs are asked for, the place on the line does not decide: --render-snapshots /a
    // comes first, yet the store shots win and take /b as their folder.
    const std::vector<Case> cases{
        {{"pelloran"}, std::nullopt, "", false, false},
        {{"pelloran", "--page", "forecast"}, std::nullopt, "", false, false},
        {{"pelloran", "--render-snapshots", "/tmp/shots"}, Mode::snapshots, "/tmp/shots", false, false},
        {{"pelloran", "--live", "--render-snapshots", "shots"}, Mode::snapshots, "/home/someone/work/shots", true, false},
        {{"pelloran", "--render-snapshots", "../shots/./new", "--page", "settings", "--live"}, Mode::snapshots,
         "/home/someone/shots/new", true, false},
        {{"pelloran", "--render-store-shots", "store"}, Mode::storeShots, "/home/someone/work/store", false, false},
        {{"pelloran", "--render-widget-shot", "/w"}, Mode::widgetShot, "/w", false, false},
        // One run per launch: the store shots come first, then the widget shot.
        {{"pelloran", "--render-snapshots", "/a", "--render-store-shots", "/b"}, Mode::storeShots, "/b", false, false},
        {{"pelloran", "--render-snapshots", "/a", "--render-widget-shot", "/c"}, Mode::widgetShot, "/c", false, false},
        // A flag without a folder is a mistake said out loud.
        {{"pelloran", "--render-snapshots"}, std::nullopt, "", false, true},
        {{"pelloran", "--render-widget-shot", ""}, std::nullopt, "", false, true},
        // Only the exact flags, never the program's own path.
        {{"--render-snapshots", "/x"}, std::nullopt, "", false, false},
        {{"pelloran", "--render-snapshots=/x", "--RENDER-SNAPSHOTS", "/y"}, std::nullopt, "", false, false},
        {{"pelloran", "--render-scan-frames", "/film"}, std::nullopt, "", false, false},
    };
    for (const auto& c : cases) {
        // The whole command line is joined into one string so that a failure names its row.
        std::string shown;
        for (const auto& argument : c.arguments) shown += argument + " ";
        const auto asked = StillRunRequest::from(c.arguments, here);
        EXPECT_EQ(asked.problem.has_value(), c.problem) << shown;
        EXPECT_EQ(asked.request.has_value(), c.mode.has_value()) << shown;
        // Reading an empty optional would be undefined, so the details are compared only when both
        // sides hold a run. A row where just one side does has already failed on the line above.
        if (!asked.request || !c.mode) continue;
        EXPECT_EQ(asked.request->mode, *c.mode) << shown;
        EXPECT_EQ(asked.request->folder, std::filesystem::path(c.folder)) << shown;
        EXPECT_EQ(asked.request->live, c.live) << shown;
    }
    // One theme alone, named after its flag; any other word is a mistake said out loud.
    const struct {
        // Theme words are matched exactly: "dark" is accepted, "Dark" is a problem, and so is
        // --theme as the last word with nothing after it.
        std::vector<std::string> arguments;
        std::optional<ColorScheme> theme;
        bool problem;
    } themes[]{
        {{"pelloran", "--render-snapshots", "/a"}, std::nullopt, false},
        {{"pelloran", "--render-snapshots", "/a", "--theme", "dark"}, ColorScheme::dark, false},
        {{"pelloran", "--theme", "light", "--render-snapshots", "/a"}, ColorScheme::light, false},
        {{"pelloran", "--render-snapshots", "/a", "--theme", "Dark"}, std::nullopt, true},
        {{"pelloran", "--render-snapshots", "/a", "--theme"}, std::nullopt, true},
    };
    for (const auto& c : themes) {
        const auto asked = StillRunRequest::from(c.arguments, here);
        EXPECT_EQ(asked.problem.has_value(), c.problem) << c.arguments.back();
        // The table leaves open whether a wrong theme still comes with a request. If it does, the
        // request must carry no theme, as the expected value in those rows is empty.
        if (asked.request) {
            EXPECT_EQ(asked.request->theme, c.theme) << c.arguments.back();
        }
    }
    // A run that keeps only the pictures at fault checks their texts too.
    const struct {
        std::vector<std::string> arguments;
        bool checkText;
        bool faultsOnly;
    } checks[]{
        {{"pelloran", "--render-snapshots", "/a"}, false, false},
        {{"pelloran", "--render-snapshots", "/a", "--check-text"}, true, false},
        {{"pelloran", "--faults-only", "--render-snapshots", "/a"}, true, true},
        {{"pelloran", "--render-widget-shot", "/a", "--check-text", "--faults-only"}, true, true},
    };
    for (const auto& c : checks) {
        const auto asked = StillRunRequest::from(c.arguments, here);
        // Each row here is a valid run, so a missing request ends the test before it can be
        // dereferenced below.
        ASSERT_TRUE(asked.request);
        EXPECT_EQ(asked.request->checkText, c.checkText) << c.arguments.back();
        EXPECT_EQ(asked.request->faultsOnly, c.faultsOnly) << c.arguments.back();
    }
    const auto missing = StillRunRequest::from({"pelloran", "--render-store-shots"}, here);
    ASSERT_TRUE(missing.problem);
    EXPECT_NE(missing.problem->find("--render-store-shots"), std::string::npos) << "the line names the flag";
}

// Read from the rows, the external choice goes in steps: a Thunderbolt drive outside a RAID, then
// a Thunderbolt RAID member, then another drive outside the computer. Within a step the list order
// decides. So studio wins over mirror-a although it is listed later, mirror-a wins over a USB
// drive listed before it, and the card wins over the USB drive because it comes first.
TEST(StoreShots, TheExternalShotsDrive)
{
    const auto internal = drive("internal", Kind::internalSSD);
    const auto mirrorA = drive("mirror-a", Kind::thunderbolt, true);
    const auto mirrorB = drive("mirror-b", Kind::thunderbolt, true);
    const auto plain = drive("studio", Kind::thunderbolt);
    const auto usb = drive("usb", Kind::usb);
    const auto card = drive("card", Kind::sdCard);
    // Its kind says nothing about where the disk sits; only the system flag makes it the
    // computer's own.
    const auto root = drive("sda", Kind::other, false, true);
    // The opposite case to the system disk: neither its kind nor the system flag helps, and only
    // isInternal keeps it from being taken for an external drive.
    auto inside = drive("vdb", Kind::other);
    inside.isInternal = true;
    struct Case {
        const char* name;
        std::vector<DriveSummary> drives;
        std::string external;
        std::string internal;
    };
    const std::vector<Case> cases{
        {"a RAID member listed before a plain Thunderbolt drive", {internal, mirrorA, usb, plain}, "studio", "internal"},
        {"only RAID members on Thunderbolt", {internal, usb, mirrorA, mirrorB}, "mirror-a", "internal"},
        {"no Thunderbolt drive but a USB drive", {internal, card, usb}, "card", "internal"},
        {"only the internal SSD", {internal}, "none", "internal"},
        {"no drives", {}, "none", "none"},
        {"a Linux computer: the disk holding the system is its own", {root, usb}, "usb", "sda"},
        {"a disk inside the computer is never the external one", {root, inside}, "none", "sda"},
        {"only a disk inside the computer", {inside}, "none", "vdb"},
    };
    // Both choosers get the same list, so a row also shows that one drive is not given out as
    // internal and external at once.
    for (const auto& c : cases) {
        EXPECT_EQ(ids(StoreShots::externalDrive(c.drives)), c.external) << c.name;
        EXPECT_EQ(ids(StoreShots::internalDrive(c.drives)), c.internal) << c.name;
    }
}

// Reading for the store shots must work without a file and must leave a file it cannot parse
// untouched. Both cases give an empty list rather than an error.
TEST(StoreShots, StoredReadingsNeverTouchTheFile)
{
    TestSupport::TemporaryFolder folder;
    EXPECT_TRUE(StoreShots::storedReadings(folder / "readings.json").empty()) << "missing";
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before it is read. The JSON stops in the middle of an object and cannot be parsed.
        std::ofstream(folder / "broken.json") << "[{\"driveID\": ";
    }
    EXPECT_TRUE(StoreShots::storedReadings(folder / "broken.json").empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "broken.json")) << "an unreadable file stays where it is";
    {
        std::ofstream(folder / "readings.json")
            << R"([{"driveID": "internal", "date": "2026-12-01T10:00:00Z", "tier": "healthy", "lifeLeft": 97}])";
    }
    const auto readings = StoreShots::storedReadings(folder / "readings.json");
    // Checked before front() is called, which is undefined on an empty list.
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings.front().driveID, "internal");
}

// The hand-over pictures need a USB drive with its product name, signature and mount point. A
// drive of the user's own is preferred and keeps its values; the samples only fill gaps or stand
// in when no such drive was read.
TEST(UISnapshots, TheHandOverDriveKeepsWhatItHasAndFillsTheRest)
{
    const auto samples = DriveSummary::samples();
    // Has a product name and a mount point but no signature, so one call shows both sides: two
    // values kept and one filled in.
    auto own = drive("usb1", Kind::usb);
    own.usbProductName = "Travel Disk";
    own.mountPoint = "/Volumes/Travel";
    // The internal drive is listed first, so choosing usb1 shows that the kind is looked at and
    // not just the position.
    const auto chosen = UISnapshots::handOverDrive({drive("internal", Kind::internalSSD), own}, samples);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, "usb1");
    EXPECT_EQ(chosen->usbProductName, "Travel Disk");
    EXPECT_EQ(chosen->mountPoint, "/Volumes/Travel");
    EXPECT_EQ(chosen->usbSignature, "152D:0586:2000398934016");
    // Staging adds the key a hand-over is known by and must leave the id alone, so the drive can
    // still be found by it. The key and the signature above both end in 2000398934016, the byte
    // count the helper gives its drives.
    const auto staged = UISnapshots::stagedDrive(*chosen);
    EXPECT_EQ(staged.usbKey, "135397376-2000398934016");
    EXPECT_EQ(staged.id, chosen->id);

    // No USB drive read: the sample USB drive, its absent fields filled.
    const auto sample = UISnapshots::handOverDrive({drive("internal", Kind::internalSSD)}, samples);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->id, "qvo");
    EXPECT_TRUE(sample->usbProductName && sample->usbSignature);
    // An empty optional never equals a string, so this line demands that a mount point is there,
    // whichever it is.
    EXPECT_EQ(sample->mountPoint, sample->mountPoint ? *sample->mountPoint : std::string("/Volumes/") + sample->name);
    // With no USB drive read and no samples to fall back on, the answer is empty, and callers must
    // be ready for that.
    EXPECT_FALSE(UISnapshots::handOverDrive({drive("internal", Kind::internalSSD)}, {}));

    // A USB drive whose health is read without a hand-over offers no check:
    // the pictures named after the check's states take the next drive that
    // offers one, else the sample's.
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*make)(DriveSummary&);
    };
    const Case readWithoutHandOver[] = {
        {"read live through the system's driver", [](DriveSummary& d) { d.liveUSBHealth = true; }},
        {"behind an NVMe bridge", [](DriveSummary& d) { d.usbNVMeBridge = true; }},
        {"a RAID member", [](DriveSummary& d) { d.isRAIDMember = true; }},
    };
    for (const auto& each : readWithoutHandOver) {
        auto first = drive("usbLive", Kind::usb);
        each.make(first);
        // The unsuitable drive stands first on purpose: taking the first USB drive would give
        // usbLive, so usb1 proves it was passed over.
        const auto next = UISnapshots::handOverDrive({first, own}, samples);
        ASSERT_TRUE(next) << each.name;
        EXPECT_EQ(next->id, "usb1") << each.name;
        // With the unsuitable drive alone, the choice falls through to the sample drive, just as
        // it does when no USB drive was read.
        const auto fallback = UISnapshots::handOverDrive({first}, samples);
        ASSERT_TRUE(fallback) << each.name;
        EXPECT_EQ(fallback->id, "qvo") << each.name;
    }
}

// The pictures of one run show one home: the Settings → Data picture counts
// the readings the History picture draws, and so does every other picture.
TEST(UISnapshots, EveryPictureOfASampleRunShowsOneHome)
{
    SampleRun sample;
    ASSERT_TRUE(sample.folder.create());
    std::map<std::string, std::size_t> readingsShown;
    // The watcher is told each picture's name during the run and counts what the store holds at
    // that moment. It must be set before run(), or the map stays empty. A count taken after the
    // run would miss a store that changed between two pictures.
    sample.folder.setWatcher(
        [&](const std::string& picture) { readingsShown[picture] = sample.stage.store().readings().size(); });
    sample.run();

    const auto history = readingsShown.find("window-dark-internalSSD-history");
    ASSERT_NE(history, readingsShown.end());
    // Without this check a run with no readings at all would pass, since zero equals zero in the
    // last loop.
    EXPECT_GT(history->second, 0u) << "the History page draws the sample history";
    // The last loop can only compare pictures that were made, so a few names from different parts
    // of the run are required to be there first.
    for (const auto& picture : {"settings-data-dark", "settings-data-light", "window-dark-internalSSD", "menu-light",
                                "actions-stopped-dark", "actions-ejected-light"}) {
        ASSERT_EQ(readingsShown.count(picture), 1u) << picture;
    }
    for (const auto& [picture, count] : readingsShown) EXPECT_EQ(count, history->second) << picture;
}

// Every picture of a sample run shows what it is named after: each window
// picture its page's head in the page area, never the sky alone; every
// picture words, drawn over more than the window's colour (the drive-actions
// pictures find their drive by its row).
TEST(UISnapshots, EveryPictureShowsWhatItIsNamedAfter)
{
    SampleRun sample;
    ASSERT_TRUE(sample.folder.create());
    // Held, like the collector after it, from before the run until the end of the test, so that
    // the whole drawing happens under both.
    const RenderRun::Scoped renderRun(true);
    TextFitAudit::Collector collector;
    sample.run();
    const auto& written = sample.folder.written();
    // Shows that the run got as far as a page deep in one drive's section; a run that ended early
    // would otherwise pass the loops below with fewer pictures.
    ASSERT_TRUE(std::count(written.begin(), written.end(), "window-dark-internalSSD-writes-by-app"));
    for (const char* name : {"actions-dark", "actions-light", "actions-stopped-dark", "actions-stopped-light",
                                    "actions-ejected-dark", "actions-ejected-light"}) {
        EXPECT_TRUE(std::count(written.begin(), written.end(), name)) << name;
    }
    // Only two sorts of fault fail this test: a picture without its subject and a picture without
    // words. Other text faults, such as a label that does not fit, may be in the list and are let
    // through here. The search starts at the colon because a fault opens with its picture's name.
    for (const std::string& fault : collector.faults()) {
        EXPECT_EQ(fault.find(": shows no "), std::string::npos) << fault;
        EXPECT_EQ(fault.find(": draws no words"), std::string::npos) << fault;
    }
    for (const std::string& name : written) {
        // The names in written() carry no extension, so it is added to find the file. Reading it
        // back checks what is on disk rather than the image in memory.
        const QImage picture(QString::fromStdString((sample.folder.path() / (name + ".png")).string()));
        ASSERT_FALSE(picture.isNull()) << name;
        // In this format a pixel is one 32-bit QRgb, which is what allows the scan lines below to
        // be read as arrays of QRgb.
        const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
        const QRgb first = pixels.pixel(0, 0);
        bool drawn = false;
        // One pixel that differs from the top left corner is enough, and both loops stop at it.
        // Only a picture of a single colour is read to the end.
        for (int y = 0; y < pixels.height() && !drawn; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            drawn = std::any_of(line, line + pixels.width(), [first](QRgb pixel) { return pixel != first; });
        }
        EXPECT_TRUE(drawn) << name << " is one colour alone";
    }
}

// Each drive of a run has its own pictures: a drive of a kind already named
// takes its number among the drives of that kind.
TEST(UISnapshots, EachDriveItsOwnName)
{
    struct Case {
        const char* what;
        std::vector<DriveSummary> drives;
        std::vector<std::string> names;
    };
    // The first drive of a kind has the bare name and later ones count from 2. In the mixed list
    // a, c and e become usb, usb-2 and usb-3; the drives between them do not move that count on.
    const std::vector<Case> cases{
        {"the sample drives", DriveSummary::samples(), {"internalSSD", "thunderbolt", "usb"}},
        {"three USB drives between others",
         {drive("a", Kind::usb), drive("b", Kind::internalSSD), drive("c", Kind::usb), drive("d", Kind::sdCard),
          drive("e", Kind::usb)},
         {"usb", "internalSSD", "usb-2", "sdCard", "usb-3"}},
        {"two disks of this computer", {drive("sda", Kind::other, false, true), drive("sdb", Kind::other)}, {"other", "other-2"}},
        {"none", {}, {}},
    };
    // The whole lists are compared, so the names must also stand in the order of the drives.
    for (const Case& c : cases) EXPECT_EQ(UISnapshots::driveNames(c.drives), c.names) << c.what;
}

TEST(SnapshotFolder, WritesEachPictureAtTwiceItsPointSize)
{
    TestSupport::TemporaryFolder home;
    // Neither of the two levels exists yet, so create() has to make both.
    SnapshotFolder folder(home / "new" / "pictures");
    ASSERT_TRUE(folder.create()) << "made with its parents";
    ASSERT_TRUE(folder.create()) << "an existing folder is no error";

    const QImage canvas = StoreShot::render("Headline", "Sub-line", ColorScheme::dark, {});
    EXPECT_EQ(canvas.size(), QSize(2880, 1800));
    ASSERT_TRUE(folder.write(canvas, "store-x"));
    // Read from the path spelled out in full, which ties the name given to write() to the file it
    // makes, with .png added.
    QImage read(QString::fromStdString((home / "new" / "pictures" / "store-x.png").string()));
    EXPECT_EQ(read.size(), QSize(2880, 1800));

    // The same name again: the second picture replaces the first.
    QLabel label("Pelloran");
    label.setFixedSize(120, 30);
    // Pictures hold two pixels per point in each direction: 120 by 30 points become 240 by 60
    // pixels.
    const QImage small = SnapshotFolder::render(label);
    EXPECT_EQ(small.size(), QSize(240, 60));
    ASSERT_TRUE(folder.write(small, "store-x"));
    EXPECT_EQ(QImage(QString::fromStdString((home / "new" / "pictures" / "store-x.png").string())).size(), QSize(240, 60));
    // Writing under a name already used leaves a single entry, so the list matches the files and
    // not the number of writes.
    EXPECT_EQ(folder.written(), std::vector<std::string>{"store-x"}) << "one file";

    // An empty picture or a folder that is not there: nothing is written, and the run can tell.
    EXPECT_FALSE(folder.write(QImage(), "empty"));
    // create() is left out here. write() does not make the folder itself: it returns false, and
    // the name stays out of written().
    SnapshotFolder gone(home / "missing");
    EXPECT_FALSE(gone.write(small, "picture"));
    EXPECT_TRUE(gone.written().empty());
    EXPECT_FALSE(std::filesystem::exists(home / "missing"));
    {
        // An ordinary file now stands where a parent folder would be needed, so create() has to
        // report failure.
        std::ofstream(home / "file") << "in the way";
    }
    EXPECT_FALSE(SnapshotFolder(home / "file" / "below").create());
}

TEST(SnapshotFolder, KeepingFaultsOnlyWritesThePicturesThatHoldOne)
{
    TestSupport::TemporaryFolder home;
    SnapshotFolder folder(home / "shots");
    ASSERT_TRUE(folder.create());
    // Set before the first picture, since write() decides at each call whether the file is kept.
    folder.keepFaultsOnly();
    // Must exist before the labels are drawn, because their texts are checked during drawing; the
    // finished image holds only pixels.
    TextFitAudit::Collector check;
    QLabel fits("Pelloran");
    fits.setFixedSize(200, 30);
    QLabel cut("A sentence far too long for its little box");
    cut.setFixedSize(40, 30);
    // The result is true although no file is made for this label. In this mode true means that the
    // picture was dealt with, not that it is on disk.
    ASSERT_TRUE(folder.write(SnapshotFolder::render(fits), "fits"));
    ASSERT_TRUE(folder.write(SnapshotFolder::render(cut), "cut"));

    EXPECT_FALSE(std::filesystem::exists(home / "shots" / "fits.png")) << "a picture whose texts fit is not written";
    // The label of 40 by 30 points at two pixels per point.
    EXPECT_EQ(QImage(QString::fromStdString((home / "shots" / "cut.png").string())).size(), QSize(80, 60))
        << "the picture that shows the fault is";
    EXPECT_EQ(folder.written(), (std::vector<std::string>{"fits", "cut"})) << "both were made and checked";
    EXPECT_EQ(check.pictures(), 2);
    ASSERT_EQ(check.faults().size(), 1U);
    // rfind with position 0 tests only the start of the string. render() is given no name, so the
    // "cut: " in front can come only from the write() that follows it; each picture has to be
    // written before the next is rendered.
    EXPECT_EQ(check.faults().front().rfind("cut: ", 0), 0U) << check.faults().front();
}

TEST(PictureEffects, FramesAndShadowsKeepTheirSizesAndAreRepeatable)
{
    // 200 by 100 pixels at a ratio of 2 are 100 by 50 points. The effects take their measures in
    // points, while the checks below count pixels.
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::white);
    // A margin of 24 points is 48 pixels on each side, so 200 + 96 gives 296 and 100 + 96 gives
    // 196. Pixel (4, 4) lies in the margin and (148, 98) is the middle of the picture.
    const QImage padded = PictureEffects::padded(picture, QMarginsF(24, 24, 24, 24), QColor(Qt::black));
    EXPECT_EQ(padded.size(), QSize(296, 196));
    EXPECT_EQ(padded.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(padded.pixelColor(148, 98), QColor(Qt::white));

    // Rounding cuts within the picture and does not enlarge it: the corner pixel becomes fully
    // clear while the middle stays opaque.
    const QImage rounded = PictureEffects::rounded(picture, 18, QColor::fromRgbF(1, 1, 1, 0.1f));
    EXPECT_EQ(rounded.size(), picture.size());
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0) << "clear outside the corners";
    EXPECT_EQ(qAlpha(rounded.pixel(100, 50)), 255);

    // Starts from a fresh white canvas at each call, so two results can be equal only if the
    // drawing itself repeats exactly.
    const auto shadowed = [&] {
        QImage canvas(600, 400, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        // The target is in points, so on the canvas the picture covers pixels 100 to 300 across
        // and 100 to 200 down. The sample at (200, 212) is therefore 12 pixels below its lower
        // edge, and the one at (200, 390) is 190 below.
        PictureEffects::drawShadowed(painter, picture, QRectF(50, 50, 100, 50), {0.45, 22, QPointF(0, 12)});
        return canvas;
    };
    const QImage first = shadowed();
    EXPECT_EQ(first, shadowed()) << "the same pixels every time";
    // Darker under the picture's lower edge than far from it.
    EXPECT_LT(first.pixelColor(200, 212).lightness(), first.pixelColor(200, 390).lightness());
    // The shadow has to fade out before the canvas corner and must not tint the whole background.
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::white));
}

TEST(WidgetShot, FourEntriesOfTheSampleDrivesAtOneMoment)
{
    const auto date = WidgetShot::date(Support::Date{});
    const auto entries = WidgetShot::entries(date);
    ASSERT_EQ(entries.size(), 4u);
    // The expected drive of each entry, by position. The first two show the same drive and differ
    // in what they tell about it, which is why the second one's statistic is checked below.
    const std::vector<std::string> shown{"internal", "internal", "qvo", "wd"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].date, date);
        // An entry carries all three sample drives even though it shows one of them.
        EXPECT_EQ(entries[i].drives.size(), 3u);
        EXPECT_TRUE(entries[i].choice.fullColor);
        // Stops the test before the drive is dereferenced, if the entry's choice matches none.
        ASSERT_TRUE(entries[i].shownDrive()) << i;
        EXPECT_EQ(entries[i].shownDrive()->id, shown[i]) << i;
    }
    EXPECT_EQ(entries[1].choice.stat, WidgetStat::forecast);
    EXPECT_EQ(entries[3].choice.stats,
              (std::vector<WidgetStat>{WidgetStat::speedCeiling, WidgetStat::freeSpace, WidgetStat::temperature}));
}

// A picture drawn twice gives the same bytes, whatever was drawn before it:
// each benchmark state's Activity card in Arabic, whose large figures in the
// language's digits come from a face of their own, drawn again at once.
TEST(StillRuns, APictureDrawnAgainGivesTheSameBytes)
{
    // Comes before the sample run so that the stage is already built in Arabic.
    TestSupport::ScopedLocale arabic("ar_EG");
    SampleRun sample;
    RenderRun::Scoped renderRun(true);
    const auto samples = DriveSummary::samples();
    for (const auto benchSample : BenchmarkModel::allSamples) {
        BenchmarkModel::Services services;
        // The stage's own clock, so the model and the page around it agree on the time in both
        // drawings.
        services.clock = sample.stage.sharedClock();
        // Posted work runs at once in the caller, so nothing is left waiting that could change the
        // card between the two drawings. Launched work is dropped, so no benchmark starts and the
        // model stays in its sample state.
        services.post = [](BenchmarkModel::Task task) { task(); };
        services.launch = [](BenchmarkModel::Task) {};
        const auto model = BenchmarkModel::sample(benchSample, services);
        const DriveSummary drive = BenchmarkModel::sampleDrive(benchSample, samples);
        // Builds and draws the page anew at each call, from the same model and drive, so a
        // difference can only come from the drawing.
        const auto card = [&] {
            return sample.stage.view(
                ColorScheme::dark, [&](const AppPageServices& pageServices) { return appActivityCard(pageServices, drive, model); },
                808);
        };
        const QImage first = card();
        const QImage again = card();
        // Two empty images would count as equal, so the first must hold something before the
        // comparison means anything.
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first, again) << "benchmark state " << static_cast<int>(benchSample);
    }
}

// A live render run shows the drives as the running application shows them
// after a refresh over the same home: with 400 days of stored readings, each
// drive's forecast and findings come from its history, in every picture of
// the snapshot run and of the store screenshots alike.
TEST(StillRuns, ALiveRunShowsTheDrivesAsTheAppsRefreshDoes)
{
    const Support::Date now = *Support::parseIsoDate("2026-12-13T10:00:00Z");
    auto loaded = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/macbook-external.json"));
    ASSERT_TRUE(loaded.ok());
    const Platform::Machine machine = Platform::Machine::simulated(loaded.value());

    // The application: a store that reads the machine, over a home holding
    // 400 days of hourly readings of each drive, after its refresh.
    StoreWorld::World app;
    // Set before the machine is read, so the readings made below end at the same moment the store
    // works with.
    app.clock.setNow(now);
    auto env = app.environment();
    ASSERT_TRUE(readMachine(env, machine, app.clock).ok());
    // The drives as read from the machine alone, before a history exists. They are the pattern for
    // the made-up readings and, further down, the forecasts to compare against.
    const auto read = env.readDrives({}, true, {}).summaries;
    std::vector<Reading> readings;
    for (const auto& drive : read) {
        // A drive known only by its BSD name gets no history.
        if (drive.id == drive.bsdName) continue;
        const auto history = SampleHistory::readings(drive, 400, now, DriveKit::ZonedCalendar::current());
        readings.insert(readings.end(), history.begin(), history.end());
    }
    // The readings were gathered drive by drive, so they are put in order of time across the
    // drives. The stable sort keeps the drives in their order where two readings share a moment.
    std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.date < b.date; });
    const auto readingsFile = app.home / "data" / "readings.json";
    std::filesystem::create_directories(readingsFile.parent_path());
    // Saved before the store is built and refreshed, so that the refresh finds the history.
    ASSERT_TRUE(ReadingsFile::save(readingsFile, readings).ok());
    const auto store = std::make_unique<DriveStore>(env, false);
    app.refresh(*store);
    std::map<std::string, DriveSummary> shown;
    bool learned = false;
    for (const auto& drive : store->allDrives()) {
        shown.emplace(drive.id, drive);
        const auto first = std::find_if(read.begin(), read.end(), [&](const DriveSummary& d) { return d.id == drive.id; });
        // Asks for at least one drive whose forecast changed from the one its counters gave and is
        // more than low in confidence. If the history had no effect, the runs and the application
        // could agree below without either having used it.
        learned = learned || (drive.forecast && first != read.end() && first->forecast != drive.forecast &&
                              drive.forecast->confidence != DriveKit::LifeForecast::Confidence::low);
    }
    ASSERT_TRUE(learned) << "the history sharpens a forecast the drive's own counters give";

    // The same home drawn by the live runs: every picture shows each drive
    // with the forecast, findings and line the application shows.
    const auto runOf = [&](const char* what, const std::function<void(SnapshotStage&, SnapshotFolder&)>& run) {
        SnapshotStage::Setup setup;
        setup.now = now;
        setup.sampleDrives = DriveSummary::samples();
        // Connects the stage to the same simulated machine. It is held by reference, which is
        // sound because the machine outlives both runs.
        setup.wireMachine = [&machine](DriveStore::Environment& environment) {
            EXPECT_TRUE(readMachine(environment, machine, *environment.clock).ok());
        };
        SnapshotStage stage(setup);
        SnapshotFolder folder(app.home / what);
        ASSERT_TRUE(folder.create());
        // Counts the drives actually compared. Drives the application does not show are skipped,
        // so without this count a run that matched none would pass.
        std::size_t compared = 0;
        folder.setWatcher([&](const std::string& picture) {
            for (const auto& drive : stage.store().allDrives()) {
                const auto inApp = shown.find(drive.id);
                if (inApp == shown.end()) continue;
                ++compared;
                EXPECT_EQ(drive.forecast, inApp->second.forecast) << what << ", " << picture << ": " << drive.name;
                EXPECT_EQ(drive.findings, inApp->second.findings) << what << ", " << picture << ": " << drive.name;
                EXPECT_EQ(drive.tier, inApp->second.tier) << what << ", " << picture << ": " << drive.name;
            }
        });
        run(stage, folder);
        EXPECT_GT(compared, 0u) << what;
    };
    // Both runs get the readings file saved above, the one in the application's home; the true
    // asks for the live form of the snapshot run.
    runOf("snapshots", [&](SnapshotStage& stage, SnapshotFolder& folder) { UISnapshots::run(stage, folder, true, readingsFile); });
    runOf("store-shots", [&](SnapshotStage& stage, SnapshotFolder& folder) { StoreShots::run(stage, folder, readingsFile); });
}
