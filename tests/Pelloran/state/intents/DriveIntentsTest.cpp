/*
 * Covers what scripts and the command line get to see of the drives. A catalog item becomes an
 * entity with its figures and sentences; the query turns identifiers or typed text into entities;
 * the health intents load a catalog and answer with both drives and spoken text. The same sources,
 * published or remembered through the fixtures, feed them all, and moving the date of the state
 * switches the answers between live and stale. The closing tests pin the messages of refused
 * actions and the list of shortcuts.
 */
#include "Pelloran/state/intents/DriveHealthEntity.h"
#include "Pelloran/state/intents/DriveHealthQuery.h"
#include "Pelloran/state/intents/DrivesNeedingAttentionIntent.h"
#include "Pelloran/state/intents/GetAllDrivesIntent.h"
#include "Pelloran/state/intents/GetDriveHealthIntent.h"
#include "Pelloran/rules/eject/IntentProblem.h"
#include "Pelloran/state/intents/PelloranShortcuts.h"

#include "IntentFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

using namespace Pelloran;
using namespace IntentFixtures;
using namespace std::chrono_literals;

namespace {

// The tests compare with this forecast's own text(), so they check that it is passed on and leave
// its wording to the forecast.
DriveKit::LifeForecast someYears()
{
    DriveKit::LifeForecast forecast;
    forecast.lowYears = 4;
    forecast.highYears = 6;
    forecast.confidence = DriveKit::LifeForecast::Confidence::medium;
    return forecast;
}

// Gives the bare names, without the "(away)" mark that the catalog lists carry. Whether a drive is
// connected has to be checked separately.
std::vector<std::string> entityNames(const std::vector<DriveHealthEntity>& entities)
{
    std::vector<std::string> out;
    for (const auto& entity : entities) out.push_back(entity.name);
    return out;
}

} // namespace

// A drive as scripts see it: identity, figures, forecast while life is left, subtitle.
TEST(DriveHealthEntity, FieldsFromAnItem)
{
    auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::healthy);
    travel.name = "Travel";
    travel.forecast = someYears();
    travel.temperatureC = 33;
    struct Case {
        std::optional<std::int64_t> lifeUsed;
        bool forecast;
    };
    // The forecast is dropped only when the rated life is used up. At 99 it stays, and an unknown
    // figure counts as life left, not as none.
    for (const auto& [lifeUsed, hasForecast] : std::vector<Case>{{std::nullopt, true}, {99, true}, {100, false}}) {
        auto summary = travel;
        summary.lifeUsed = lifeUsed;
        const DriveHealthEntity entity(DriveCatalog::Item{summary, true, noon() - 1h}, true, noon());
        EXPECT_EQ(entity.forecast.has_value(), hasForecast) << "life used " << lifeUsed.value_or(-1);
        if (hasForecast) {
            EXPECT_EQ(*entity.forecast, someYears().text());
        }
    }

    const DriveHealthEntity connected(DriveCatalog::Item{travel, true, noon() - 1h}, true, noon());
    // Scripts get the known key, not "disk6", although the drive can be found by either.
    EXPECT_EQ(connected.id, "usb:0781:5581:64000000000");
    EXPECT_EQ(connected.temperature, 33);
    EXPECT_EQ(connected.lastCheck, noon() - 1h);
    EXPECT_FALSE(connected.needsAttention);
    EXPECT_EQ(connected.subtitle(), "Healthy · USB · 5 Gb/s");

    auto failing = drive("Old", DriveSummary::Kind::thunderbolt, Tier::failing);
    const DriveHealthEntity away(DriveCatalog::Item{failing, false, noon() - 3h}, true, noon());
    EXPECT_TRUE(away.needsAttention);
    EXPECT_FALSE(away.isConnected);
    // For a drive that is away, "Not connected" takes the place of the tier in the subtitle. The
    // tier is still told in the summary below.
    EXPECT_EQ(away.subtitle(), "Not connected · Thunderbolt");
    EXPECT_EQ(away.summary, "Old needs attention. Health score 90. Not connected. Last seen 3 hours ago.");

    const auto json = connected.toJson();
    EXPECT_EQ(json["tier"], "healthy");
    // The item was checked one hour before noon, which is written as 11:00 in UTC with a trailing
    // Z.
    EXPECT_EQ(json["lastCheck"], "2026-03-10T11:00:00Z");
    // The object is const, and reading a key that is absent from a const object is undefined in
    // this JSON library. An unknown figure therefore has to be written as null, not left out.
    EXPECT_TRUE(json["lifeLeft"].is_null());
}

