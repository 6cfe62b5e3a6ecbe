/*
 * Pins the exact English sentences that answer questions about drives, from the verdict on one
 * drive to the answers about a whole catalog. The tests build drive summaries, wrap them in
 * catalog items with a connected flag and a last-seen date, and compare the text. Ages are
 * subtracted from noon(), and the same noon() is handed over as the present, so no result depends
 * on the real clock. The small pieces (verdict, connection sentence, joining) are tested on their
 * own as well as inside the longer answers.
 */
#include "Pelloran/state/intents/IntentWording.h"

#include "IntentFixtures.h"
#include "Pelloran/rules/model/DriveLine.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Pelloran;
using namespace IntentFixtures;
using namespace std::chrono_literals;

namespace {

// The years are not spelled out in the expected texts, which take their sentence from
// forecastSentence(): the tests check where the forecast stands, not how it is phrased.
DriveKit::LifeForecast fourToSixYears()
{
    DriveKit::LifeForecast forecast;
    forecast.lowYears = 4;
    forecast.highYears = 6;
    forecast.confidence = DriveKit::LifeForecast::Confidence::high;
    return forecast;
}

} // namespace

TEST(IntentWording, VerdictsAndAttentionLinesByTier)
{
    struct Case {
        Tier tier;
        std::optional<bool> readOnly;
        const char* verdict;
        const char* attention;
    };
    // Within the failed tier readOnly picks the verdict: true gives “is read-only”, false and
    // unknown both give “has failed”. The attention line has two forms only, and even a healthy
    // drive gets “needs a look”, so the choice of drives that need attention must be made before
    // it is asked for.
    const std::vector<Case> cases{
        {Tier::healthy, std::nullopt, "Backup is healthy.", "Backup needs a look."},
        {Tier::watch, std::nullopt, "Backup is worth watching.", "Backup needs a look."},
        {Tier::warning, std::nullopt, "Backup needs care.", "Backup needs a look."},
        {Tier::failing, std::nullopt, "Backup needs attention.", "Backup needs attention."},
        {Tier::failed, true, "Backup is read-only.", "Backup needs attention."},
        {Tier::failed, false, "Backup has failed.", "Backup needs attention."},
        {Tier::failed, std::nullopt, "Backup has failed.", "Backup needs attention."},
        {Tier::limited, std::nullopt, "Backup has limited health info.", "Backup needs a look."},
    };
    for (const auto& test : cases) {
        auto summary = drive("Backup", DriveSummary::Kind::thunderbolt, test.tier);
        summary.readOnly = test.readOnly;
        EXPECT_EQ(IntentWording::verdict(summary), test.verdict);
        EXPECT_EQ(IntentWording::attentionLine(summary), test.attention);
    }
    EXPECT_EQ(IntentWording::tierName(Tier::watch), "Watch");
    EXPECT_EQ(IntentWording::tierName(Tier::limited), "Limited info");
}

