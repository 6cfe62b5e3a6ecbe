/*
 * Sends SCSI commands and surface scans through a captured drive, over Bulk-Only and UAS, and
 * checks the answers against what the simulated disk holds. Apart from the last test, each builds
 * a Rig from JSON settings, captures it, and then compares bytes, diagnostics or the enclosure's
 * own counters and event list. Those counters and events pin what a caller cannot see in the data,
 * such as tag numbering, blocks refused before sending and the reuse of buffers. The last test
 * loads a machine with four enclosures and captures them by location.
 */
#include "USBRig.h"

#include "DriveKit/scan/SurfaceScan.h"
#include "DriveKit/smart/ata/ATAAttribute.h"
#include "DriveKit/smart/scsi/SAT.h"

#include <fmt/format.h>

using namespace USBRig;
using DriveKit::CapturedUSBDrive;
using DriveKit::SAT::Variant;
using Bytes = std::vector<std::uint8_t>;

TEST(CapturedUSBDrive, ReadsTheDrivesPagesThroughEitherTransport)
{
    struct Case {
        const char* name;
        const char* extra;
        bool uas;
        // Length of the ATA pass-through block the drive is expected to settle on: 16 bytes,
        // unless the enclosure takes 12-byte blocks alone.
        Variant variant;
    };
    const std::vector<Case> cases{
        {"Bulk-Only", R"("settings": ["bulkOnly"])", false, Variant::sixteen},
        {"UAS with a Bulk-Only fallback", R"("settings": ["bulkOnly", "uas"])", true, Variant::sixteen},
        {"UAS alone", R"("settings": ["uas"])", true, Variant::sixteen},
        {"Bulk-Only, 12-byte pass-through only",
         R"("settings": ["bulkOnly"], "drive": {"smart": "disk6", "passThrough": [12]})", false, Variant::twelve},
        {"UAS at High-Speed falls back to Bulk-Only", R"("settings": ["bulkOnly", "uas"], "speed": "high")", false,
         Variant::sixteen},
    };
    const auto identify = page("ssd-identify.hex");
    const auto data = page("ssd-data.hex");
    const auto thresholds = page("ssd-thresholds.hex");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.extra);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        EXPECT_EQ(drive->usesUAS(), c.uas);

        const auto answer = drive->ataIdentify();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->variant, c.variant);
        // Built from the row's expected variant, so in the 12-byte row the pages have to come back
        // through 12-byte blocks.
        const auto identifyBytes = drive->command(DriveKit::SAT::identify(c.variant), 512, 4);
        ASSERT_TRUE(identifyBytes.ok()) << identifyBytes.error().description;
        EXPECT_EQ(*identifyBytes, identify);
        const auto dataBytes = drive->command(DriveKit::SAT::smartReadData(c.variant), 512, 4);
        ASSERT_TRUE(dataBytes.ok()) << dataBytes.error().description;
        EXPECT_EQ(*dataBytes, data);
        const auto attributes = drive->smart(c.variant);
        // Two empty lists would compare equal below, so emptiness is ruled out first.
        EXPECT_FALSE(attributes.empty());
        // The expected list is parsed straight from the fixture pages, data and thresholds
        // together, so the reference has not passed through the USB transport.
        EXPECT_EQ(attributes, DriveKit::ATAAttribute::parse(data, std::span<const std::uint8_t>(thresholds)));
        drive->release();
        EXPECT_TRUE(rig.target->kernelDriverAttached());
    }
}

