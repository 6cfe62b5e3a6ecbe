/*
 * Checks how a widget's HealthEntry is put together from four JSON files in a shared container
 * and, when the published state is too old, from the widget's own reading of the drives. The
 * fixture points PELLORAN_HOME at a temporary folder, the tests write the files there, and
 * appGroup() joins them with a reader callback and a manual clock for entry(). The later tests
 * need no files: they call widgetDrive() and widgetDrives() directly, which merge a reading with
 * what is remembered. Ages are counted back from noon(), where the clock stands still, so limits
 * can be tested to the second.
 */
#include "Pelloran/state/widgetmodel/WidgetTimeline.h"

#include "Pelloran/rules/model/DriveLine.h"
#include "Pelloran/rules/model/HiddenDrives.h"
#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDrives.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string_view>

using namespace Pelloran;
using namespace WidgetDrives;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The files a widget reads, written as the application writes them, into
// the group container of a home of the test's own.
class SharedFilesOfTheApp : public ::testing::Test {
protected:
    // Has to stay the first member: moved and container are initialised from it, and members are
    // built in the order of their declaration.
    TestSupport::TemporaryFolder home;
    TestSupport::ScopedEnvironment moved{"PELLORAN_HOME", home.path().string()};
    fs::path container = home / "data" / "group";
    Support::ManualClock clock{noon()};

    void SetUp() override { fs::create_directories(container); }
    void write(const char* name, const std::string& text) const { TestSupport::writeFile(container / name, text); }
};

// Keeps the order of the drives, so a comparison with the result also checks the order in which
// the widget lists them.
std::vector<std::string> timelineIds(const std::vector<DriveSummary>& drives)
{
    std::vector<std::string> out;
    for (const auto& each : drives) out.push_back(each.id);
    return out;
}

} // namespace