// The query answers identifiers one for one, unknown ones with the placeholder.
TEST(DriveHealthQuery, ResolvesIdentifiersTextAndSuggestions)
{
    FakeFiles files;
    auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::healthy);
    travel.name = "Travel";
    files.publish({travel, drive("Backup")}, noon() - 1min);

    // Callers match answers to identifiers by position, so the unknown one in the middle must
    // yield an entry. Leaving it out would give size 2 and move "disk6" into its place.
    const auto resolved = DriveHealthQuery::entities({"Backup", "nobody", "disk6"}, files.sources());
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_EQ(resolved[0].name, "Backup");
    EXPECT_EQ(resolved[1], DriveHealthEntity::placeholder("nobody"));
    EXPECT_EQ(resolved[1].name, "Unknown drive");
    // A placeholder claims nothing about health: it has the limited tier and no score.
    EXPECT_EQ(resolved[1].tier, Tier::limited);
    EXPECT_EQ(resolved[1].connection, "Not connected");
    EXPECT_FALSE(resolved[1].score.has_value());
    EXPECT_EQ(resolved[2].id, "usb:0781:5581:64000000000");

    // The explicit string_view picks the overload that searches by text. No match there gives an
    // empty list, not a placeholder.
    EXPECT_TRUE(DriveHealthQuery::entities(std::string_view("zzz"), files.sources()).empty());
    EXPECT_EQ(entityNames(DriveHealthQuery::suggestedEntities(files.sources())),
              (std::vector<std::string>{"Travel", "Backup"}));
    // The counter covers every query above, by identifier, by text and for suggestions.
    EXPECT_EQ(files.posts, 0) << "queries never ask for a refresh";
}

// What a name on the command line comes to: a key or id, an exact name, one match; else nothing or the candidates.
TEST(DriveHealthQuery, ResolveANameFromTheCommandLine)
{
    auto photosA = drive("A1", DriveSummary::Kind::usb);
    photosA.name = "Photos";
    auto photosB = drive("B2", DriveSummary::Kind::usb);
    photosB.name = "Photos";
    auto samsung = drive("S3");
    samsung.name = "Samsung T7";
    auto sandisk = drive("S4");
    sandisk.name = "SanDisk";
    const auto catalog = DriveCatalog::build(SharedState{noon(), {photosA, photosB, samsung, sandisk}}, {}, {}, noon());

    struct Case {
        const char* name;
        std::optional<std::string> found; // the id found; none: refused
        std::size_t candidates;
    };
    // "B2" is an id and finds its drive although the name Photos is shared. "Photos" is the exact
    // name of two drives, and "sa" is part of both Samsung T7 and SanDisk, so each gives 2
    // candidates. Blank text would match all four drives in a plain catalog search; here it must
    // find none, so that an empty argument never picks or offers a drive.
    const std::vector<Case> cases{
        {"B2", "B2", 0},           {"Samsung T7", "S3", 0}, {"samsung", "S3", 0}, {"Photos", std::nullopt, 2},
        {"sa", std::nullopt, 2},   {"nothing", std::nullopt, 0}, {"   ", std::nullopt, 0}, {"", std::nullopt, 0},
    };
    for (const auto& test : cases) {
        const auto resolution = DriveHealthQuery::resolve(test.name, catalog);
        if (test.found) {
            // The assertion ends the test when the variant holds something else. Without it,
            // std::get on the next line would throw.
            ASSERT_TRUE(std::holds_alternative<DriveCatalog::Item>(resolution)) << test.name;
            EXPECT_EQ(std::get<DriveCatalog::Item>(resolution).drive.id, *test.found);
        } else if (test.candidates > 0) {
            ASSERT_TRUE(std::holds_alternative<DriveHealthQuery::Ambiguous>(resolution)) << test.name;
            EXPECT_EQ(std::get<DriveHealthQuery::Ambiguous>(resolution).candidates.size(), test.candidates);
        } else {
            EXPECT_TRUE(std::holds_alternative<DriveHealthQuery::NoDrive>(resolution)) << test.name;
        }
    }
}

