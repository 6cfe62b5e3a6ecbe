/*
 * Checks how drive summaries become the menu bar panel's content. PanelSections splits a drive
 * list into the computer's own disk, loose drives and RAID sets, and decides whether a set may be
 * ejected. PanelWording turns a summary, a time or a number into the text shown, and decides which
 * rows are dimmed. Both are called as plain functions on made-up drives and a fixed time, so no
 * store or clock is needed.
 */
#include "Pelloran/state/menubarmodel/PanelSections.h"
#include "Pelloran/state/menubarmodel/PanelWording.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/state/store/StoreWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace Pelloran;
using StoreWorld::Kind;

namespace {

// The set name is what groups members, so two drives given the same one land in one set. A count
// of 0 stands for a set that reports no member count.
DriveSummary raidMember(std::string id, std::string set, std::int64_t count)
{
    auto drive = StoreWorld::drive(std::move(id), Kind::usb);
    drive.isRAIDMember = true;
    drive.raid = DriveKit::RAIDInfo{std::move(set), "Mirror", "Online", "Online", count, std::nullopt};
    return drive;
}

std::vector<std::string> idsOf(const std::vector<DriveSummary>& drives) { return StoreWorld::ids(drives); }

} // namespace

TEST(PanelSections, SplitsTheOwnDiskTheOtherDrivesAndTheSets)
{
    auto second = StoreWorld::drive("ssd2", Kind::internalSSD);
    // Own disks, loose drives and members are interleaved on purpose: the results must keep the
    // order of the list within each group, whatever lies between.
    const std::vector<DriveSummary> drives{StoreWorld::drive("ssd", Kind::internalSSD), StoreWorld::usbDrive("usb", "1-1"),
                                           raidMember("m1", "Mirror", 0),                second,
                                           StoreWorld::drive("tb", Kind::thunderbolt),  raidMember("m2", "Mirror", 0)};
    const auto sections = PanelSections::of(drives);
    ASSERT_TRUE(sections.ownDrive);
    EXPECT_EQ(sections.ownDrive->id, "ssd");
    EXPECT_EQ(idsOf(sections.loose), (std::vector<std::string>{"usb", "tb"})) << "a second own disk is listed nowhere";
    ASSERT_EQ(sections.sets.size(), 1u);
    EXPECT_EQ(idsOf(sections.sets[0].drives), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_TRUE(sections.hasOthers);
    // ssd2 is internal but belongs to no listed block, so it does not turn this false; sdb in the
    // Linux case below is listed, and does.
    EXPECT_TRUE(sections.othersAllExternal);
    EXPECT_EQ(PanelSections::ejectSetCount(sections.sets[0]), 2) << "no member count: the members listed";
    EXPECT_TRUE(PanelSections::setCanEject(sections.sets[0]));

    // The computer's own disk alone: no other block and no set.
    const auto alone = PanelSections::of({StoreWorld::drive("ssd", Kind::internalSSD)});
    EXPECT_FALSE(alone.hasOthers);
    EXPECT_TRUE(alone.loose.empty());
    EXPECT_TRUE(alone.sets.empty());
    EXPECT_FALSE(PanelSections::of({}).ownDrive);

    // A Linux computer: the disk holding the system is its own, a second
    // disk inside it makes the block "Other drives".
    auto root = StoreWorld::drive("sda", Kind::other);
    root.systemDisk = true;
    root.isInternal = true;
    auto data = StoreWorld::drive("sdb", Kind::other);
    data.isInternal = true;
    const auto linux = PanelSections::of({root, data});
    ASSERT_TRUE(linux.ownDrive);
    EXPECT_EQ(linux.ownDrive->id, "sda");
    EXPECT_EQ(idsOf(linux.loose), (std::vector<std::string>{"sdb"}));
    EXPECT_FALSE(linux.othersAllExternal);
}

TEST(PanelSections, TheEjectSetCountAndWhetherASetMayGo)
{
    // Two members are present but the set reports three, so the count is 3; counting the list
    // would give 2.
    RAIDGroup three{"Big", "Stripe", "Online", {raidMember("a", "Big", 3), raidMember("b", "Big", 3)}};
    EXPECT_EQ(PanelSections::ejectSetCount(three), 3) << "the set's own count, members missing or not";
    auto boot = raidMember("c", "Boot", 2);
    boot.hostsBootVolume = true;
    // One member that holds the boot volume blocks the whole set, although the other could go,
    // because a set is ejected as one.
    EXPECT_FALSE(PanelSections::setCanEject(RAIDGroup{"Boot", "Mirror", "Online", {raidMember("d", "Boot", 2), boot}}));
    auto inside = raidMember("e", "Inside", 2);
    inside.isInternal = true;
    EXPECT_FALSE(PanelSections::setCanEject(RAIDGroup{"Inside", "Mirror", "Online", {inside}}));
    // An empty group has no member that forbids ejecting, so a plain "all members may go" test
    // would answer true; the empty case has to be refused by itself.
    EXPECT_FALSE(PanelSections::setCanEject(RAIDGroup{}));
}

TEST(PanelWording, TheCheckedPhrase)
{
    const Support::Date now = *Support::parseIsoDate("2026-12-13T10:00:00Z");
    // A negative argument gives a time after now: ago(-20) is 20 seconds ahead, as after a clock
    // was set back, and must not produce a negative age.
    const auto ago = [now](int seconds) { return std::optional<Support::Date>(now - std::chrono::seconds(seconds)); };
    struct Case {
        const char* name;
        std::optional<Support::Date> last;
        std::string phrase;
    };
    // Whole minutes are counted, so 59 s is still "just now", 60 s takes the singular and 300 / 60
    // gives 5 with the plural.
    const std::vector<Case> cases{
        {"never read", std::nullopt, "just now"},
        {"59 s ago", ago(59), "just now"},
        {"60 s ago", ago(60), "1 minute ago"},
        {"5 min ago", ago(300), "5 minutes ago"},
        {"in the future", ago(-20), "just now"},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelWording::checkedPhrase(c.last, now), c.phrase) << c.name;
}

TEST(PanelWording, TheOwnDiskLineAndTheRowLine)
{
    auto ssd = StoreWorld::drive("ssd", Kind::internalSSD);
    EXPECT_EQ(PanelWording::ownDriveLine(ssd), "") << "neither life left nor a forecast";
    ssd.lifeLeft = 88;
    EXPECT_EQ(PanelWording::ownDriveLine(ssd), "88% life left");
    // The ends 5.2 and 9.1 are shown as whole years, 5 and 9. U+2060 on both sides of the dash is
    // a word joiner, which forbids a line break there.
    ssd.forecast = DriveKit::LifeForecast{5.2, 9.1, DriveKit::LifeForecast::Confidence::high, false};
    const std::string line = PanelWording::ownDriveLine(ssd);
    EXPECT_EQ(line, "88% life left \u00B7 5\u2060\u2013\u20609 years left") << "the span never breaks at its dash";
    // With one part missing the middle dot must go too, or the line would begin with a separator.
    ssd.lifeLeft.reset();
    EXPECT_EQ(PanelWording::ownDriveLine(ssd), "5\u2060\u2013\u20609 years left");

    auto usb = StoreWorld::usbDrive("usb", "1-1");
    usb.lifeLeft = 91;
    EXPECT_EQ(PanelWording::rowLine(usb), "USB \u00B7 91% life left");
    auto watch = StoreWorld::drive("tb", Kind::thunderbolt, Tier::watch);
    EXPECT_EQ(PanelWording::rowLine(watch), "Thunderbolt \u00B7 Watch");
}

TEST(PanelWording, FiguresSpeedsAndEjectTexts)
{
    EXPECT_EQ(PanelWording::factValue(0), "0\u00A0bytes") << "digits, never a word";
    EXPECT_EQ(PanelWording::factValue(412'300'000'000), "412.3\u00A0GB");
    // Converting the largest unsigned value straight to a signed 64-bit count would give -1, so it
    // has to be limited first.
    EXPECT_EQ(PanelWording::factValue(std::numeric_limits<std::uint64_t>::max()),
              PanelWording::factValue(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
        << "held at the largest signed 64-bit count";

    // Bytes per second are shown as whole millions, cut and not rounded: 2,345,678,901 gives 2,345
    // where rounding would give 2,346. NaN, infinity and negative speeds are no measurement and
    // show a dash, which keeps them apart from a true 0.
    const std::vector<std::pair<double, std::string>> speeds{
        {0, "0"}, {999'999, "0"}, {1'500'000, "1"}, {1'000'000'000, "1,000"}, {2'345'678'901, "2,345"},
        {std::nan(""), "\u2014"}, {std::numeric_limits<double>::infinity(), "\u2014"}, {-5, "\u2014"}};
    for (const auto& [speed, shown] : speeds) EXPECT_EQ(PanelWording::speedFigure(speed), shown) << speed;

    auto usb = StoreWorld::usbDrive("Backup", "1-1");
    EXPECT_EQ(PanelWording::ejectHelp(usb), "Eject Backup");
    EXPECT_EQ(PanelWording::ejectLabel(usb), "Eject Backup");
    const auto member = raidMember("m1", "Mirror", 2);
    EXPECT_EQ(PanelWording::ejectHelp(member), "Eject Mirror (both drives)") << "ejecting a member ejects its set";
    EXPECT_EQ(PanelWording::ejectLabel(member), "Eject Mirror");
    EXPECT_EQ(PanelWording::ejectHelp(raidMember("m3", "Big", 3)), "Eject Big (all 3 drives)");
}

TEST(PanelWording, WhichRowsAreDimmed)
{
    auto unmounted = StoreWorld::usbDrive("u", "1-1");
    unmounted.hasVolumes = true;
    // Copied after hasVolumes is set, so the two drives differ in the mount point alone.
    auto mounted = unmounted;
    mounted.mountPoint = "/Volumes/U";
    using K = EjectState::Kind;
    struct Case {
        const char* name;
        // A reference, so the drives must outlive the table; both are locals declared before it.
        const DriveSummary& drive;
        std::optional<EjectState> state;
        bool dimmed;
    };
    // An ejected, mounting or mountFailed state dims the row even while the summary still carries
    // a mount point. Ejecting does not, as the volume is still in use until it goes. In the last
    // row a drive with volumes but none mounted stays dimmed after a refusal.
    const std::vector<Case> cases{
        {"mounted", mounted, std::nullopt, false},
        {"no volume mounted", unmounted, std::nullopt, true},
        {"just ejected", mounted, EjectState{K::ejected}, true},
        {"mounting again", mounted, EjectState{K::mounting}, true},
        {"mount failed", mounted, EjectState{K::mountFailed}, true},
        {"ejecting", mounted, EjectState{K::ejecting}, false},
        {"refused, nothing mounted", unmounted, EjectState{K::refused, "In use"}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelWording::dimmed(c.drive, c.state), c.dimmed) << c.name;
}
