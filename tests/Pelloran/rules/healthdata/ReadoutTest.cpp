/*
 * Checks the grid of figures shown for a drive, from the choice of cells to the lights drawn for a
 * fraction. A drive with health data gets life, data written, temperature, hours, errors and
 * spare; a limited one gets capacity, connection or file system facts and error counters instead.
 * Readout::cells attaches explanations and Readout::plainCells gives the cells without them. The
 * 30-day maximum comes through a callback in Facts, and the tests watch when it is called.
 * Expected cells are found by key, after a separate check of their order.
 */
#include "Pelloran/rules/healthdata/Readout.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using Cell = Readout::Cell;

namespace {

// Stands for a figure that is not known, which must stay distinct from a real 0.
const std::string dash = "\u2014";

// The capacity is the only figure set. It is what the data written is measured against in "24× its
// capacity"; life, temperature, hours, errors and spare are absent until a test fills them in.
DriveSummary readoutDrive(Kind kind, Tier tier)
{
    DriveSummary summary;
    summary.id = "S1";
    summary.bsdName = "disk4";
    summary.name = "Drive";
    summary.kind = kind;
    summary.tier = tier;
    summary.capacityBytes = 2'000'398'934'016;
    return summary;
}

// The key serves as the label and as the row's last member, so it is copied both times and only
// the value is moved.
DriveSummary::Field logRow(std::string key, std::string value)
{
    return DriveSummary::Field{key, std::move(value), "", key};
}

// Keeps the cells' order, so one comparison checks which cells there are and where each one
// stands.
std::vector<std::string> keys(const std::vector<Cell>& cells)
{
    std::vector<std::string> out;
    for (const auto& cell : cells) out.push_back(cell.key);
    return out;
}

// Returns a reference into the vector it was given. Using it within the same expression is fine
// even for a temporary vector, but keeping it past that expression would leave it dangling. An
// unknown key records a failure and yields an empty cell, so the remaining checks still run.
const Cell& cell(const std::vector<Cell>& cells, const std::string& key)
{
    for (const auto& each : cells) {
        if (each.key == key) return each;
    }
    ADD_FAILURE() << "no cell " << key;
    // Static, because the reference returned must outlive this call.
    static const Cell none;
    return none;
}

} // namespace

// Traces a full set of readings into figures and notes. 48.31 TB written to a drive of about 2 TB
// is 24.15 times its capacity, shown as 24×, and 1234 hours are 51.4 days, shown as about 51.
TEST(Readout, ADriveWithHealthData)
{
    auto nvme = readoutDrive(Kind::thunderbolt, Tier::healthy);
    nvme.lifeLeft = 97;
    nvme.lifeUsed = 3;
    nvme.dataWrittenBytes = 48'310'000'000'000;
    nvme.temperatureC = 41;
    nvme.powerOnHours = 1234;
    nvme.dataErrors = 0;
    nvme.spare = 100;
    nvme.healthLog = {logRow("Available spare threshold", "10%")};
    // Counts the calls to the callback, which holds it by reference. The count is checked right
    // after the first set of cells, before the later calls use the same facts.
    int asked = 0;
    Readout::Facts facts;
    facts.recentMax = [&asked] {
        ++asked;
        return std::optional<std::int64_t>(52);
    };
    const auto cells = Readout::cells(nvme, facts);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(keys(cells), (std::vector<std::string>{"lifeLeft", "written", "temp", "hours", "errors", "spare"}));
    // The cell's own explanation is put into the expected value, so this compares everything else;
    // the explanations have their checks further down.
    EXPECT_EQ(cell(cells, "lifeLeft"), (Cell{"lifeLeft", "Life left", "97", "%", "of rated endurance", 0.97, cell(cells, "lifeLeft").info}));
    EXPECT_EQ(cell(cells, "written").value, "48.3");
    EXPECT_EQ(cell(cells, "written").unit, "TB");
    EXPECT_EQ(cell(cells, "written").foot, "24\u00D7 its capacity");
    EXPECT_EQ(cell(cells, "temp").foot, "30-day max 52\u00A0\u00B0C");
    // The temperature lights run from 20 to 85 degrees, a span of 65, so 41 degrees lights (41 -
    // 20) / 65 of the row.
    EXPECT_DOUBLE_EQ(*cell(cells, "temp").leds, 21.0 / 65.0);
    EXPECT_EQ(cell(cells, "hours").value, "1,234");
    EXPECT_EQ(cell(cells, "hours").unit, "h");
    EXPECT_EQ(cell(cells, "hours").foot, "about 51 days");
    EXPECT_EQ(cell(cells, "errors").value, "0");
    EXPECT_EQ(cell(cells, "errors").foot, "none recorded");
    EXPECT_EQ(cell(cells, "spare").foot, "reserve untouched");
    EXPECT_NE(cell(cells, "spare").info->find("At 10% or below"), std::string::npos) << "the drive's own threshold";
    for (const auto& each : cells) EXPECT_TRUE(each.info.has_value()) << each.key;
    for (const auto& each : Readout::plainCells(nvme, facts)) EXPECT_FALSE(each.info.has_value()) << each.key;

    // The internal SSD shows the life it used.
    auto internal = nvme;
    internal.kind = Kind::internalSSD;
    // The copy still has both life figures, so the change of kind alone turns the first cell from
    // 97 % left into 3 % used, and its lights from 0.97 into 0.03.
    const auto own = Readout::plainCells(internal, facts);
    EXPECT_EQ(own.front().key, "life");
    EXPECT_EQ(own.front().label, "Life used");
    EXPECT_EQ(own.front().value, "3");
    EXPECT_DOUBLE_EQ(*own.front().leds, 0.03);
}