// The three health actions over one catalog, live and stale.
TEST(DriveHealthIntents, AnswerFromTheCatalog)
{
    FakeFiles files;
    const auto watchAway = drive("Archive", DriveSummary::Kind::thunderbolt, Tier::watch);
    files.publish({drive("Backup")}, noon() - 1min);
    files.remember(watchAway, noon() - 26h);

    // A drive can be asked about by name while it is away. The answer then comes from the memory
    // and says when it was last seen.
    const auto health = GetDriveHealthIntent{"Archive"}.perform(files.sources());
    ASSERT_TRUE(health.ok());
    EXPECT_EQ(health.value().drives.front().name, "Archive");
    EXPECT_TRUE(health.value().text.starts_with("Archive is worth watching. Health score 90. Not connected. Last seen "));
    EXPECT_FALSE(GetDriveHealthIntent{"nobody"}.perform(files.sources()).ok());
    EXPECT_EQ(GetDriveHealthIntent{"nobody"}.perform(files.sources()).error(), IntentProblem::unknownDrive());

    const auto connectedOnly = GetAllDrivesIntent{false, false}.perform(files.sources());
    // The first flag asks for the drives that are away. Without it Archive is missing from both
    // the list and the text; with it, it is in both.
    EXPECT_EQ(entityNames(connectedOnly.drives), (std::vector<std::string>{"Backup"}));
    EXPECT_EQ(connectedOnly.text, "Backup is healthy.");
    const auto withAway = GetAllDrivesIntent{true, false}.perform(files.sources());
    EXPECT_EQ(entityNames(withAway.drives), (std::vector<std::string>{"Backup", "Archive"}));
    EXPECT_EQ(withAway.text, "Backup is healthy. Not connected: Archive.");
    // Archive is at Watch, but it is away and the state is live, so it does not count yet.
    EXPECT_TRUE(DrivesNeedingAttentionIntent{}.perform(files.sources()).drives.empty());

    // Stale: every drive is told as last seen, and the away one at Watch counts.
    files.state->date = noon() - 2h;
    // Two hours are 7200 s, beyond the limit of 4200 s. Backup was only published and never
    // remembered, so it disappears with the state. Archive is listed although away drives were not
    // asked for, because a stale answer has nothing else to tell.
    const auto stale = GetAllDrivesIntent{false, false}.perform(files.sources());
    EXPECT_FALSE(stale.live);
    EXPECT_EQ(entityNames(stale.drives), (std::vector<std::string>{"Archive"}));
    const auto attention = DrivesNeedingAttentionIntent{}.perform(files.sources());
    EXPECT_EQ(entityNames(attention.drives), (std::vector<std::string>{"Archive"}));
    // The dialog alone is the answer's text, live or stale, with or without the drives away.
    for (const bool live : {true, false}) {
        files.state->date = live ? noon() - 1min : noon() - 2h;
        for (const bool includeAway : {false, true}) {
            // Loading with no wait keeps the stale rounds from moving the fake clock, so the ages
            // in the texts stay the same.
            const auto catalog = DriveCatalog::load(files.sources(), false, 0);
            // Both ways of making the text get the same catalog. This keeps the short path from
            // drifting away from the full answer in any of the four combinations.
            EXPECT_EQ(GetAllDrivesIntent::dialog(includeAway, catalog),
                      GetAllDrivesIntent::answer(includeAway, catalog).text)
                << live << includeAway;
        }
    }
    files.state->date = noon() - 2h;
    // A stale answer opens with the time of the last look, so that the old tier which follows is
    // not taken for a new one.
    EXPECT_TRUE(attention.text.starts_with("Pelloran last looked ")) << attention.text;
    EXPECT_TRUE(attention.text.ends_with(" Archive needs a look.")) << attention.text;
}