// The widget's entry from the application's files: its published state while
// fresh, else its own reading, with what is remembered and hidden.
TEST_F(SharedFilesOfTheApp, TheEntryIsBuiltFromTheSharedFiles)
{
    const DriveSummary own = internalSSD();
    const DriveSummary travel = drive("Travel", Kind::usb, Tier::healthy, 80);
    DriveSummary seenLimited = travel; // the widget reads it only from the outside
    seenLimited.tier = Tier::limited;
    seenLimited.score.reset();
    seenLimited.lifeLeft.reset();
    // Set by hand so that the end of the loop can tell that the free space came from this reading
    // while tier and life came from the record.
    seenLimited.space = FreeSpace{3, 10};
    const DriveSummary archive = drive("Archive");

    struct Case {
        const char* name;
        // Counted back from noon: 10 dates the state ten seconds before it, and a negative age
        // dates it after it.
        std::optional<double> stateAgeSeconds; // none: no shared state at all
        std::vector<DriveSummary> published;
        std::vector<DriveSummary> read;         // the widget's own reading
        std::vector<std::string> hidden;
        std::optional<std::string> chosen;
        HealthEntry::Source source;
        std::vector<std::string> drives;
        bool remembered;                        // the chosen drive is shown from what was remembered
        // The date expected in the entry's asOf for Travel, set only where its remembered reading
        // stands in for a limited one; none means that asOf has no item for it.
        std::optional<Support::Date> travelAsOf;
    };
    // The first four cases pin both ends of the range in which the published state counts as
    // fresh. It may be up to 60 s ahead of the clock, that value included, and must be younger
    // than 4200 s: 4199.9 is still taken from the application, while 4200 and -61 make the widget
    // read for itself. In the future-dated case that reading holds only the internal drive, so
    // Travel drops out although the state lists it.
    const std::vector<Case> cases{
        {"fresh", 4199.9, {own, travel}, {own}, {}, std::nullopt, HealthEntry::Source::app, {"internal", "Travel"}, false,
         std::nullopt},
        {"stale", 4200, {own, travel}, {own, seenLimited}, {}, std::nullopt, HealthEntry::Source::widget,
         {"internal", "Travel"}, false, noon() - 2h},
        {"dated a minute ahead", -60, {own, travel}, {own}, {}, std::nullopt, HealthEntry::Source::app,
         {"internal", "Travel"}, false, std::nullopt},
        {"future-dated", -61, {own, travel}, {own}, {}, std::nullopt, HealthEntry::Source::widget, {"internal"}, false,
         std::nullopt},
        {"missing", std::nullopt, {}, {own, seenLimited, archive}, {}, std::nullopt, HealthEntry::Source::widget,
         {"internal", "Travel", "Archive"}, false, noon() - 2h},
        {"fresh, chosen drive away", 10, {own}, {}, {}, "Travel", HealthEntry::Source::app, {"internal"}, true,
         std::nullopt},
        {"stale, chosen drive hidden", 5000, {}, {own, seenLimited}, {"Travel"}, "Travel", HealthEntry::Source::widget,
         {"internal"}, true, std::nullopt},
        {"fresh, chosen drive hidden", 10, {own}, {own, seenLimited}, {"Travel"}, "Travel", HealthEntry::Source::app,
         {"internal"}, true, std::nullopt},
        {"chosen and never seen", 10, {own}, {}, {}, "Elsewhere", HealthEntry::Source::app, {"internal"}, false,
         std::nullopt},
    };
    // The same two records serve all cases, both last seen two hours before noon. Elsewhere has
    // none, which is why that choice ends as not connected instead of last seen.
    KnownDrives known;
    known.entries[travel.knownKey()] = KnownDrives::Entry{travel, noon() - 2h};
    known.entries[own.knownKey()] = KnownDrives::Entry{own, noon() - 2h};

    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Emptied before each case, or the case without a shared state would find the file that
        // the case before it wrote.
        fs::remove_all(container);
        fs::create_directories(container);
        if (each.stateAgeSeconds) {
            const auto date = noon() - std::chrono::duration_cast<Support::Duration>(
                                           std::chrono::duration<double>(*each.stateAgeSeconds));
            // Written with its sub-second part, as a reader may meet it.
            nlohmann::json state = SharedState{date, each.published}.toJson();
            // The date is written in two parts. For an age of 4199.9 s the floor gives the second
            // 4200 s before noon and leaves 0.1 s, which is put back as ".1" before the last
            // character of the text. Without it the state would be 4200 s old and count as stale.
            // The digit is fixed, so a case with a fractional age has to end in .9.
            state["date"] = Support::formatIsoDate(std::chrono::floor<std::chrono::seconds>(date));
            if (const auto fraction = date - std::chrono::floor<std::chrono::seconds>(date); fraction.count() != 0) {
                auto text = state["date"].get<std::string>();
                text.insert(text.size() - 1, ".1");
                state["date"] = text;
            }
            write("shared-state.json", state.dump());
        }
        write("known-drives.json", known.toJson().dump());
        write("hidden-drives.json", HiddenDrives{each.hidden}.toJson().dump());
        // Differs from the 10 that the entry falls back to when the settings can't be read, so the
        // check at the end of the loop proves that this file was used.
        write("widget-settings.json", R"({"lowSpacePercent":25})");

        // Counts the calls of the reader. The callback holds this counter and the case by
        // reference, so both have to live as long as the sources.
        int reads = 0;
        const auto sources = WidgetTimeline::Sources::appGroup(
            [&] {
                ++reads;
                return each.read;
            },
            clock);
        WidgetChoice choice;
        choice.driveKey = each.chosen;
        const HealthEntry entry = WidgetTimeline::entry(choice, sources);
        EXPECT_EQ(entry.date, noon());
        EXPECT_EQ(entry.source, each.source);
        EXPECT_EQ(reads, each.source == HealthEntry::Source::widget ? 1 : 0) << "the drives are read only when stale";
        EXPECT_EQ(timelineIds(entry.drives), each.drives);
        EXPECT_EQ(entry.lastSeen.has_value(), each.remembered);
        // A chosen drive the person hid is said to be hidden, not unplugged.
        const bool hiddenCase = std::string_view(each.name).find("hidden") != std::string_view::npos;
        // The expectation is taken from the name of the case: one with "hidden" in its name must
        // be one whose chosen drive is in the hidden list, so renaming a case can change what is
        // checked.
        EXPECT_EQ(entry.chosenDriveHidden, hiddenCase);
        if (entry.chosenDriveMissing()) {
            // Hidden comes before remembered. In the two hidden cases the drive has a record two
            // hours old as well, yet the line must not say when it was last seen.
            EXPECT_EQ(entry.awayLine(), hiddenCase ? "Hidden in Pelloran" : each.remembered ? "Last seen 2 hours ago" : "Not connected");
        }
        // A remembered drive is shown although it is missing from the entry's drives: shownDrive()
        // gives the record's drive, and lastSeen its date.
        if (each.remembered) {
            EXPECT_TRUE(entry.chosenDriveMissing());
            EXPECT_EQ(entry.shownDrive()->id, "Travel");
            EXPECT_EQ(entry.lastSeen->lastSeen, noon() - 2h);
        }
        const auto asOf = entry.asOf.find(ListKey("Travel"));
        EXPECT_EQ(asOf == entry.asOf.end() ? std::nullopt : std::optional(asOf->second), each.travelAsOf);
        if (each.travelAsOf) {
            // Shown with the application's full reading and the free space read now.
            const auto shown = std::find_if(entry.drives.begin(), entry.drives.end(),
                                            [](const DriveSummary& d) { return d.id == "Travel"; });
            EXPECT_EQ(shown->tier, Tier::healthy);
            EXPECT_EQ(shown->lifeLeft, 80);
            EXPECT_EQ(shown->space, (FreeSpace{3, 10}));
        }
        EXPECT_EQ(entry.lowSpacePercent, 25);
    }
}

