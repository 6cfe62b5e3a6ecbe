/*
 * Runs block devices that are described in JSON, with a manual clock in place of real time. The
 * lower-level tests turn a description into a SimulatedDisk, wrap it in a SimulatedBlockDevice and
 * send it command blocks, checking the bytes, the failure kind, the counters and how far the clock
 * moved. The others go the whole way: SimulatedMachine::parse reads a machine,
 * BlockDevices::forMachine builds its set of disks, and open finds one by name. A broken disk
 * entry is reported by open, not by parse, and open also compares the disk's size with the
 * machine's device tree.
 */
#include "Platform/blockdevice/BlockDevices.h"
#include "Platform/DiskName.h"
#include "Platform/blockdevice/SimulatedBlockDevice.h"
#include "Platform/blockdevice/SimulatedDisk.h"
#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace Platform;
using FailureKind = BlockDevice::CommandFailure::Kind;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

// Builds a READ (10) block, big-endian: the address in bytes 2 to 5, the block count in bytes 7
// and 8.
Bytes read10Block(std::uint32_t lba, std::uint16_t blocks)
{
    return {0x28, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
            static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0,
            static_cast<std::uint8_t>(blocks >> 8), static_cast<std::uint8_t>(blocks), 0};
}

// A description that does not parse marks the test as failed and yields a default disk, because
// ASSERT macros cannot be used in a function that returns a value.
SimulatedDisk diskOf(const char* json)
{
    auto disk = SimulatedDisk::fromJson(nlohmann::json::parse(json));
    EXPECT_TRUE(disk.ok()) << (disk.ok() ? "" : disk.error());
    return disk.ok() ? disk.value() : SimulatedDisk{};
}

// Keeps the fraction of a millisecond, which the transfer times below depend on.
double millisecondsOf(Support::Duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

} // namespace

TEST(SimulatedBlockDevice, ReadsTakeTheirTimeOnTheClockButNeverLongerThanTheirTimeOut)
{
    Support::ManualClock clock;
    SimulatedBlockDevice device(diskOf(R"({"blocks": 10000, "readMs": 2, "mbps": 100,
        "regions": [{"firstBlock": 100, "blocks": 10, "answer": "slow", "ms": 800},
                    {"firstBlock": 500, "blocks": 1, "answer": "unreadable", "ms": 3000},
                    {"firstBlock": 2000, "blocks": 10, "answer": "slow", "ms": 3600000},
                    {"firstBlock": 3000, "blocks": 10, "answer": "unreadable", "ms": 60000}]})"),
                                clock);
    // 64 blocks of 512 bytes, 32768 in all, the size of the reads below.
    Bytes data(64 * 512);
    // An empty failure means that the read must succeed; milliseconds is how far the clock must
    // move either way.
    struct Case {
        std::uint32_t lba;
        std::uint16_t blocks;
        std::optional<FailureKind> failure;
        double milliseconds;
    };
    // 32768 bytes at 100 MB/s take 0.32768 ms on top of the 2 ms of every read.
    const Case cases[] = {
        {0, 64, std::nullopt, 2.32768},
        {64, 64, std::nullopt, 802.32768},  // touches the slow region 100–109
        {110, 64, std::nullopt, 2.32768},   // just after it
        {450, 64, FailureKind::deviceError, 3000}, // block 500 is unreadable
        {501, 64, std::nullopt, 2.32768},
        {1990, 64, FailureKind::timedOut, 10000},  // would answer after an hour: given up at the time-out
        {2990, 64, FailureKind::timedOut, 10000},  // would fail after a minute: likewise
    };
    // A region counts as soon as one block of the read falls in it: blocks 64 to 127 touch 100 to
    // 109, so 800 ms are added to 2.32768. A failing read takes its region's time alone, 3000 ms.
    // Times beyond the 10-second time-out passed to execute are cut to 10000 ms, and the failure
    // then becomes timedOut even where the region is unreadable.
    for (const auto& c : cases) {
        const auto before = clock.uptime();
        const auto answer = device.execute(read10Block(c.lba, c.blocks), data, 10);
        EXPECT_EQ(answer.ok(), !c.failure) << c.lba;
        if (answer.ok()) {
            EXPECT_EQ(*answer, data.size());
            // Byte 512 is the first byte of the second block read. For address 501 it is the low
            // byte of 502, 0xF6. The successful cases expect different values here, so data left
            // from an earlier read would not pass.
            EXPECT_EQ(data[512], static_cast<std::uint8_t>(c.lba + 1)); // block contents name the block
        } else {
            EXPECT_EQ(answer.error().kind, c.failure) << c.lba;
        }
        EXPECT_NEAR(millisecondsOf(clock.uptime() - before), c.milliseconds, 1e-3) << c.lba;
    }
    // The count includes the three reads that failed, two of them by time-out, along with the four
    // that succeeded.
    EXPECT_EQ(device.readsAnswered(), 7u);
}

