/*
 * Checks what a DriveStore answers about a given list of drives: which is worst, which are
 * visible, whether an arriving USB drive gets a check, where an application link leads, and how
 * sample data and USB approvals are kept. Drives are handed over directly through setAllDrives,
 * sample or the call under test, so no refresh has to run first. Table rows get a World of their
 * own, which keeps preferences, saved defaults and clock time from leaking between cases. The
 * World is declared before its store and so outlives it.
 */
#include "StoreWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace Pelloran;
using namespace StoreWorld;

TEST(StoreLookups, VisibleAndWorstDrives)
{
    struct Case {
        std::vector<Tier> tiers;
        std::optional<std::string> worst;
    };
    // Among equally bad drives the first in the list wins: the first row has warnings at positions
    // 1 and 2 and expects B. A limited drive is passed over even for a healthy one, so a list of
    // nothing but limited drives has no worst drive, just like an empty list.
    const std::vector<Case> cases{
        {{Tier::healthy, Tier::warning, Tier::warning, Tier::limited}, "B"},
        {{Tier::limited, Tier::healthy}, "B"},
        {{Tier::failed, Tier::limited}, "A"},
        {{Tier::limited, Tier::limited}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        World world;
        auto store = world.make();
        std::vector<DriveSummary> list;
        // Ids follow the position, A for index 0 and B for index 1, so an expected id says which
        // entry of the row must win.
        for (std::size_t i = 0; i < c.tiers.size(); ++i) list.push_back(drive(std::string(1, char('A' + i)), Kind::usb, c.tiers[i]));
        store->setAllDrives(list);
        const auto worst = store->worstDrive();
        EXPECT_EQ(worst ? std::optional<std::string>(worst->id) : std::nullopt, c.worst);
    }

    World world;
    auto store = world.make();
    DriveSummary byKey = usbDrive("K", "0x22-8");
    store->setAllDrives({drive("SSD", Kind::internalSSD), byKey, drive("ID", Kind::thunderbolt)});
    // One entry is a USB key and the other a drive's id; either form must hide its drive.
    world.prefs.setHiddenDrives({"0x22-8", "ID"});
    EXPECT_EQ(ids(store->drives()), std::vector<std::string>{"SSD"});
    EXPECT_EQ(store->allDrives().size(), 3U);
    store->setSelectedID("K");
    EXPECT_EQ(store->selectedDrive()->id, "SSD") << "a hidden selection shows the first visible drive";
}

TEST(StoreLookups, ChecksOnArrival)
{
    struct Case {
        const char* name;
        double age;
        bool autoCheck;
        bool approved;
        Tier tier;
        bool nvmeBridge;
        bool expected;
    };
    // The first row meets the conditions and each later row spoils a single one, so a failure
    // points at the rule that broke. The grace ends after 120 s, not at it: 120 is still refused,
    // 121 is accepted.
    const std::vector<Case> cases{
        {"an approved limited USB drive after the grace", 121, true, true, Tier::limited, false, true},
        {"within the first 120 s", 120, true, true, Tier::limited, false, false},
        {"automatic checks off", 121, false, true, Tier::limited, false, false},
        {"not approved", 121, true, false, Tier::limited, false, false},
        {"health already read", 121, true, true, Tier::healthy, false, false},
        {"behind an NVMe bridge", 121, true, true, Tier::limited, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.prefs.setAutoCheckUSB(c.autoCheck);
        auto env = world.environment();
        env.usbAvailable = true;
        DriveStore store(env, false);
        DriveSummary stick = usbDrive("S", "0x1-1", c.tier);
        stick.usbNVMeBridge = c.nvmeBridge;
        if (c.approved) store.setUSBApprovals(USBApprovals{{*stick.usbSignature}});
        // The clock moves only after the store is built, so the age is the time since its
        // construction.
        world.advance(c.age);
        EXPECT_EQ(store.checksOnArrival(stick), c.expected);
    }
}

TEST(StoreLookups, ApplicationLinks)
{
    DriveSummary mounted = drive("SER1", Kind::thunderbolt, Tier::healthy, "disk3");
    mounted.mountPoint = "/Volumes/Fast";
    // Differs from the mounted drive in id and tier alone, so the tier is what keeps its benchmark
    // from starting.
    DriveSummary failing = mounted;
    failing.id = "SER2";
    failing.tier = Tier::failing;
    DriveSummary stick = usbDrive("SER3", "0x1-1");
    stick.mountPoint = "/Volumes/Stick";
    struct Case {
        std::string url;
        bool accepted;
        std::optional<std::string> selected;
        std::optional<std::string> benchmark;
    };
    // Acceptance depends on the form of the link, not on finding a drive: an unknown id is
    // accepted and selects nothing. The scheme is compared with its case, and a drive can be named
    // by its signature after "usb:".
    const std::vector<Case> cases{
        {"pelloran://drive?id=SER1", true, "SER1", std::nullopt},
        {"pelloran://benchmark?id=SER1", true, "SER1", "SER1"},
        {"pelloran://benchmark?id=SER2", true, "SER2", std::nullopt},
        {"pelloran://benchmark", true, std::nullopt, std::nullopt},
        {"pelloran://drive?id=usb:" + *stick.usbSignature, true, "SER3", std::nullopt},
        {"pelloran://drive?id=nobody", true, std::nullopt, std::nullopt},
        {"Pelloran://drive?id=SER1", false, std::nullopt, std::nullopt},
        {"https://drive?id=SER1", false, std::nullopt, std::nullopt},
        {"pelloran://settings", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        World world;
        auto store = world.make();
        store->setAllDrives({mounted, failing, stick});
        std::optional<std::string> benchmark;
        EXPECT_EQ(store->open(c.url, [&](const ListKey& row) { benchmark = row.text(); }), c.accepted);
        EXPECT_EQ(store->selectedID(), c.selected);
        EXPECT_EQ(benchmark, c.benchmark);
        EXPECT_EQ(store->driveRequests(), c.accepted ? 1 : 0);
    }
}

TEST(StoreLookups, SampleStoreForRenderRuns)
{
    World world;
    // Saved beforehand to show that a sample store neither loads these approvals nor writes over
    // them.
    world.defaults.set(DriveStore::approvedUSBKey, nlohmann::json::array({"AAAA:BBBB:1"}));
    world.prefs.setHiddenDrives({"Hidden"});
    const auto store = DriveStore::sample(world.environment(),
                                          {drive("Hidden", Kind::thunderbolt), usbDrive("U", "0x1-1"), drive("T", Kind::thunderbolt)});
    EXPECT_EQ(store->selectedID(), "U");
    EXPECT_FALSE(store->persistsApprovals());
    EXPECT_TRUE(store->usbApprovals().approved.empty());
    EXPECT_EQ(world.defaults.stringArray(DriveStore::approvedUSBKey), std::vector<std::string>{"AAAA:BBBB:1"});
    EXPECT_EQ(store->history().count("disk-Hidden"), 0U);

    const auto& usb = store->history().at("disk-U");
    ASSERT_EQ(usb.size(), 60U);
    EXPECT_DOUBLE_EQ(usb[0].read, 15'000'000);
    EXPECT_DOUBLE_EQ(usb[0].write, 180'000'000);
    EXPECT_DOUBLE_EQ(usb[6].write, 4'000'000);
    EXPECT_EQ(store->peaks().at("disk-U"), (Speed{48'000'000, 210'000'000}));
    // A Thunderbolt drive's sample reads are four times the USB ones: 4 × 15,000,000 here, and 4 ×
    // 48,000,000 = 192,000,000 for the peak.
    EXPECT_DOUBLE_EQ(store->history().at("disk-T")[0].read, 60'000'000);
    EXPECT_DOUBLE_EQ(store->peaks().at("disk-T").read, 192'000'000);
    EXPECT_EQ(store->speeds().at("disk-T"), store->history().at("disk-T").back());
    EXPECT_FALSE(store->started());

    const auto empty = DriveStore::sample(world.environment(), {});
    EXPECT_EQ(empty->selectedID(), std::nullopt);
    EXPECT_TRUE(empty->history().empty());
}

TEST(StoreLookups, ApprovalsAreSavedOnEveryAssignment)
{
    World world;
    world.defaults.set(DriveStore::optedOutUSBKey, nlohmann::json::array({"x"}));
    world.defaults.set(DriveStore::approvedUSBKey, nlohmann::json::array({"B", "A"}));
    auto store = world.make();
    EXPECT_EQ(store->usbApprovals().approved, (std::set<std::string>{"A", "B"}));
    int told = 0;
    store->observe([&](DriveStore::Field f) { told += f == DriveStore::Field::usbApprovals; });
    // Assigning an equal value tells no observer but still saves: the defaults held B, A and
    // afterwards hold the set's sorted order A, B.
    store->setUSBApprovals(store->usbApprovals());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(world.defaults.stringArray(DriveStore::approvedUSBKey), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(world.defaults.hasStoredValue(DriveStore::optedOutUSBKey));
}
