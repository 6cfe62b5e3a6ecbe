/*
 * Checks, without any bus, how block device names become udisks2 object paths and how D-Bus
 * replies become the arbiter's outcomes. The path test sets names that are taken as they stand
 * against names that are refused, then checks the separate escaping function. The reply test feeds
 * a table of step, error name and message through outcomeOf and compares the kind of outcome and,
 * for refusals, the dissenter's status and text.
 */
#include "Platform/diskarb/Dissenter.h"
#include "Platform/diskarb/UDisks.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Platform;

TEST(UDisks, BuildsObjectPathsOnlyFromPlainNames)
{
    EXPECT_EQ(UDisks::blockObjectPath("sda"), "/org/freedesktop/UDisks2/block_devices/sda");
    EXPECT_EQ(UDisks::blockObjectPath("nvme0n1"), "/org/freedesktop/UDisks2/block_devices/nvme0n1");
    // The refused names cover an empty name, a path that climbs out of the folder, capitals,
    // blanks, a newline, a dash and an underscore. The last one has only plain letters, so it can
    // fail only by its length.
    for (const char* refused : {"", "sda/../../Manager", "SDA", "sd a", "sda\n", "dm-0", "sr_0", "mmcblk0p1 ",
                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        EXPECT_EQ(UDisks::blockObjectPath(refused), std::nullopt) << refused;
    }
    // udisks2's own escaping, for the names it makes itself.
    EXPECT_EQ(UDisks::escapePathComponent("dm-0"), "dm_2d0");
    EXPECT_EQ(UDisks::escapePathComponent("Disk_A1"), "Disk_A1");
    // Each byte that needs escaping becomes an underscore and two lowercase hex digits: "/" is
    // 0x2f and "." is 0x2e, while the "b" after "_2f" is the name's own letter.
    EXPECT_EQ(UDisks::escapePathComponent("a/b.c"), "a_2fb_2ec");
    // Escaping goes byte by byte, not by character: the one letter here is two UTF-8 bytes, and
    // each gets its own escape.
    EXPECT_EQ(UDisks::escapePathComponent("\xC3\xA9"), "_c3_a9");
}

TEST(UDisks, RepliesReadAsTheArbitersAnswers)
{
    using Kind = UDisks::Outcome::Kind;
    using UDisks::Step;
    struct Case {
        Step step;
        const char* errorName;
        const char* message;
        Kind kind;
        std::uint32_t status; // refusals only
    };
    // The step decides as well as the error: NotMounted counts as done for an unmount but as a
    // refusal for a mount, and Disconnected means no session for an unmount but no answer during a
    // look-up. An empty error name is success, and an unknown name such as com.example.Strange
    // becomes a refusal with the general error status. Spelling matters too: udisks2's Timedout is
    // a refusal, D-Bus's TimedOut is no answer.
    const Case cases[] = {
        {Step::unmount, "", "", Kind::done, 0},
        {Step::mount, "", "", Kind::done, 0},
        {Step::unmount, "org.freedesktop.UDisks2.Error.NotMounted", "not mounted", Kind::done, 0},
        {Step::mount, "org.freedesktop.UDisks2.Error.AlreadyMounted", "already mounted", Kind::done, 0},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotMounted", "odd", Kind::refused, DAReturn::error},
        {Step::unmount, "org.freedesktop.UDisks2.Error.AlreadyMounted", "odd", Kind::refused, DAReturn::error},
        {Step::unmount, "org.freedesktop.UDisks2.Error.DeviceBusy", "Error unmounting /dev/sdb1: target is busy",
         Kind::refused, DAReturn::busy},
        {Step::unmount, "org.freedesktop.UDisks2.Error.AlreadyUnmounting", "busy", Kind::refused, DAReturn::busy},
        {Step::unmount, "org.freedesktop.UDisks2.Error.NotAuthorized", "no", Kind::refused, DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "ask", Kind::refused, DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "dismissed", Kind::refused,
         DAReturn::notPrivileged},
        {Step::unmount, "org.freedesktop.DBus.Error.AccessDenied", "denied", Kind::refused, DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", "auth", Kind::refused,
         DAReturn::notPrivileged},
        {Step::mount, "org.freedesktop.UDisks2.Error.OptionNotPermitted", "opt", Kind::refused, DAReturn::notPermitted},
        {Step::unmount, "org.freedesktop.UDisks2.Error.MountedByOtherUser", "other", Kind::refused, DAReturn::notPermitted},
        {Step::mount, "org.freedesktop.UDisks2.Error.NotSupported", "ntfs", Kind::refused, DAReturn::unsupported},
        {Step::mount, "org.freedesktop.UDisks2.Error.Timedout", "slow", Kind::refused, DAReturn::notReady},
        {Step::mount, "org.freedesktop.UDisks2.Error.WouldWakeup", "asleep", Kind::refused, DAReturn::notReady},
        {Step::unmount, "org.freedesktop.UDisks2.Error.Failed", "Error unmounting: something", Kind::refused, DAReturn::error},
        {Step::unmount, "org.freedesktop.UDisks2.Error.Cancelled", "cancelled", Kind::refused, DAReturn::error},
        {Step::lookUp, "org.freedesktop.DBus.Error.UnknownObject", "no such object", Kind::noDisk, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.UnknownInterface", "no filesystem", Kind::noDisk, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.UnknownMethod", "no method", Kind::noDisk, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.ServiceUnknown", "not provided", Kind::noSession, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.NameHasNoOwner", "no owner", Kind::noSession, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.NoServer", "no bus", Kind::noSession, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.Disconnected", "gone", Kind::noSession, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.Disconnected", "gone while listing", Kind::noAnswer, 0},
        {Step::lookUp, "org.freedesktop.DBus.Error.Spawn.ExecFailed", "cannot start", Kind::noSession, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.NoReply", "no reply", Kind::noAnswer, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.Timeout", "timeout", Kind::noAnswer, 0},
        {Step::mount, "org.freedesktop.DBus.Error.TimedOut", "timed out", Kind::noAnswer, 0},
        {Step::unmount, "org.freedesktop.DBus.Error.Failed", "failed", Kind::refused, DAReturn::error},
        {Step::unmount, "com.example.Strange", "strange", Kind::refused, DAReturn::error},
    };
    for (const auto& c : cases) {
        const auto outcome = UDisks::outcomeOf(c.step, UDisks::Reply{c.errorName, c.message});
        EXPECT_EQ(outcome.kind, c.kind) << c.errorName;
        if (c.kind == Kind::refused) {
            // The dissenter is dereferenced next, so a missing one has to end the test here, which
            // also leaves the remaining rows unchecked.
            ASSERT_TRUE(outcome.dissenter) << c.errorName;
            EXPECT_EQ(outcome.dissenter->status, c.status) << c.errorName;
            EXPECT_EQ(outcome.dissenter->text, std::string(c.message)) << c.errorName;
        } else {
            EXPECT_FALSE(outcome.dissenter) << c.errorName;
        }
    }
    // A refusal without a message has no text: its status speaks for it.
    const auto silent = UDisks::outcomeOf(Step::unmount, UDisks::Reply{"org.freedesktop.UDisks2.Error.DeviceBusy", ""});
    // Comparing whole dissenters tells a missing text from an empty one. The extra parentheses
    // keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(silent.dissenter, (Dissenter{DAReturn::busy, std::nullopt}));
}