// Runs the same silence twice: once on a disk that reports having stopped and once on one that
// does not. The reads must behave alike, and only stoppedAnswering may differ.
TEST(SimulatedBlockDevice, StopsAnsweringAfterItsReads)
{
    for (const bool reports : {true, false}) {
        Support::ManualClock clock;
        auto disk = diskOf(R"({"blocks": 1000, "stopsAnsweringAfterReads": 2})");
        disk.reportsStopping = reports;
        SimulatedBlockDevice device(disk, clock);
        Bytes data(512);
        EXPECT_TRUE(device.execute(read10Block(0, 1), data, 10).ok());
        EXPECT_TRUE(device.execute(read10Block(1, 1), data, 10).ok());
        // Using up the two allowed reads does not count as stopping; the next command is the first
        // to go unanswered.
        EXPECT_FALSE(device.stoppedAnswering());
        const auto before = clock.uptime();
        const auto third = device.execute(read10Block(2, 1), data, 10);
        ASSERT_FALSE(third.ok());
        EXPECT_EQ(third.error().kind, FailureKind::timedOut);
        EXPECT_EQ(clock.uptime() - before, 10s); // waited out its time-out
        EXPECT_EQ(device.stoppedAnswering(), reports);
        // Nothing answers any more, not even the capacity.
        const Bytes capacity{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_FALSE(device.execute(capacity, data, 4).ok());
    }
}

TEST(SimulatedBlockDevice, RefusesWhatTheEnclosureLacks)
{
    Support::ManualClock clock;
    // The raw string needs the delimiter j because "READ (10)" contains a closing parenthesis
    // followed by a quote, which would end a plain R"( string early.
    SimulatedBlockDevice device(diskOf(R"j({"blocks": 1000, "refuses": ["READ (10)"], "maxTransferBytes": 65536})j"),
                                clock);
    // Holds 524288 bytes, more than the largest read below, so the buffer's size cannot be the
    // cause of a refusal.
    Bytes data(1024 * 512);
    EXPECT_FALSE(device.execute(read10Block(0, 8), data, 10).ok());
    // Byte 13 asks for 128 blocks, exactly the limit of 65536 bytes, which is still allowed. READ
    // (16) works although READ (10) is refused.
    Bytes read16{0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 0};
    EXPECT_TRUE(device.execute(read16, data, 10).ok());
    // Byte 12 is worth 256 blocks, and 256 + 128 = 384.
    read16[12] = 1; // 384 blocks, 196608 bytes: over the transfer limit
    EXPECT_FALSE(device.execute(read16, data, 10).ok());
    // A write never reaches the disk.
    const Bytes write10{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    const auto refused = device.execute(write10, data, 10);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, FailureKind::refused);
    // Only the write counts here. The two reads that failed did reach the simulated disk, so they
    // are among the three commands received, while the write is not.
    EXPECT_EQ(device.refusedBlocks(), 1u);
    EXPECT_EQ(device.received().size(), 3u);
}

TEST(SimulatedBlockDevice, AnswersCapacityAsToldOrAsItIs)
{
    Support::ManualClock clock;
    SimulatedBlockDevice plain(diskOf(R"({"blocks": 1000, "blockSize": 4096})"), clock);
    Bytes data(32);
    const Bytes capacity16{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};
    ASSERT_EQ(*plain.execute(capacity16, data, 4), 32u);
    // The last address is 999 = 0x03E7 and the block size 4096 = 0x1000.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 12), (Bytes{0, 0, 0, 0, 0, 0, 0x03, 0xE7, 0, 0, 0x10, 0}));

    // The given text is 11 bytes long and stops inside the block size field. The device returns it
    // without padding, so callers can be tested against a truncated answer.
    SimulatedBlockDevice hostile(diskOf(R"({"blocks": 1000, "capacity16": "00 00 00 00 00 00 03 E7 00 00 10"})"), clock);
    EXPECT_EQ(*hostile.execute(capacity16, data, 4), 11u); // the short answer as given
}

TEST(SimulatedDisk, RefusesBrokenDescriptions)
{
    // Apart from the empty object, which lacks its block count, an entry spoils one field of an
    // otherwise usable description. 131072 is a power of two, so a check for that alone would not
    // refuse it, and "refuses" has to be a list even for a single command.
    const char* broken[] = {
        R"({})",
        R"({"blocks": -1})",
        R"({"blocks": 10, "blockSize": 520})",
        R"({"blocks": 10, "blockSize": 131072})",
        R"({"blocks": 10, "regions": [{"firstBlock": 0, "blocks": 1, "answer": "sometimes"}]})",
        R"({"blocks": 10, "regions": [{"firstBlock": 0, "blocks": 1, "answer": "slow", "ms": -5}]})",
        R"({"blocks": 10, "capacity10": "zz"})",
        R"({"blocks": 10, "mbps": 0})",
        R"j({"blocks": 10, "refuses": "READ (10)"})j",
    };
    for (const auto* json : broken) EXPECT_FALSE(SimulatedDisk::fromJson(nlohmann::json::parse(json)).ok()) << json;
}

TEST(SimulatedBlockDevices, OpensTheMachinesDisksByPlainName)
{
    // The bad block count of disk5 does not stop the machine from parsing or disk4 from opening;
    // it shows only when disk5 itself is opened.
    auto machine = SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "scan",
        "blockDevices": {"disk4": {"blocks": 2048, "maxReadBytes": 131072},
                         "disk5": {"blocks": "many"}}})");
    ASSERT_TRUE(machine.ok());
    Support::ManualClock clock;
    const auto devices = BlockDevices::forMachine(Machine::simulated(machine.value()), clock);
    auto disk4 = devices->open("disk4");
    ASSERT_TRUE(disk4.ok());
    EXPECT_EQ(disk4.value()->description(), "simulated disk4");
    EXPECT_EQ(devices->maxReadBytes("disk4"), 131072);
    EXPECT_EQ(devices->maxReadBytes("disk9"), std::nullopt);
    EXPECT_FALSE(devices->open("disk5").ok()); // its description does not read
    EXPECT_FALSE(devices->open("disk9").ok());
    // Both the name check and open are tried, so that open cannot accept a name which isPlain
    // rejects.
    for (const auto* name : {"", "../disk4", "disk4/", "Disk4", "disk 4", "disk4\n"}) {
        EXPECT_FALSE(DiskName::isPlain(name)) << name;
        EXPECT_FALSE(devices->open(name).ok()) << name;
    }
}

