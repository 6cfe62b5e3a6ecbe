/*
 * Pins the exact words, identifiers and waiting hours of the drive notifications. The first two
 * tests call the text helpers directly. The third checks whole notes built from a DriveFacts
 * value, which is changed step by step so that each expectation shows the effect of one field. The
 * last sends notes through a Notifier into a recording double, where the switches in Prefs decide
 * whether anything is delivered. Texts are compared in full, so any change of wording has to be
 * made here too.
 */
#include "Pelloran/state/alerts/NotificationTexts.h"

#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace Pelloran::NotificationTexts;

TEST(NotificationTexts, TitlesNameTheDriveAndItsTier)
{
    struct Case {
        Tier tier;
        bool readOnly;
        std::string title;
    };
    // The read-only flag changes the title of a failed drive but not of a limited one: the last
    // row sets it and still expects "is connected".
    for (const auto& each : {Case{Tier::healthy, false, "Backup is healthy"}, Case{Tier::watch, false, "Backup is worth watching"},
                             Case{Tier::warning, false, "Backup needs care"}, Case{Tier::failing, false, "Backup needs attention"},
                             Case{Tier::failed, true, "Backup is read-only"}, Case{Tier::failed, false, "Backup has failed"},
                             Case{Tier::limited, true, "Backup is connected"}}) {
        EXPECT_EQ(tierTitle("Backup", each.tier, each.readOnly), each.title);
    }
    // A name is text, never a format.
    EXPECT_EQ(tierTitle("100%@ disk %lld", Tier::healthy, false), "100%@ disk %lld is healthy");
}

TEST(NotificationTexts, BodiesSayWhatIsKnown)
{
    // Either half may be missing: the percentage alone drops the usage clause, the forecast alone
    // becomes a sentence starting with "Lasts", and with neither there is no line at all.
    EXPECT_EQ(lifeLine(91, std::string("about 6 years")), "91% of its rated life left, about 6 years at your usage.");
    EXPECT_EQ(lifeLine(4, std::nullopt), "4% of its rated life left.");
    EXPECT_EQ(lifeLine(std::nullopt, std::string("about 2 years")), "Lasts about 2 years at your usage.");
    EXPECT_FALSE(lifeLine(std::nullopt, std::nullopt));

    // The number and the degree sign are joined by a no-break space (U+00A0). The comparison is
    // exact, so an ordinary space there fails.
    EXPECT_EQ(hotNoteText("Backup", 72), (Text{"Backup is running hot", "It's at 72\u00A0\u00B0C. Give it some air, or pause big copies for a while."}));

    struct Space {
        DriveKind kind;
        const char* reason;
    };
    // The kind picks the reason: internal and Thunderbolt drives get the one about SSD wear, the
    // other three the one about room for new files.
    for (const auto& each : {Space{DriveKind::internalSSD, "SSDs slow down and wear faster when they're nearly full."},
                             Space{DriveKind::thunderbolt, "SSDs slow down and wear faster when they're nearly full."},
                             Space{DriveKind::usb, "Free up some room before new files stop fitting."},
                             Space{DriveKind::sdCard, "Free up some room before new files stop fitting."},
                             Space{DriveKind::other, "Free up some room before new files stop fitting."}}) {
        const auto words = spaceNoteText("Photos", "4.2 GB", 4, each.kind);
        EXPECT_EQ(words.title, "Photos is almost full");
        EXPECT_EQ(words.body, std::string("Only 4.2 GB free (4%). ") + each.reason);
    }

    struct Ejected {
        std::int64_t count;
        const char* body;
    };
    // A count of 0 reads like 1. Two drives are "Both", and the number is spelled out from 3 on.
    for (const auto& each : {Ejected{0, "It's safe to unplug now."}, Ejected{1, "It's safe to unplug now."},
                             Ejected{2, "Both drives are safe to unplug now."}, Ejected{3, "All 3 drives are safe to unplug now."},
                             Ejected{4, "All 4 drives are safe to unplug now."}}) {
        EXPECT_EQ(ejectedNoteText("Archive", each.count), (Text{"Archive ejected", each.body})) << each.count;
    }
}