TEST(IntentProblem, MessagesByCase)
{
    struct Case {
        IntentProblem problem;
        const char* message;
    };
    // The flag of cannotEject chooses between a refusal and the news that the drive can already be
    // unplugged. The text given to ejectFailed is passed through as it is, percent signs included.
    const std::vector<Case> cases{
        {IntentProblem::notConnected("Travel"), "Travel isn’t connected."},
        {IntentProblem::startupDisk("Macintosh HD"), "Macintosh HD is the startup disk. Pelloran never ejects it."},
        {IntentProblem::cannotEject("Travel", false), "Pelloran can’t eject Travel: nothing on it is mounted."},
        {IntentProblem::cannotEject("Travel", true), "Travel isn’t mounted, so it’s already safe to unplug."},
        {IntentProblem::partOfRAID("Member"),
         "Member is part of a RAID set Pelloran can’t see whole, and it never ejects part of a set. Eject the set in Finder."},
        {IntentProblem::checking("Travel"), "A health check is using Travel. Let it finish, then eject it."},
        {IntentProblem::ejecting("Mirror"), "Pelloran is already ejecting Mirror."},
        {IntentProblem::ejectFailed("%@ 100% verbatim"), "%@ 100% verbatim"},
        {IntentProblem::unknownDrive(), "Pelloran doesn’t know that drive. Choose one of the drives Pelloran shows."},
        {IntentProblem::appNotReady(),
         "Pelloran needs to be open to eject a drive. Open Pelloran, then run the shortcut again."},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.problem.message(), test.message);
        // Each kind has to survive the way to its raw value and back, so a new kind needs an entry
        // in both directions.
        EXPECT_EQ(IntentProblem::kindFromRawValue(test.problem.rawValue()), test.problem.kind);
    }
    // Equality has to look at the flag too, since the two lead to opposite messages.
    EXPECT_NE(IntentProblem::cannotEject("Travel", false), IntentProblem::cannotEject("Travel", true));

    // Set only after the table, which expects the default words "shortcut" and "Finder". From here
    // to the end of the test the host wording applies: "command" and "file manager".
    TestSupport::ScopedWording host(Support::Wording::host);
    EXPECT_EQ(IntentProblem::appNotReady().message(),
              "Pelloran needs to be open to eject a drive. Open Pelloran, then run the command again.");
    EXPECT_EQ(IntentProblem::partOfRAID("md0").message(),
              "md0 is part of a RAID set Pelloran can’t see whole, and it never ejects part of a set. Eject the set in the "
              "file manager.");
}

TEST(PelloranShortcuts, FiveShortcutsAttentionFirst)
{
    // The argument is put wherever a phrase names a drive, so the marker shows up unchanged in the
    // phrases below.
    const auto shortcuts = PelloranShortcuts::appShortcuts("<drive>");
    std::vector<std::string> commands;
    for (const auto& shortcut : shortcuts) commands.push_back(shortcut.command);
    // The order is part of the contract: the checks below pick shortcuts by position, with
    // attention at 0, health at 1 and eject at 4.
    EXPECT_EQ(commands, (std::vector<std::string>{"attention", "health", "all", "open", "eject"}));
    EXPECT_EQ(shortcuts[0].shortTitle, "Drives Needing Attention");
    EXPECT_EQ(shortcuts[0].phrases.front(), "Check my drives with Pelloran");
    EXPECT_EQ(shortcuts[1].phrases[1], "Get the health of <drive> in Pelloran");
    EXPECT_EQ(shortcuts[4].phrases, (std::vector<std::string>{"Eject <drive> with Pelloran", "Eject a drive with Pelloran"}));
}