namespace {

// A file of `bytes` bytes, each the low byte of (its offset × 7 + 3), so a
// block read from the wrong place shows.
void writePatterned(const std::filesystem::path& file, std::size_t bytes)
{
    std::string content(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) content[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    // The temporary stream closes at the end of the statement, so the file is fully written when
    // the function returns.
    std::ofstream(file, std::ios::binary) << content;
}

// Needs four bytes from offset on. The bytes are widened to unsigned 32 bits before the shift,
// since a byte of 0x80 or more shifted by 24 would overflow a signed int.
std::uint32_t bigEndian32(const Bytes& bytes, std::size_t offset)
{
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

} // namespace

// A disk that names a file is that file: its size, its bytes, read-only; the
// path may be relative to the machine file's folder.
TEST(SimulatedBlockDevices, ReadsADiskFromAFile)
{
    TestSupport::TemporaryFolder folder;
    constexpr std::size_t fileBytes = 64 * 1024;
    writePatterned(folder / "disk.img", fileBytes);
    // disk4 names the image by its full path and disk5 by its bare name, so both entries must lead
    // to the same file.
    const auto text = R"({"format": "pelloran-machine", "version": 1, "name": "files",
        "blockDevices": {"disk4": {"file": ")" + (folder / "disk.img").string() + R"(", "maxReadBytes": 65536},
                         "disk5": {"file": "disk.img"}}})";
    // The text is parsed from memory; the second argument supplies the folder in which disk5's
    // relative path is looked up.
    auto machine = SimulatedMachine::parse(text, folder / "machine.json");
    ASSERT_TRUE(machine.ok()) << machine.error().description;
    Support::ManualClock clock;
    const auto devices = BlockDevices::forMachine(Machine::simulated(machine.value()), clock);
    EXPECT_EQ(devices->maxReadBytes("disk4"), 65536);
    // A file disk takes its read limit from its entry alone; without maxReadBytes there is none.
    EXPECT_EQ(devices->maxReadBytes("disk5"), std::nullopt);
    for (const char* name : {"disk4", "disk5"}) {
        SCOPED_TRACE(name);
        auto opened = devices->open(name);
        ASSERT_TRUE(opened.ok()) << opened.error().description;
        auto& disk = *opened.value();
        // The description shows the resolved path and not the disk's name, so it is the same for
        // both entries.
        EXPECT_EQ(disk.description(), (folder / "disk.img").string() + " (file)");

        Bytes capacity(8);
        ASSERT_TRUE(disk.execute(Bytes{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, capacity, 10).ok());
        const std::uint32_t blockSize = bigEndian32(capacity, 4);
        ASSERT_GT(blockSize, 0u);
        // Bytes 0 to 3 hold the last address, so one is added: with 512-byte blocks, (127 + 1) *
        // 512 = 65536. Widening to 64 bits first keeps the addition from wrapping.
        EXPECT_EQ((std::uint64_t{bigEndian32(capacity, 0)} + 1) * blockSize, fileBytes);

        // Two blocks from the middle, into the device's own memory where it lends some.
        const std::uint32_t lba = static_cast<std::uint32_t>(fileBytes / blockSize / 2);
        const std::size_t length = 2 * std::size_t{blockSize};
        Bytes own(length);
        auto into = disk.readMemory(length);
        // A device may lend less than was asked, or nothing, and then the test's own buffer takes
        // the data.
        if (into.size() < length) into = own;
        const auto read = disk.execute(read10Block(lba, 2), into.first(length), 10);
        ASSERT_TRUE(read.ok()) << read.error().description;
        ASSERT_EQ(*read, length);
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t offset = std::size_t{lba} * blockSize + i;
            ASSERT_EQ(into[i], static_cast<std::uint8_t>((offset * 7 + 3) & 0xFF)) << "byte " << offset;
        }
        // Past the end is refused; nothing but reads goes out.
        EXPECT_FALSE(disk.execute(read10Block(static_cast<std::uint32_t>(fileBytes / blockSize), 1), own, 10).ok());
        const Bytes write10{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0};
        EXPECT_FALSE(disk.execute(write10, own, 10).ok());
    }
}