// One drive's answer: verdict, figures, forecast, connection and check, in order.
TEST(IntentWording, OneDriveSummary)
{
    auto full = drive("Backup", DriveSummary::Kind::usb, Tier::healthy, 91);
    full.score = 88;
    full.temperatureC = 41;
    full.forecast = fourToSixYears();
    const auto forecast = forecastSentence(*full.forecast);
    auto bare = drive("Card", DriveSummary::Kind::sdCard, Tier::limited);
    // Without a score, life or temperature the answer goes from the verdict straight to the
    // connection.
    bare.score.reset();

    struct Case {
        const char* name;
        DriveSummary drive;
        std::optional<std::int64_t> lifeUsed;
        bool connected;
        bool live;
        Support::Duration age;
        std::string expected;
    };
    // The ages sit on the edges of the wording: 59 seconds is “just now”, 60 is “1 minute ago”,
    // and a date 5 minutes ahead of the present is “just now” too, not a negative age. A life used
    // of 100 drops the forecast while 99 keeps it; the 91% life left stays in both, as it comes
    // from another field. An away drive has no “Checked” sentence: its age follows “Last seen” in
    // a live catalog and “As Pelloran last saw it” in one that is not.
    const std::vector<Case> cases{
        {"everything", full, std::nullopt, true, true, 59s,
         "Backup is healthy. Health score 88. 91% life left. Temperature 41 °C. " + forecast +
             " Connected over USB. Checked just now."},
        {"life used 99 keeps the forecast", full, 99, true, true, 60s,
         "Backup is healthy. Health score 88. 91% life left. Temperature 41 °C. " + forecast +
             " Connected over USB. Checked 1 minute ago."},
        {"life used 100 drops it", full, 100, true, true, 2h,
         "Backup is healthy. Health score 88. 91% life left. Temperature 41 °C. Connected over USB. Checked 2 hours ago."},
        {"no figures", bare, std::nullopt, true, true, 5min, "Card has limited health info. In the SD card slot. Checked 5 minutes ago."},
        {"away, live", bare, std::nullopt, false, true, 3h, "Card has limited health info. Not connected. Last seen 3 hours ago."},
        {"away, not live", bare, std::nullopt, false, false, 3h, "Card has limited health info. As Pelloran last saw it, 3 hours ago."},
        {"checked ahead of now", bare, std::nullopt, true, true, -5min, "Card has limited health info. In the SD card slot. Checked just now."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto summary = test.drive;
        // Set in each case, so that no value also clears whatever the fixture may have put there.
        summary.lifeUsed = test.lifeUsed;
        const DriveCatalog::Item item{summary, test.connected, noon() - test.age};
        EXPECT_EQ(IntentWording::summary(item, test.live, noon()), test.expected);
    }
}

// A drive inside the computer (a Linux computer's SATA disk, a Mac's
// internal SSD whose read failed) is never connected externally, on either machine.
TEST(IntentWording, ConnectionSentencesSayWhetherTheDriveIsInsideTheComputer)
{
    // Same kind as “Stick” below: only isInternal separates “Inside the computer.” from “Connected
    // externally.”
    auto disk = drive("Data", DriveSummary::Kind::other);
    disk.isInternal = true;
    for (const auto wording : {Support::Wording::mac, Support::Wording::host}) {
        TestSupport::ScopedWording shown(wording);
        EXPECT_EQ(IntentWording::connectionSentence(drive("T", DriveSummary::Kind::thunderbolt)), "Connected over Thunderbolt.");
        EXPECT_EQ(IntentWording::connectionSentence(internalSSD()), "Internal SSD.");
        EXPECT_EQ(IntentWording::connectionSentence(disk), "Inside the computer.");
        EXPECT_EQ(IntentWording::connectionSentence(drive("Stick", DriveSummary::Kind::other)), "Connected externally.");
    }
}

TEST(IntentWording, JoinedFoldsFromTheLeft)
{
    // No sentences give an empty text, and a single one gets no space before or after it.
    EXPECT_EQ(IntentWording::joined({}), "");
    EXPECT_EQ(IntentWording::joined({"One."}), "One.");
    EXPECT_EQ(IntentWording::joined({"One.", "Two.", "Three."}), "One. Two. Three.");
}

// The answers about all drives and about those needing attention.
TEST(IntentWording, ListAnswers)
{
    const auto backup = drive("Backup");
    const auto watch = drive("Photos", DriveSummary::Kind::thunderbolt, Tier::watch);
    const auto limited = drive("Stick", DriveSummary::Kind::usb, Tier::limited);
    const auto item = [](const DriveSummary& summary, bool connected, Support::Duration age = 0s) {
        return DriveCatalog::Item{summary, connected, noon() - age};
    };

    EXPECT_EQ(IntentWording::allDrivesAnswer({}), "Pelloran doesn’t show any drives yet.");
    // Connected drives get their verdict, away ones only their name, in list order: Photos is at
    // watch, but the answer does not say so. Three names take a comma before “and”, two take none.
    EXPECT_EQ(IntentWording::allDrivesAnswer({item(backup, true), item(watch, false), item(limited, false),
                                              item(drive("Card"), false)}),
              "Backup is healthy. Not connected: Photos, Stick, and Card.");
    EXPECT_EQ(IntentWording::allDrivesAnswer({item(watch, false), item(limited, false)}), "Not connected: Photos and Stick.");

    struct Case {
        const char* name;
        DriveCatalog catalog;
        const char* expected;
    };
    // In a live catalog only connected drives count, and limited health info is no reason for
    // attention. In one that is not live the drives count although they are away, and the answer
    // gives the newest last-seen time: ages of 5 and 2 hours give “2 hours ago”, whichever item
    // comes first.
    const std::vector<Case> cases{
        {"live, no drives", DriveCatalog{{}, true, noon()}, "No drive needs attention."},
        {"live, all fine", DriveCatalog{{item(backup, true), item(limited, true)}, true, noon()}, "No drive needs attention."},
        {"live, an away drive at watch is left out", DriveCatalog{{item(backup, true), item(watch, false)}, true, noon()},
         "No drive needs attention."},
        {"live, one at watch", DriveCatalog{{item(watch, true)}, true, noon()}, "Photos needs a look."},
        {"not live, no drives", DriveCatalog{{}, false, noon()}, "Pelloran doesn’t show any drives yet."},
        {"not live, all fine",
         DriveCatalog{{item(backup, false, 5h), item(limited, false, 2h)}, false, noon()},
         "No drive needed attention when Pelloran last looked, 2 hours ago."},
        {"not live, away drives at watch",
         DriveCatalog{{item(watch, false, 2h), item(backup, false, 3h)}, false, noon()},
         "Pelloran last looked 2 hours ago. Photos needs a look."},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(IntentWording::attentionAnswer(test.catalog), test.expected) << test.name;
    }
}