// The watch tier keeps the health cells in place although no reading exists. Each cell stays with
// a dash and no lights, and the notes change to ones that claim no measurement. An empty answer
// from recentMax leaves the temperature note at "now".
TEST(Readout, AbsentFiguresReadDash)
{
    auto bare = readoutDrive(Kind::usb, Tier::watch);
    Readout::Facts facts;
    facts.recentMax = [] { return std::optional<std::int64_t>(); };
    const auto cells = Readout::plainCells(bare, facts);
    // A fixed unit stays; a byte count loses its unit with its figure.
    EXPECT_EQ(cell(cells, "lifeLeft"), (Cell{"lifeLeft", "Life left", dash, "%", "of rated endurance", std::nullopt, std::nullopt}));
    EXPECT_EQ(cell(cells, "written"), (Cell{"written", "Data written", dash, "", "lifetime", std::nullopt, std::nullopt}));
    EXPECT_EQ(cell(cells, "temp"), (Cell{"temp", "Temperature", dash, "\u00B0C", "now", std::nullopt, std::nullopt}));
    EXPECT_EQ(cell(cells, "hours"), (Cell{"hours", "Power-on time", dash, "h", "", std::nullopt, std::nullopt}));
    EXPECT_EQ(cell(cells, "errors"), (Cell{"errors", "Data errors", dash, "", "not reported", std::nullopt, std::nullopt}));
    EXPECT_EQ(cell(cells, "spare"), (Cell{"spare", "Spare capacity", dash, "%", "not reported", std::nullopt, std::nullopt}));

    // Bytes beyond the largest signed 64-bit number are shown as that number.
    bare.dataWrittenBytes = std::numeric_limits<std::uint64_t>::max();
    // The largest unsigned value is about 18.4 EB, but it is held at the signed limit of about
    // 9.22 EB before formatting and so reads 9.2.
    EXPECT_EQ(cell(Readout::plainCells(bare, facts), "written").value, "9.2");
    EXPECT_EQ(cell(Readout::plainCells(bare, facts), "written").unit, "EB");
}

// Both cells are returned whatever the log holds. Each needs its own row with a plain count in it:
// a combined total can't be divided between reads and writes, and 0 would claim that errors were
// counted and none found.
TEST(Readout, ErrorCountersTheSystemDoesNotKeepReadDashNotZero)
{
    struct Case {
        const char* what;
        std::vector<DriveSummary::Field> log;
        std::string read;
        std::string write;
    };
    const Case cases[] = {
        {"both kept", {logRow("Read errors", "0"), logRow("Write errors", "1234")}, "0", "1,234"},
        {"none kept (a virtual or NVMe disk on Linux)", {}, dash, dash},
        {"only the total kept", {logRow("Read and write errors", "4")}, dash, dash},
        {"a value that is no count", {logRow("Read errors", "12 errors"), logRow("Write errors", "")}, dash, dash},
    };
    for (const auto& c : cases) {
        // The note is handed in by the caller and appears unchanged under both cells.
        const auto cells = Readout::errorCells(c.log, "since connected");
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0], (Cell{"readErrors", "Read errors", c.read, "", "since connected", std::nullopt, std::nullopt})) << c.what;
        EXPECT_EQ(cells[1], (Cell{"writeErrors", "Write errors", c.write, "", "since connected", std::nullopt, std::nullopt}))
            << c.what;
    }
}