TEST(SimulatedBlockDevices, RefusesFileDisksThatCannotBeRead)
{
    TestSupport::TemporaryFolder folder;
    std::filesystem::create_directory(folder / "folder");
    // Opening the stream is enough to create the file, which stays at zero bytes.
    std::ofstream(folder / "empty.img").flush();
    writePatterned(folder / "disk.img", 4096);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string entry;
        std::string problem; // the start of the refusal, after "disk4: "
    };
    // The fields that describe a made-up disk clash with "file" by being present, whatever their
    // value: "readMs": 0 is refused as well. For a number in place of the path only the general
    // start of the message is fixed.
    const std::vector<Case> cases{
        {R"({"file": "folder"})", (folder / "folder").string() + " is neither a block device nor a regular file"},
        {R"({"file": "pipe"})", (folder / "pipe").string() + " is neither a block device nor a regular file"},
        {R"({"file": "/dev/null"})", "/dev/null is neither a block device nor a regular file"},
        {R"({"file": "missing.img"})", "cannot open " + (folder / "missing.img").string()},
        {R"({"file": "empty.img"})", (folder / "empty.img").string() + " holds no whole block"},
        {R"({"file": "disk.img", "blocks": 8})", R"("blocks" does not go with "file")"},
        {R"({"file": "disk.img", "readMs": 0})", R"("readMs" does not go with "file")"},
        {R"({"file": ""})", R"("file" is empty)"},
        {R"({"file": 7})", "simulated disk"},
    };
    Support::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        auto machine = SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "files",
            "blockDevices": {"disk4": )" + c.entry + "}}",
                                               folder / "machine.json");
        // The machine must parse even with a bad entry, so the refusal is known to come from open.
        ASSERT_TRUE(machine.ok());
        const auto opened = BlockDevices::forMachine(Machine::simulated(machine.value()), clock)->open("disk4");
        ASSERT_FALSE(opened.ok());
        // rfind with position 0 tests for a prefix, which leaves the rest of the message free to
        // vary.
        EXPECT_EQ(opened.error().description.rfind("disk4: " + c.problem, 0), 0u) << opened.error().description;
    }
}