TEST(CapturedUSBDrive, InquiryAndReadsReachTheDisk)
{
    for (const char* settings : {R"("settings": ["bulkOnly"])", R"("settings": ["uas"])"}) {
        SCOPED_TRACE(settings);
        Rig rig(settings);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(drive->inquiry(), (DriveKit::SCSIDrive::InquiryAnswer{"ASMT", "2115"}));

        const Bytes capacity10{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const auto capacity = drive->command(capacity10, 8, 4);
        ASSERT_TRUE(capacity.ok());
        EXPECT_EQ(*capacity, (Bytes{0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0})); // last block 4095, 512 bytes
        const Bytes read10{0x28, 0, 0, 0, 0x01, 0x02, 0, 0, 2, 0}; // blocks 258 and 259
        Bytes into(1024);
        const auto read = drive->commandInto(read10, into, 4);
        ASSERT_TRUE(read.ok()) << read.error().description;
        EXPECT_EQ(*read, 1024);
        EXPECT_EQ(into[0], 2); // each block is filled with its address's low byte
        // Byte 1023 lies in the second block read, 259 = 0x103, whose low byte is 3.
        EXPECT_EQ(into[1023], 3);
        const Bytes unreadable{0x28, 0, 0, 0, 0x04, 0x00, 0, 0, 1, 0}; // block 1024
        EXPECT_FALSE(drive->command(unreadable, 512, 4).ok());
        EXPECT_TRUE(drive->command(read10, 1024, 4).ok()); // the failure left the drive usable
        // A failed read of one block is still an answer from the drive, so it must not count as an
        // enclosure that went silent.
        EXPECT_FALSE(drive->stoppedAnswering());
    }
}

TEST(CapturedUSBDrive, BulkOnlyTagsRiseFromTheFirstAndWrap)
{
    Rig rig(R"("settings": ["bulkOnly"])");
    const auto drive = rig.captured();
    ASSERT_TRUE(drive);
    const Bytes testUnitReady{0x00, 0, 0, 0, 0, 0};
    const auto ready = drive->command(testUnitReady, 0, 4);
    ASSERT_TRUE(ready.ok());
    EXPECT_TRUE(ready->empty());
    EXPECT_TRUE(drive->inquiry());
    // The event gives the tag, data length, direction and first command byte. The INQUIRY that
    // follows carries the next tag, asks for 36 bytes in, and shows its opcode 12.
    EXPECT_TRUE(rig.saw("CBW 55D40001 0 none 00"));
    EXPECT_TRUE(rig.saw("CBW 55D40002 36 in 12"));

    Rig wrapping(R"("settings": ["bulkOnly"])");
    auto options = wrapping.options();
    // The tag is raised before it is used, so the three commands go out as FFFFFFFF, 00000000 and
    // 00000001: the 32-bit counter wraps, and 0 is not skipped.
    options.tagBeforeFirstCommand = 0xFFFFFFFE;
    const auto last = CapturedUSBDrive::capture(*wrapping.host, location, options);
    ASSERT_TRUE(last.ok());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE((*last)->command(testUnitReady, 0, 4).ok()) << i;
    EXPECT_TRUE(wrapping.saw("CBW FFFFFFFF 0 none 00"));
    EXPECT_TRUE(wrapping.saw("CBW 00000000 0 none 00"));
    EXPECT_TRUE(wrapping.saw("CBW 00000001 0 none 00"));
}

TEST(CapturedUSBDrive, RefusesCommandBlocksItsTransportCannotCarry)
{
    // Neither transport cuts a long block to 16 bytes or sends an empty one
    // where it cannot: the enclosure would run another command.
    struct Case {
        const char* settings;
        std::size_t length;
        const char* description;
    };
    const std::vector<Case> cases{
        {R"("settings": ["bulkOnly"])", 17,
         "USB transfer failed: a command block of 17 bytes; Bulk-Only takes 1 to 16"},
        {R"("settings": ["bulkOnly"])", 0, "USB transfer failed: a command block of 0 bytes; Bulk-Only takes 1 to 16"},
        {R"("settings": ["uas"])", 32, "UAS transfer: a command block of 32 bytes; at most 16 can be sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Rig rig(c.settings);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        Bytes block(c.length, 0x7F);
        // 0x88 is READ(16), a real opcode, so a long block cut to 16 bytes would pass for a valid
        // command. The condition keeps the empty block from being indexed.
        if (!block.empty()) block[0] = 0x88;
        const auto answer = drive->command(block, 512, 4);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().description, c.description);
        // The count is absolute, so it shows both that the refused block was not sent and that the
        // capture had sent no command of its own.
        EXPECT_EQ(rig.target->commandsReceived(), 0u);
        EXPECT_TRUE(drive->inquiry()); // and the drive still answers
    }
}

TEST(CapturedUSBDrive, ReusesItsTransferBuffersAcrossEqualReads)
{
    struct Case {
        const char* settings;
        std::size_t buffers; // Bulk-Only: cbw and data; UAS: status, data and command
    };
    for (const auto& c : {Case{R"("settings": ["bulkOnly"])", 2}, Case{R"("settings": ["uas"])", 3}}) {
        SCOPED_TRACE(c.settings);
        Rig rig(c.settings);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        const Bytes read10{0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0};
        // Eight blocks of 512 bytes, the same size fifty times: buffers made anew for each command
        // would push the count far above the 2 or 3 expected.
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(drive->command(read10, 4096, 4).ok()) << i;
        EXPECT_EQ(rig.target->transferBuffersMade(), c.buffers);
        // In flight: never more than the command's two reads, and none once it returned.
        EXPECT_LE(rig.target->mostQueuedReads(), 2u);
        EXPECT_EQ(rig.target->queuedReads(), 0u);
    }
}

TEST(CapturedUSBDrive, UsesOrdinaryMemoryWhenTheInterfaceHasNoTransferMemory)
{
    for (const char* settings : {R"("settings": ["bulkOnly"])", R"("settings": ["uas"])"}) {
        SCOPED_TRACE(settings);
        Rig rig(std::string(settings) + R"(, "transferMemoryFailure": "noMemory")");
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        EXPECT_TRUE(drive->inquiry());
        const auto lines = drive->diagnostics();
        // The 36 bytes are the inquiry's reply length. The fallback is noted in the diagnostics,
        // since the successful answer alone would not show that ordinary memory was used.
        EXPECT_TRUE(holdsFragment(lines, "no DMA buffer of 36 bytes (can't allocate memory); using ordinary memory"))
            << ::testing::PrintToString(lines);
    }
}

TEST(CapturedUSBDrive, SurfaceScanReadsThroughACapture)
{
    for (const char* settings : {R"("settings": ["bulkOnly"])", R"("settings": ["uas"])"}) {
        SCOPED_TRACE(settings);
        Rig rig(settings);
        const auto drive = rig.captured();
        ASSERT_TRUE(drive);
        // The disk has 4096 blocks of 512 bytes, so a 65536-byte read holds 128 of them and 4096 /
        // 128 = 32 reads cover it. Block 1024 opens the ninth read (1024 / 128 = 8, counting from
        // 0). That read counts as the one failure, yet the result names the single bad block and
        // readsDone stays at 32. The callback returns false throughout, so it never asks the scan
        // to stop.
        const auto result = DriveKit::SurfaceScan::run(*drive, DriveKit::SurfaceScan::Mode::full, 65536,
                                                       [] { return false; }, nullptr, rig.clock);
        EXPECT_TRUE(result.finished());
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(result.unreadable, (std::vector<std::uint64_t>{1024}));
        EXPECT_EQ(result.readsDone, 32);
        EXPECT_EQ(result.failedReads, 1);
        EXPECT_TRUE(drive->log().notesSuccesses()); // switched back on after the scan
    }
}

TEST(CapturedUSBDrive, FixtureEnclosures)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/usb-enclosures.json"));
    ASSERT_TRUE(machine.ok());
    Support::ManualClock clock;
    // One host and one clock serve all the captures below; both are declared first and so outlive
    // them.
    Platform::SimulatedUSBHost host(machine.value(), clock);
    EXPECT_TRUE(host.problems().empty()) << ::testing::PrintToString(host.problems());
    EXPECT_EQ(host.massStorageDevices().size(), 4u);
    CapturedUSBDrive::Options options;
    options.clock = &clock;
    options.isRoot = [] { return true; };

    const auto asmedia = CapturedUSBDrive::capture(host, 564049465049088, options);
    ASSERT_TRUE(asmedia.ok());
    EXPECT_TRUE((*asmedia)->usesUAS());
    EXPECT_EQ((*asmedia)->ataIdentify()->identity.model, DriveKit::ATAIdentity::parse(page("ssd-identify.hex"))->model);

    const auto jmicron = CapturedUSBDrive::capture(host, 284773511593984, options);
    ASSERT_TRUE(jmicron.ok());
    EXPECT_FALSE((*jmicron)->usesUAS());
    EXPECT_EQ((*jmicron)->ataIdentify()->variant, Variant::twelve);
    const auto scan = DriveKit::SurfaceScan::run(**jmicron, DriveKit::SurfaceScan::Mode::quick, 65536,
                                                 [] { return false; }, nullptr, clock);
    EXPECT_TRUE(scan.finished());
    // How many bad blocks a quick scan meets is left open; the test asks for at least one.
    EXPECT_GT(scan.unreadableCount(), 0);

    // With UAS as its sole setting, this enclosure has no Bulk-Only setting to fall back to, so
    // the capture fails with a kind of its own.
    const auto uasOnly = CapturedUSBDrive::capture(host, 285873023221760, options);
    ASSERT_FALSE(uasOnly.ok());
    EXPECT_EQ(uasOnly.error().kind(), CapturedUSBDrive::Failure::Kind::noBulkOnlySetting);

    const auto late = CapturedUSBDrive::capture(host, 565161861578752, options);
    ASSERT_TRUE(late.ok());
    EXPECT_TRUE((*late)->inquiry()); // the first status read stalls and is read again
}