// SD cards show free space and file system where limited USB drives show link and speed ceiling.
// Both end with the two error counters and a health cell that says why there is no health data.
TEST(Readout, SDCardsAndLimitedDrives)
{
    Readout::Facts facts;
    bool asked = false;
    facts.recentMax = [&asked] {
        asked = true;
        return std::optional<std::int64_t>(40);
    };
    auto card = readoutDrive(Kind::sdCard, Tier::limited);
    card.capacityBytes = 64'000'000'000;
    // 27 of 64 GB is 42.2 %, shown as 42 % free.
    card.space = FreeSpace{27'000'000'000, 64'000'000'000};
    DriveSummary::VolumeInfo volume;
    volume.name = "CAMERA";
    volume.mountPoint = "/Volumes/CAMERA";
    volume.fileSystem = "msdos";
    card.volumes = {volume};
    card.healthLog = {logRow("Read errors", "2"), logRow("Write errors", "0")};
    auto cells = Readout::cells(card, facts);
    EXPECT_EQ(keys(cells), (std::vector<std::string>{"capacity", "free", "fs", "readErrors", "writeErrors", "health"}));
    EXPECT_EQ(cell(cells, "capacity").value, "64");
    EXPECT_EQ(cell(cells, "capacity").unit, "GB");
    EXPECT_EQ(cell(cells, "capacity").foot, "SD card");
    EXPECT_EQ(cell(cells, "free").value, "27");
    EXPECT_EQ(cell(cells, "free").foot, "42% free");
    EXPECT_EQ(cell(cells, "fs").value, "FAT32");
    EXPECT_EQ(cell(cells, "fs").foot, "CAMERA");
    EXPECT_EQ(cell(cells, "readErrors").value, "2");
    EXPECT_EQ(cell(cells, "readErrors").foot, "since inserted");
    EXPECT_EQ(cell(cells, "health").foot, "not available on SD cards");
    // These three have no explanation to offer, even from Readout::cells; the next line names the
    // ones that do.
    for (const char* key : {"capacity", "fs", "health"}) EXPECT_FALSE(cell(cells, key).info.has_value()) << key;
    for (const char* key : {"free", "readErrors", "writeErrors"}) EXPECT_TRUE(cell(cells, key).info.has_value()) << key;

    // As if nothing on the card were mounted. The two cells keep their places and read a dash, and
    // only the free space says why.
    card.space.reset();
    card.volumes.clear();
    cells = Readout::plainCells(card, facts);
    EXPECT_EQ(cell(cells, "free"), (Cell{"free", "Free", dash, "", "not mounted", std::nullopt, std::nullopt}));
    EXPECT_EQ(cell(cells, "fs"), (Cell{"fs", "File system", dash, "", "", std::nullopt, std::nullopt}));
    // A total of 0 gives a share of 0 %, without a division by zero.
    card.space = FreeSpace{5, 0};
    EXPECT_EQ(cell(Readout::plainCells(card, facts), "free").foot, "0% free");

    auto usb = readoutDrive(Kind::usb, Tier::limited);
    usb.link = "USB 10 Gb/s";
    usb.ceilingMBps = 1050;
    cells = Readout::cells(usb, facts);
    EXPECT_EQ(keys(cells), (std::vector<std::string>{"capacity", "link", "ceiling", "readErrors", "writeErrors", "health"}));
    EXPECT_EQ(cell(cells, "capacity").foot, "USB drive");
    // The link cell drops the leading "USB" from "USB 10 Gb/s" and keeps the rate.
    EXPECT_EQ(cell(cells, "link").value, "10 Gb/s");
    EXPECT_EQ(cell(cells, "link").foot, "negotiated");
    EXPECT_EQ(cell(cells, "ceiling"), (Cell{"ceiling", "Speed ceiling", "1,050", "MB/s", "for this link", std::nullopt,
                                            cell(cells, "ceiling").info}));
    EXPECT_EQ(cell(cells, "health").foot, "not available");
    usb.link.reset();
    usb.ceilingMBps.reset();
    EXPECT_EQ(cell(Readout::plainCells(usb, facts), "link").value, dash);
    EXPECT_EQ(cell(Readout::plainCells(usb, facts), "ceiling").value, dash);
    // Covers every call for the card and the USB drive above. The maximum is handed over as a
    // callback so that drives which don't show it never cause it to be looked up.
    EXPECT_FALSE(asked) << "the 30-day maximum is asked only of a drive with health data";

    // A Linux computer's own disk without health data is an internal drive.
    auto own = readoutDrive(Kind::other, Tier::limited);
    own.isInternal = true;
    EXPECT_EQ(cell(Readout::plainCells(own, facts), "capacity").foot, "Internal drive");
    EXPECT_EQ(cell(Readout::plainCells(own, facts), "health").foot, "not reported by macOS");
    // Lasts to the end of the test, so the check of the macOS wording has to come before it.
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(cell(Readout::plainCells(own, facts), "health").foot, "not reported by the system");
}