// A disk must be the size the device tree gives the whole disk of its name:
// one that is not would show a drive with another drive's capacity.
TEST(SimulatedBlockDevices, RefusesADiskWhoseSizeIsNotTheDeviceTrees)
{
    TestSupport::TemporaryFolder folder;
    writePatterned(folder / "disk.img", 8192);
    // Builds the device tree entry of a whole disk with the given name and size in bytes.
    const auto media = [](const char* name, std::uint64_t size) {
        return std::string(R"({"class": "IOMedia", "properties": {"BSD Name": ")") + name +
               R"(", "Whole": true, "Size": )" + std::to_string(size) + "}}";
    };
    // disk and tree are pasted into the machine text as they are, so they must be valid JSON
    // themselves.
    struct Case {
        const char* name;
        std::string disk;    // the blockDevices entry of disk4
        std::string tree;    // the device tree's entries
        std::string refusal; // empty: it opens
    };
    // The size is compared only with an entry that has the disk's name, is marked whole and gives
    // a size. 1000 blocks of 4096 are 4096000 bytes and match; the partition's 4096 bytes are
    // ignored although the disk has 512000. The 4 TB entry sits below a USB device, so the search
    // has to go into children. A file disk is held to the same rule by its file size, 8192 against
    // 4096.
    const std::vector<Case> cases{
        {"the same size", R"({"blocks": 1000, "blockSize": 4096})", media("disk4", 4'096'000), ""},
        {"no size in the tree", R"({"blocks": 1000})", R"({"class": "IOMedia", "properties": {"BSD Name": "disk4"}})", ""},
        {"another disk in the tree", R"({"blocks": 1000})", media("disk5", 4096), ""},
        {"a partition of that name", R"({"blocks": 1000})",
         R"({"class": "IOMedia", "properties": {"BSD Name": "disk4", "Whole": false, "Size": 4096}})", ""},
        {"smaller than the tree says", R"({"blocks": 976773168})",
         R"({"class": "IOUSBHostDevice", "children": [)" + media("disk4", 4'000'787'030'016) + "]}",
         "disk4: 976773168 blocks of 512 bytes are 500107862016 bytes, but the device tree's disk4 is 4000787030016 bytes"},
        {"a file of another size", R"({"file": "disk.img"})", media("disk4", 4096),
         "disk4: " + (folder / "disk.img").string() + ": "},
        {"a file of the tree's size", R"({"file": "disk.img"})", media("disk4", 8192), ""},
    };
    Support::ManualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto machine = SimulatedMachine::parse(R"({"format": "pelloran-machine", "version": 1, "name": "sizes",
            "deviceTree": {"entries": [)" + c.tree + R"(]}, "blockDevices": {"disk4": )" + c.disk + "}}",
                                               folder / "machine.json");
        ASSERT_TRUE(machine.ok()) << machine.error().description;
        const auto opened = BlockDevices::forMachine(Machine::simulated(machine.value()), clock)->open("disk4");
        if (c.refusal.empty()) {
            EXPECT_TRUE(opened.ok()) << opened.error().description;
            continue;
        }
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().description.rfind(c.refusal, 0), 0u) << opened.error().description;
    }
}

// Every disk of the sample machines opens: each agrees with its device tree.
TEST(SimulatedBlockDevices, TheSampleMachinesDisksAgreeWithTheirTrees)
{
    Support::ManualClock clock;
    // Covers whatever machine files the folder holds, so a newly added one is checked without
    // changing this test.
    for (const auto& file : std::filesystem::directory_iterator(TestSupport::fixturePath("machines"))) {
        if (file.path().extension() != ".json") continue;
        SCOPED_TRACE(file.path().filename().string());
        auto machine = SimulatedMachine::load(file.path());
        ASSERT_TRUE(machine.ok()) << machine.error().description;
        const auto* disks = machine.value()->section("blockDevices");
        // The section pointer is null when a machine has no such section; a machine without block
        // devices is passed over, not failed.
        if (!disks || !disks->is_object()) continue;
        const auto devices = BlockDevices::forMachine(Machine::simulated(machine.value()), clock);
        for (const auto& [name, entry] : disks->items()) {
            const auto opened = devices->open(name);
            // EXPECT lets the loop go on after a failure, so one run names each disk that
            // disagrees with its tree.
            EXPECT_TRUE(opened.ok()) << name << ": " << opened.error().description;
        }
    }
}