// A drive the application lists as away after its hand-over is not attached:
// the widget asks the application's own rule of the state and shows it as
// any drive that is not. The state names it by the serial its check read;
// its record, kept before that check, by its BSD name: it is the state's
// drive, with the verdict of its check, last seen when its record was.
TEST_F(SharedFilesOfTheApp, ADriveTheApplicationListsAsAwayIsNotShownAttached)
{
    const DriveSummary own = internalSSD();
    DriveSummary before = usbDrive("disk11", "152D:0578:1000000000000");
    before.name = "Travel";
    before.usbKey = "336592896-1000000000000";
    DriveSummary checked = before;
    // From here the state's copy and the record differ in id, tier and score. The USB key stays
    // the same in both and is what the away list below names the drive by.
    checked.id = "WD-WCC7K1234567";
    checked.tier = Tier::failing;
    checked.score = 20;
    KnownDrives known;
    // Filed under the key of the drive as it was before the check, which is how an older record
    // would be found on disk.
    known.entries[before.knownKey()] = KnownDrives::Entry{before, noon() - 2h};
    // At ten seconds old the state is fresh, so the empty reading passed below plays no part. The
    // third value lists the drive as away although it is still among the published drives.
    write("shared-state.json", SharedState{noon() - 10s, {own, checked}, {*checked.usbKey}}.toJson().dump());
    write("known-drives.json", known.toJson().dump());
    write("hidden-drives.json", HiddenDrives{}.toJson().dump());

    const auto sources = WidgetTimeline::Sources::appGroup([] { return std::vector<DriveSummary>{}; }, clock);
    // A widget may have stored its choice under the id, the known key or the place key, and all
    // three have to lead to the same drive.
    for (const std::string& key : {checked.id, checked.knownKey(), SameDrive::placeKey(checked)}) {
        SCOPED_TRACE(key);
        WidgetChoice choice;
        choice.driveKey = key;
        const HealthEntry entry = WidgetTimeline::entry(choice, sources);
        EXPECT_EQ(entry.source, HealthEntry::Source::app);
        EXPECT_EQ(timelineIds(entry.drives), std::vector<std::string>{"internal"});
        EXPECT_TRUE(entry.chosenDriveMissing());
        // The two sources are joined here: the time comes from the record, two hours back and not
        // the ten seconds of the state, while the failing tier below comes from the state.
        EXPECT_EQ(entry.awayLine(), "Last seen 2 hours ago");
        ASSERT_TRUE(entry.shownDrive());
        EXPECT_EQ(entry.shownDrive()->tier, Tier::failing);
    }
}

