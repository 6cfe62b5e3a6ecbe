/*
 * Pins the exact text a user sees for each kind of failure a check can end with. Checker::Failure
 * words its own cases, and Checker::describe turns the wider Checker::Error, which can also hold
 * failures of the disk arbiter, the captured USB device and the NVMe reader, into one string. Two
 * tests change the surroundings with a scoped object, the locale in one and the host wording in
 * the other.
 */
#include "DriveKit/check/Checker.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DriveKit;

TEST(CheckFailure, Descriptions)
{
    struct Case {
        Checker::Failure failure;
        std::string description;
    };
    // Reasons are joined with ", and " however many there are, so three give "a, and b, and c".
    // For a busy drive the description indents only the start of the holder text by two spaces;
    // further holders must arrive already separated by a newline and two spaces, as Preview does
    // here.
    const Case cases[] = {
        {Checker::Failure::unsafe({"it holds the startup volume"}),
         "Pelloran won't take over this drive because it holds the startup volume."},
        {Checker::Failure::unsafe({"it is a member of a software RAID set", "it holds the startup volume"}),
         "Pelloran won't take over this drive because it is a member of a software RAID set, and it holds the startup "
         "volume."},
        {Checker::Failure::unsafe({"a", "b", "c"}), "Pelloran won't take over this drive because a, and b, and c."},
        {Checker::Failure::unsupported("No USB device found for this drive."), "No USB device found for this drive."},
        {Checker::Failure::busy("Finder (PID 412) has its working folder at /Volumes/Photos\n  Preview (PID 77) has "
                                "/Volumes/Photos/a.jpg open"),
         "macOS couldn't unmount the drive because something is using it:\n"
         "  Finder (PID 412) has its working folder at /Volumes/Photos\n"
         "  Preview (PID 77) has /Volumes/Photos/a.jpg open\n"
         "Close those files or windows (or `cd` out of the drive in Terminal) and try again. Or run `pelloran watch` "
         "and plug the drive in again: it's checked before it mounts."},
        {Checker::Failure::backupRunning(), "A Time Machine backup is running. Try again when it finishes."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.failure.description(), c.description);
}

TEST(CheckFailure, BusyIsTheSameInEveryLanguageAndCarriesPathsAsTheyAre)
{
    // A path with a placeholder's shape stays a path.
    const auto busy = Checker::Failure::busy("cp (PID 9) has /Volumes/100%@ done/%lld.txt open");
    // Taken before the locale changes, so that the last comparison sets text made under the old
    // locale against text made under de_DE.
    const auto english = busy.description();
    EXPECT_NE(english.find("/Volumes/100%@ done/%lld.txt"), std::string::npos);
    TestSupport::ScopedLocale german("de_DE");
    EXPECT_EQ(busy.description(), english);
}

TEST(CheckFailure, HostWordingSpeaksOfLinux)
{
    // Under this wording "macOS" becomes "The system", "Terminal" becomes "a terminal", and the
    // advice to run `pelloran watch` is dropped. The second check shows that an arbiter failure
    // follows the same switch.
    const TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(Checker::Failure::busy("zsh (PID 640) has its working folder at /media/ada/Notes").description(),
              "The system couldn't unmount the drive because something is using it:\n"
              "  zsh (PID 640) has its working folder at /media/ada/Notes\n"
              "Close those files or windows (or `cd` out of the drive in a terminal) and try again.");
    EXPECT_EQ(Checker::describe(Checker::Error(DiskArb::Failure::unmountRefused("target is busy"))),
              "The system couldn't unmount the drive: target is busy. Close any open files on it and try again.");
}

TEST(CheckFailure, DescribesEveryKindOfError)
{
    EXPECT_EQ(Checker::describe(Checker::Error(Checker::Failure::backupRunning())),
              "A Time Machine backup is running. Try again when it finishes.");
    EXPECT_EQ(Checker::describe(Checker::Error(DiskArb::Failure::timeout())), "Timed out waiting for the drive.");
    EXPECT_EQ(Checker::describe(Checker::Error(CapturedUSBDrive::Failure::of(CapturedUSBDrive::Failure::Kind::notRoot))),
              "Reading SMART over USB needs administrator rights. Run with sudo.");
    // Compared with the reader's own description instead of a literal, so rewording that failure
    // does not break this test, but describe must pass it on unchanged.
    EXPECT_EQ(Checker::describe(Checker::Error(NVMeReader::Failure::noSMARTService())),
              NVMeReader::Failure::noSMARTService().description());
}