// The reasons are tried in a fixed order, and the first that applies is given: not a USB drive,
// behind an NVMe bridge, hand-over possible but not read yet, system able, and last system too
// old. The first case sets every flag and still gets the answer for a drive that is not USB.
TEST(Readout, HealthDataNoteOfALimitedDrive)
{
    struct Case {
        Kind kind;
        bool bridge;
        bool handOver;
        bool system;
        const char* note;
    };
    const Case cases[] = {
        {Kind::other, true, true, true, "not reported by macOS"},
        {Kind::thunderbolt, false, false, false, "not reported by macOS"},
        {Kind::usb, true, true, true, "not through an NVMe bridge"},
        {Kind::usb, false, true, true, "not read yet"},
        {Kind::usb, false, false, true, "not available"},
        {Kind::usb, false, false, false, "needs macOS 27"},
    };
    for (const auto& c : cases) EXPECT_EQ(Readout::healthDataNote(c.kind, c.bridge, c.handOver, c.system), c.note);
}

// Worn life is flagged under the key of the cell on show: a USB drive gets both "life" and
// "lifeLeft", the internal SSD only "life". Stored flags replace the computed ones and are not
// merged with them, so "errors" goes although the two data errors remain.
TEST(Readout, FlagsRowsAndLights)
{
    auto worn = readoutDrive(Kind::usb, Tier::warning);
    worn.lifeUsed = 75;
    worn.dataErrors = 2;
    EXPECT_EQ(Readout::flaggedKeys(worn), (std::set<std::string>{"life", "lifeLeft", "errors"}));
    worn.kind = Kind::internalSSD;
    EXPECT_EQ(Readout::flaggedKeys(worn), (std::set<std::string>{"life", "errors"}));
    worn.flaggedSignals = std::vector<std::string>{"temp"};
    EXPECT_EQ(Readout::flaggedKeys(worn), (std::set<std::string>{"temp"})) << "the stored flags win";

    // Six cells fill two rows of three, while two cells stay together in the first row and leave
    // the second empty.
    const std::vector<Cell> six(6, Cell{});
    EXPECT_EQ(Readout::rows(six).first.size(), 3u);
    EXPECT_EQ(Readout::rows(six).second.size(), 3u);
    EXPECT_EQ(Readout::rows(std::vector<Cell>(2)).first.size(), 2u);
    EXPECT_TRUE(Readout::rows(std::vector<Cell>(2)).second.empty());

    struct Lights {
        double fraction;
        int lit;
    };
    // There are 16 lights, and the fraction of them is rounded: 0.03 × 16 = 0.48 lights none, 0.04
    // × 16 = 0.64 lights one. Values outside 0 to 1 are held at the ends, and NaN lights none. The
    // last two cases are the ends of the temperature scale.
    const Lights lights[] = {
        {0.03, 0}, {0.04, 1}, {0.5, 8}, {1.0, 16}, {1.7, 16}, {0, 0}, {-1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 16},
        {(20.0 - 20) / 65, 0}, {(85.0 - 20) / 65, 16},
    };
    for (const auto& l : lights) EXPECT_EQ(Readout::litSegments(l.fraction), l.lit) << l.fraction;
}

// The threshold is taken from the log's text, so a missing row and one without a number both give
// nothing, and no default is made up here.
TEST(Readout, SpareThresholdFromTheHealthLog)
{
    auto nvme = readoutDrive(Kind::thunderbolt, Tier::healthy);
    EXPECT_EQ(Readout::spareThreshold(nvme), std::nullopt);
    nvme.healthLog = {logRow("Available spare threshold", "10%")};
    EXPECT_EQ(Readout::spareThreshold(nvme), 10);
    nvme.healthLog = {logRow("Available spare threshold", "1.5%")};
    EXPECT_EQ(Readout::spareThreshold(nvme), 1) << "read as a number, not as the digits 1 and 5";
    nvme.healthLog = {logRow("Available spare threshold", "n/a")};
    EXPECT_EQ(Readout::spareThreshold(nvme), std::nullopt);

    EXPECT_EQ(Readout::freeNote(FreeSpace{1, 3}), "33% free");
    EXPECT_EQ(Readout::freeNote(FreeSpace{1, 2}), "50% free");
    // The share here is about 9.2 × 10^20 percent, beyond any 64-bit integer, and converting such
    // a floating-point value to one is undefined in C++.
    EXPECT_EQ(Readout::freeNote(FreeSpace{std::numeric_limits<std::int64_t>::max(), 1}), "0% free")
        << "a share too large to be an integer is not cast";
    EXPECT_EQ(Readout::maxNote(52), "30-day max 52\u00A0\u00B0C");
}