TEST(NotificationTexts, NotesCarryTheirIdentityAndWait)
{
    DriveFacts drive{"disk4", "Backup", Tier::warning, "2 pending sectors.", std::nullopt, 91, std::nullopt};
    const auto worse = worseNote(drive, Tier::watch);
    // The identifier holds the drive and its new tier, so a later fall from Warning to Failed
    // makes a different identifier than this one. The old tier appears only in the body.
    EXPECT_EQ(worse, (Notifier::Note{"worse.disk4.warning", "Backup needs care", "From Watch to Warning. 2 pending sectors.", 24}));

    drive.tier = Tier::failed;
    EXPECT_EQ(worseNote(drive, Tier::healthy).title, "Backup has failed") << "no read-only value";
    drive.readOnly = true;
    EXPECT_EQ(worseNote(drive, Tier::healthy).title, "Backup is read-only");

    drive = {"disk5", "Stick", Tier::healthy, "Healthy and quiet.", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(checkedNote(drive, false), (Notifier::Note{"checked.disk5", "Stick is healthy", "Healthy and quiet.", 0}));
    drive.lifeLeft = 97;
    // Once the life left is known, its line takes the place of the drive's own sentence in the
    // body.
    EXPECT_EQ(checkedNote(drive, false).body, "97% of its rated life left.");
    drive.tier = Tier::limited;
    EXPECT_EQ(checkedNote(drive, true), (Notifier::Note{"checked.disk5", "Stick is connected", "Open Pelloran to check its health over USB.", 0}));
    // The life left is still 97 here, yet the body is the drive's sentence again: a limited drive
    // gets no life line. Only the flag in the second argument brings the advice about USB.
    EXPECT_EQ(checkedNote(drive, false).body, "Healthy and quiet.");

    EXPECT_EQ(hotNote("disk4", "Backup", 70).id, "hot.disk4");
    // Heat may be told again after 6 hours, while a low-space or worse-tier note carries 24.
    EXPECT_EQ(hotNote("disk4", "Backup", 70).hours, 6);
    EXPECT_EQ(spaceNote("Photos", "1 GB", 1, DriveKind::usb).id, "space.Photos");
    EXPECT_EQ(spaceNote("Photos", "1 GB", 1, DriveKind::usb).hours, 24);
}

TEST(NotificationTexts, CheckedAndEjectedFollowTheirSwitches)
{
    Platform::UserDefaults defaults(std::nullopt);
    Platform::RecordingLoginItem loginItem;
    Prefs prefs(defaults, loginItem);
    Platform::RecordingNotifications notifications(Platform::NotificationAuthorization::authorized);
    Support::ManualClock clock;
    // The generator returns a fixed "ID", which makes the suffix of each delivered identifier
    // predictable.
    Notifier notifier(defaults, notifications, clock, nullptr, [] { return std::string("ID"); });
    const DriveFacts drive{"disk5", "Stick", Tier::healthy, "Fine.", std::nullopt, std::nullopt, std::nullopt};

    // The recorder keeps everything delivered, so the counts below add up across the test and the
    // order of these calls matters.
    driveChecked(notifier, prefs, drive, false);
    EXPECT_TRUE(notifications.delivered().empty()) << "checked notes are off by default";
    prefs.setNotifyChecked(true);
    driveChecked(notifier, prefs, drive, false);
    ASSERT_EQ(notifications.delivered().size(), 1u);
    EXPECT_EQ(notifications.delivered()[0].identifier, "checked.disk5.ID");

    // Nothing has switched ejected notes on before this call, so its delivery also shows that they
    // are on by default.
    driveEjected(notifier, prefs, "Archive", 2);
    ASSERT_EQ(notifications.delivered().size(), 2u);
    EXPECT_EQ(notifications.delivered()[1].identifier, "ejected.Archive.ID");
    EXPECT_EQ(notifications.delivered()[1].body, "Both drives are safe to unplug now.");
    prefs.setNotifyEjected(false);
    driveEjected(notifier, prefs, "Archive", 1);
    // The count staying at 2 is the proof that the second eject, made with the switch off,
    // delivered nothing.
    EXPECT_EQ(notifications.delivered().size(), 2u);
}