TEST_F(SharedFilesOfTheApp, FilesThatCannotBeReadCountAsAbsentAndAreLeftAlone)
{
    const std::string damaged = "{not json";
    // All four files are damaged at once, so the entry can rest only on the widget's own reading
    // and on defaults.
    for (const char* name : {"shared-state.json", "known-drives.json", "hidden-drives.json", "widget-settings.json"}) {
        write(name, damaged);
    }
    const auto sources = WidgetTimeline::Sources::appGroup([] { return std::vector<DriveSummary>{internalSSD()}; }, clock);
    WidgetChoice choice;
    choice.driveKey = "Travel";
    const HealthEntry entry = WidgetTimeline::entry(choice, sources);
    EXPECT_EQ(entry.source, HealthEntry::Source::widget);
    EXPECT_EQ(timelineIds(entry.drives), std::vector<std::string>{"internal"});
    // Travel is chosen, but with no readable record there is nothing to say when it was last seen.
    EXPECT_FALSE(entry.lastSeen);
    EXPECT_EQ(entry.lowSpacePercent, 10);
    // The widget never moves or rewrites the application's files.
    for (const char* name : {"shared-state.json", "known-drives.json", "hidden-drives.json", "widget-settings.json"}) {
        EXPECT_EQ(TestSupport::readFile(container / name), damaged) << name;
    }
    // Still exactly the four files written above, so no backup or replacement was put beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(container), fs::directory_iterator()), 4);
}

// widgetDrive() returns the drive to show and a date. The date is set only when the remembered
// reading takes the place of the one just read, so an empty date means that the drive's own
// reading is shown.
TEST(WidgetTimeline, ARememberedReadingStandsInForALimitedOneOfTheSameDrive)
{
    DriveSummary remembered = drive("Stick", Kind::usb, Tier::healthy, 77);
    remembered.space = FreeSpace{1, 10};
    DriveSummary read = remembered;
    read.tier = Tier::limited;
    read.lifeLeft.reset();
    read.space.reset();
    const KnownDrives::Entry entry{remembered, noon() - 5h};

    auto [shown, date] = WidgetTimeline::widgetDrive(read, entry);
    EXPECT_EQ(shown, remembered) << "without a space of its own the remembered one stays";
    EXPECT_EQ(date, noon() - 5h);

    DriveSummary other = read;
    // One byte is enough: the capacity has to match exactly before a record is used for a limited
    // reading.
    other.capacityBytes += 1;
    std::tie(shown, date) = WidgetTimeline::widgetDrive(other, entry);
    EXPECT_EQ(shown, other) << "another capacity is another drive";
    EXPECT_FALSE(date);

    std::tie(shown, date) = WidgetTimeline::widgetDrive(read, std::nullopt);
    EXPECT_EQ(shown, read);
    EXPECT_FALSE(date);
}

// Identical drives in identical enclosures share their known key, and read
// only from the outside they report no serial: each shows the remembered
// reading of its own (the one seen in its place), never another's.
TEST(WidgetTimeline, ADriveReadLimitedShowsItsOwnRememberedReadingAlone)
{
    // Builds one of two look-alikes. The signature, name and model are the same for both, so only
    // the disk name and the port at the start of the USB key tell them apart.
    const auto enclosed = [](const std::string& disk, const std::string& port) {
        DriveSummary made = usbDrive(disk, "152D:0578:4000787030016");
        made.name = "Untitled";
        made.model = "WDC WD40EFRX-68N32N0";
        made.usbKey = port + "-" + std::to_string(made.capacityBytes);
        return made;
    };
    const DriveSummary offsite = enclosed("disk10", "0x1400000");
    const DriveSummary vault = enclosed("disk11", "0x1500000");
    DriveSummary checked = offsite;
    checked.tier = Tier::failing;
    checked.score = 20;
    KnownDrives known;
    // The record sits under a key that both drives share, but its USB key carries the port of
    // offsite. A lookup by known key alone would show vault as failing too.
    known.entries[checked.knownKey()] = {checked, noon() - 2h};

    struct Case {
        const char* what;
        std::vector<DriveSummary> read;
        std::vector<Tier> tiers;
    };
    // Vault stays limited even when it is the only one of the two plugged in, so a single
    // candidate is no reason to accept the record.
    const Case cases[] = {
        {"both plugged in", {internalSSD(), offsite, vault}, {Tier::healthy, Tier::failing, Tier::limited}},
        {"the other alone", {internalSSD(), vault}, {Tier::healthy, Tier::limited}},
        {"the drive alone", {internalSSD(), offsite}, {Tier::healthy, Tier::failing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [drives, asOf] = WidgetTimeline::widgetDrives(c.read, known.entries, {});
        std::vector<Tier> tiers;
        for (const auto& shown : drives) tiers.push_back(shown.tier);
        EXPECT_EQ(tiers, c.tiers);
        EXPECT_EQ(asOf.count(vault.listKey()), 0u);
    }
}

TEST(WidgetTimeline, ALowConfidenceForecastBorrowsTheRememberedOne)
{
    using Confidence = DriveKit::LifeForecast::Confidence;
    DriveSummary read = drive("Nvme", Kind::thunderbolt, Tier::healthy, 90);
    read.forecast = DriveKit::LifeForecast{2, 9, Confidence::low, true};
    // The sentence of the forecast is part of the line, so borrowing a forecast also has to
    // replace that sentence and keep the "Healthy. " before it.
    read.line = "Healthy. " + forecastSentence(*read.forecast);
    DriveSummary remembered = read;
    remembered.forecast = DriveKit::LifeForecast{4, 5, Confidence::high, false};
    const KnownDrives::Entry known{remembered, noon() - 1h};

    auto [shown, date] = WidgetTimeline::widgetDrive(read, known);
    EXPECT_EQ(shown.forecast, remembered.forecast);
    EXPECT_EQ(shown.line, "Healthy. " + forecastSentence(*remembered.forecast));
    EXPECT_FALSE(date) << "the drive's own reading is still shown";

    // With 100 percent used, the low confidence no longer matters: neither the forecast nor the
    // line is borrowed.
    read.lifeUsed = 100;
    std::tie(shown, date) = WidgetTimeline::widgetDrive(read, known);
    EXPECT_EQ(shown, read) << "a worn-out drive keeps its own forecast";
}

TEST(WidgetTimeline, HiddenDrivesAreLeftOutByKnownKeyOrID)
{
    const DriveSummary stick = usbDrive("disk6", "174C:55AA:1000000000000");
    // The first key is the known key, built from the USB signature, the second the plain id.
    // Either alone has to hide the drive.
    for (const std::string key : {"usb:174C:55AA:1000000000000", "disk6"}) {
        const auto [drives, asOf] = WidgetTimeline::widgetDrives({internalSSD(), stick}, {}, {key});
        EXPECT_EQ(timelineIds(drives), std::vector<std::string>{"internal"}) << key;
        EXPECT_TRUE(asOf.empty());
    }
}
