/*
 * Runs the command-line front end to end and checks its exit status, its printed text or JSON, and
 * what it asks of the application. The Front helper builds the services anew for a run over the
 * same fake files, while its lists of messages, launches and eject requests keep growing over a
 * whole test. Most tests start from frontWithDrives(), whose drive order and names they rely on;
 * the others fill an empty Front with just the drives they need. Tests that change the
 * application's language hold a ScopedLocale, because that setting outlives a single run.
 */
#include "Pelloran/state/intents/ShortcutsFront.h"

#include "DriveKit/model/LinkInfo.h"
#include "IntentFixtures.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/state/shell/AppLink.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>

using namespace Pelloran;
using namespace IntentFixtures;
using namespace std::chrono_literals;

namespace {

// The front over substitute files, a substitute running application and no terminal.
struct Front {
    FakeFiles files;
    // Holds only messages that were accepted; a send that fails leaves it unchanged.
    std::vector<InstanceChannel::Message> sent;
    // The argument list of each launch, made when no running copy took the message.
    std::vector<std::vector<std::string>> started;
    std::vector<EjectDriveIntent::Request> ejectRequests;
    bool appRuns = true;

    // The callbacks point into this object but live only as long as this call, so a Front can
    // still be returned by value from a helper. The lists are not cleared between runs: a test
    // that counts entries must count those of its earlier runs too.
    ShortcutsFront::Outcome run(std::vector<std::string> arguments)
    {
        ShortcutsFront::Services services;
        services.catalog = files.sources();
        services.open.send = [this](const InstanceChannel::Message& message)
            -> Support::Result<void, InstanceChannel::SendFailure> {
            if (!appRuns) return Support::failure(InstanceChannel::SendFailure{false, "no running copy answers"});
            sent.push_back(message);
            return {};
        };
        services.open.startApplication = [this](const std::vector<std::string>& launched)
            -> Support::Result<void, std::string> {
            started.push_back(launched);
            return {};
        };
        // Answers both steps with success and ignores appRuns, so an eject succeeds here whatever
        // that flag says. With canAsk false below, the command needs --yes to get past the
        // confirmation.
        services.askToEject = [this](const EjectDriveIntent::Request& request)
            -> Support::Result<EjectDriveIntent::Answer, InstanceChannel::SendFailure> {
            ejectRequests.push_back(request);
            return EjectDriveIntent::Answer{request.name + " is ejected.", std::nullopt};
        };
        services.canAsk = [] { return false; };
        services.ask = [](const std::string&) { return std::optional<std::string>(); };
        return ShortcutsFront::run(arguments, services);
    }
};

// The published order matters: tests read Travel at index 1, and Archive follows the four
// published drives at index 4. The two drives named Photos are there for ambiguous names. Archive
// and Secret are only remembered, not published, which makes them away; Secret is hidden as well.
// The state is 30 seconds old, recent enough to count as live and to read “Checked just now”.
Front frontWithDrives()
{
    Front front;
    auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::watch);
    travel.name = "Travel";
    auto photos = drive("P1", DriveSummary::Kind::usb);
    photos.name = "Photos";
    auto photos2 = drive("P2", DriveSummary::Kind::thunderbolt);
    photos2.name = "Photos";
    front.files.publish({internalSSD(), travel, photos, photos2}, noon() - 30s);
    front.files.remember(drive("Archive", DriveSummary::Kind::thunderbolt, Tier::failing), noon() - 5h);
    front.files.remember(drive("Secret"), noon() - 5h);
    front.files.hidden = {"Secret"};
    return front;
}

} // namespace

// Each action's text answer, exit status and JSON, from the same files.
TEST(ShortcutsFront, ActionsAnswerFromTheSharedFiles)
{
    auto front = frontWithDrives();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    // Archive is at failing, yet “attention” names only Travel, because Archive is away. A drive
    // can be given by name or by id with the same answer. A drive that can't be found is a
    // problem, while a missing drive, a surplus word or an option that belongs to another action
    // is a usage error; both leave the output empty and put their text in `errors`.
    const std::vector<Case> cases{
        {{"attention"}, ShortcutsFront::answered, "Travel needs a look.\n"},
        {{"health", "Travel"}, ShortcutsFront::answered,
         "Travel is worth watching. Health score 90. Connected over USB. Checked just now.\n"},
        {{"health", "usb:0781:5581:64000000000"}, ShortcutsFront::answered,
         "Travel is worth watching. Health score 90. Connected over USB. Checked just now.\n"},
        {{"all"}, ShortcutsFront::answered,
         "Internal SSD is healthy. Travel is worth watching. Photos is healthy. Photos is healthy.\n"},
        {{"all", "--include-away"}, ShortcutsFront::answered,
         "Internal SSD is healthy. Travel is worth watching. Photos is healthy. Photos is healthy. Not connected: Archive.\n"},
        {{"health", "Secret"}, ShortcutsFront::problem, ""},
        {{"health"}, ShortcutsFront::usage, ""},
        {{"all", "extra"}, ShortcutsFront::usage, ""},
        {{"attention", "--yes"}, ShortcutsFront::usage, ""},
        {{"open", "Travel", "--include-away"}, ShortcutsFront::usage, ""},
        {{"frobnicate"}, ShortcutsFront::usage, ""},
        {{"all", "--bogus"}, ShortcutsFront::usage, ""},
        {{}, ShortcutsFront::usage, ""},
    };
    for (const auto& test : cases) {
        const auto outcome = front.run(test.arguments);
        const auto shown = fmt::format("{}", fmt::join(test.arguments, " "));
        EXPECT_EQ(outcome.status, test.status) << shown << "\n" << outcome.errors;
        EXPECT_EQ(outcome.output, test.output) << shown;
        if (test.status != ShortcutsFront::answered) {
            EXPECT_FALSE(outcome.errors.empty()) << shown;
        }
    }
    // A hidden drive gets the answer of an unknown one, so the message does not reveal that it was
    // remembered.
    EXPECT_EQ(front.run({"health", "Secret"}).errors,
              "pelloran-shortcuts: Pelloran doesn’t know that drive. Choose one of the drives Pelloran shows.\n");
    // None of the runs so far asked for a refresh. The one that does comes last, since sleeps made
    // while waiting move the fake clock and would age the files for later cases.
    EXPECT_EQ(front.files.posts, 0);
    front.run({"attention", "--refresh-first"});
    EXPECT_EQ(front.files.posts, 1);
}

TEST(ShortcutsFront, JsonGivesTheEntitiesFields)
{
    auto front = frontWithDrives();
    const auto all = nlohmann::json::parse(front.run({"--json", "all", "--include-away"}).output);
    EXPECT_EQ(all["live"], true);
    // Four published drives and Archive; the hidden one is left out even with --include-away.
    ASSERT_EQ(all["drives"].size(), 5u);
    EXPECT_EQ(all["drives"][1]["id"], "usb:0781:5581:64000000000");
    EXPECT_EQ(all["drives"][1]["needsAttention"], true);
    EXPECT_EQ(all["drives"][4]["name"], "Archive");
    EXPECT_EQ(all["drives"][4]["isConnected"], false);

    // --json is accepted after the action as well as before it, and the spoken answer is the same
    // text as the drive's own summary.
    const auto one = nlohmann::json::parse(front.run({"health", "--json", "Archive"}).output);
    EXPECT_EQ(one["drive"]["tier"], "failing");
    EXPECT_EQ(one["dialog"], one["drive"]["summary"]);

    // With --json a problem is written to the output as JSON under a fixed name, and the exit
    // status still says that it failed.
    const auto problem = front.run({"--json", "health", "nobody"});
    EXPECT_EQ(problem.status, ShortcutsFront::problem);
    EXPECT_EQ(nlohmann::json::parse(problem.output)["problem"], "unknownDrive");

    // Stale files: the answer says it is the last known state.
    front.files.state->date = noon() - 2h;
    // Both parts come from the remembered drives: the state is 2 hours old, but Archive was last
    // seen 5 hours ago, so “5 hours ago” is said. Travel is not named although the old state has
    // it at watch, since nothing remembered it.
    const auto stale = nlohmann::json::parse(front.run({"--json", "attention"}).output);
    EXPECT_EQ(stale["live"], false);
    EXPECT_EQ(stale["dialog"], "Pelloran last looked 5 hours ago. Archive needs attention.");
}

// A drive the application lists as away (its hand-over kept what it read,
// but it did not come back) is not connected, as the window and the tray
// say: the front asks the same rule of the shared state.
TEST(ShortcutsFront, ADriveTheApplicationListsAsAwayIsNotConnected)
{
    auto front = frontWithDrives();
    auto& travel = front.files.state->drives[1];
    // Guards the index above: with another order the wrong drive would be marked away.
    ASSERT_EQ(travel.name, "Travel");
    // Away drives are matched by their USB key, which is a different field from the known key used
    // to remember them.
    front.files.state->awayUSBKeys = {*travel.usbKey};
    // Gives the drive its last-seen time: the answer says 3 minutes, not the 30 seconds of the
    // published state.
    front.files.remember(travel, noon() - 3min);

    const auto health = front.run({"health", "Travel"});
    EXPECT_EQ(health.status, ShortcutsFront::answered) << health.errors;
    EXPECT_EQ(health.output, "Travel is worth watching. Health score 90. Not connected. Last seen 3 minutes ago.\n");
    EXPECT_EQ(front.run({"attention"}).output, "No drive needs attention.\n") << "connected drives only, as the window";

    const auto all = nlohmann::json::parse(front.run({"--json", "all", "--include-away"}).output);
    const auto& drives = all["drives"];
    const auto found = std::find_if(drives.begin(), drives.end(), [](const auto& drive) { return drive["name"] == "Travel"; });
    ASSERT_NE(found, drives.end());
    EXPECT_EQ((*found)["isConnected"], false);
    // Travel is now both in the published state and among the remembered drives, and the two must
    // be merged into one entry.
    EXPECT_EQ(std::count_if(drives.begin(), drives.end(), [](const auto& drive) { return drive["name"] == "Travel"; }), 1)
        << "listed once";
    EXPECT_EQ(front.run({"all"}).output, "Internal SSD is healthy. Photos is healthy. Photos is healthy.\n");
}

// A drive remembered by an app that ran in Arabic, asked of by a script in
// English: the connection is made again in English from the figure its link
// keeps (10 Gb/s, not ١٠ between direction marks), and no --json answer, in
// either language, holds a direction mark: a script would read it as part of
// the value.
TEST(ShortcutsFront, ARecordWrittenInArabicAnswersInTheReadersLanguage)
{
    TestSupport::ScopedLocale english("en_US"); // and English again afterwards
    Front front;
    // Must come before the link is made, because the link text is written in the language in use
    // at that moment.
    AppLanguage::use("ar");
    auto work = usbDrive("disk4", "0781:5581:64000000000", Tier::healthy);
    work.name = "Work";
    work.link = DriveKit::LinkInfo::usb(10'000'000'000).current;
    work.ceilingMBps = 1000;
    // Checks the premise: if the text were written with Latin digits, the English answers below
    // would prove nothing.
    ASSERT_NE(work.link->find("\u0661\u0660"), std::string::npos) << "written as Arabic writes it: " << *work.link;
    front.files.remember(work, noon() - 2h);
    // Looks for the UTF-8 bytes of Unicode's invisible direction characters: isolates,
    // left-to-right, right-to-left and Arabic letter marks, embeddings and the character that ends
    // them.
    const auto hasMark = [](const std::string& output) {
        for (const char* mark : {"\u2066", "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\u061C", "\u202A",
                                 "\u202B", "\u202C"}) {
            if (output.find(mark) != std::string::npos) return true;
        }
        return false;
    };
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--json", "drives"}, {"--json", "health", "Work"}}) {
        const auto outcome = front.run(arguments);
        EXPECT_EQ(outcome.status, ShortcutsFront::answered) << outcome.errors;
        EXPECT_FALSE(hasMark(outcome.output)) << "in Arabic: " << outcome.output;
    }

    // The record is not written again after the switch, so an English connection can only come
    // from the link's figure.
    AppLanguage::use("en");
    const auto drives = front.run({"drives"});
    // A no-break space stands between the number and its unit, so a comparison with a plain space
    // would fail.
    EXPECT_EQ(drives.output, "Work · Not connected · USB · 10\u00A0Gb/s · id usb:0781:5581:64000000000\n");
    const auto health = front.run({"--json", "health", "Work"});
    ASSERT_EQ(health.status, ShortcutsFront::answered) << health.errors;
    EXPECT_EQ(nlohmann::json::parse(health.output)["drive"]["connection"], "USB · 10\u00A0Gb/s");
    EXPECT_FALSE(hasMark(health.output)) << health.output;
}

// Open: the drive's link to the running copy; with none running the
// application is started with it; a name for several drives is refused with
// the candidates.
TEST(ShortcutsFront, OpenReachesTheApplication)
{
    auto front = frontWithDrives();
    // The name is matched without regard to case, and the link carries the drive's id instead of
    // the typed word.
    EXPECT_EQ(front.run({"open", "travel"}).status, ShortcutsFront::answered);
    ASSERT_EQ(front.sent.size(), 1u);
    ASSERT_EQ(front.sent[0].links.size(), 1u);
    const auto link = AppLink::parse(front.sent[0].links[0]);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, AppLink::Kind::drive);
    EXPECT_EQ(link->id, "usb:0781:5581:64000000000");

    const auto ambiguous = front.run({"open", "Photos"});
    EXPECT_EQ(ambiguous.status, ShortcutsFront::problem);
    EXPECT_NE(ambiguous.errors.find("“Photos” matches more than one drive."), std::string::npos) << ambiguous.errors;
    // A candidate line is indented by two spaces and ends with the id, which is what the user can
    // type to name that drive alone, as the run with P2 does.
    EXPECT_NE(ambiguous.errors.find("  Photos · Healthy · USB · id P1\n"), std::string::npos) << ambiguous.errors;
    EXPECT_NE(ambiguous.errors.find("  Photos · Healthy · Thunderbolt · id P2\n"), std::string::npos) << ambiguous.errors;
    EXPECT_EQ(front.sent.size(), 1u) << "nothing sent for an ambiguous name";
    EXPECT_EQ(front.run({"open", "P2"}).status, ShortcutsFront::answered);

    // From here on sending fails, so the front must fall back to starting the application with the
    // link as its only argument. Archive also shows that an away drive can be opened.
    front.appRuns = false;
    EXPECT_EQ(front.run({"open", "Archive"}).status, ShortcutsFront::answered);
    ASSERT_EQ(front.started.size(), 1u);
    EXPECT_EQ(front.started[0], (std::vector<std::string>{"pelloran://drive?id=Archive"}));
}

TEST(ShortcutsFront, HelpListsEveryActionWithItsPhrases)
{
    auto front = frontWithDrives();
    const auto help = front.run({"--help"});
    EXPECT_EQ(help.status, ShortcutsFront::answered);
    // Searched for as fragments, so the layout around them may change; the option lists after each
    // action may not.
    for (const char* expected : {"attention [--refresh-first]", "health <drive> [--refresh-first]",
                                 "all [--include-away] [--refresh-first]", "open <drive>", "eject <drive> [--yes]",
                                 "“Get the health of <drive> in Pelloran”", "Drives Needing Attention: Get drives needing attention"}) {
        EXPECT_NE(help.output.find(expected), std::string::npos) << expected << "\n" << help.output;
    }
    // The bare word and the option must give the same text, down to the last character.
    EXPECT_EQ(front.run({"help"}).output, help.output);
    // A script tests the exit status: the help says what each one means.
    for (const char* expected : {"Exit status:\n", "  0  The action answered.\n",
                                 "  1  The action couldn’t answer; standard error says why.\n",
                                 "  2  The command line isn’t one this program knows.\n",
                                 "  3  Nothing was done: the confirmation was declined, or couldn’t be asked.\n"}) {
        EXPECT_NE(help.output.find(expected), std::string::npos) << expected << "\n" << help.output;
    }
}

// A drive is named by a word of its main volume's name, not of its other
// volumes' names, and the help says so in every language: a user who names a
// drive by its second volume, as a help promising "volume" led them to, is
// told the drive is unknown.
TEST(ShortcutsFront, HelpSaysAVolumeNamesItsDriveOnlyAsItsMainVolume)
{
    // Starts empty on purpose: frontWithDrives() remembers a drive called Archive, which would
    // answer to the name that must stay unknown here.
    Front front;
    auto studio = drive("S1", DriveSummary::Kind::usb);
    studio.name = "Samsung T7";
    studio.volumeName = "Studio";
    // The main volume is in the list too, so “Studio” succeeds through volumeName and not for want
    // of other volumes, while “Archive”, a word of the second volume's name only, fails.
    for (const char* volume : {"Studio", "Archive 2019"}) {
        DriveSummary::VolumeInfo info;
        info.name = volume;
        info.mountPoint = std::string("/media/user/") + volume;
        studio.volumes.push_back(info);
    }
    front.files.publish({internalSSD(), studio}, noon() - 30s);
    EXPECT_EQ(front.run({"health", "Studio"}).status, ShortcutsFront::answered);
    EXPECT_EQ(front.run({"health", "Archive"}).status, ShortcutsFront::problem);

    const std::map<std::string, std::string> mainVolumes{
        {"en", "main volume’s name"}, {"de", "Hauptvolumes"},  {"es", "volumen principal"},
        {"fr", "volume principal"},  {"ja", "メインボリューム"}, {"ko", "기본 볼륨"},
        {"zh-Hans", "主宗卷"},        {"hi", "मुख्य वॉल्यूम"},   {"th", "วอลุ่มหลัก"},
        {"ar", "وحدة التخزين الرئيسية"},
    };
    TestSupport::ScopedLocale english("en_US"); // and English again afterwards
    for (const auto& [code, name] : AppLanguage::supported()) {
        // A language added to the application needs its phrase in the table above; without one the
        // test stops here, before at() would throw.
        ASSERT_TRUE(mainVolumes.contains(code)) << code;
        AppLanguage::use(code);
        const auto help = front.run({"--help"}).output;
        EXPECT_NE(help.find(mainVolumes.at(code)), std::string::npos)
            << name << " names no “" << mainVolumes.at(code) << "”:\n" << help;
    }
}

// An error that repeats an argument repeats no control character (a terminal
// acts on escape sequences, bells and carriage returns) and no byte that is
// not UTF-8, and a long argument only in part.
TEST(ShortcutsFront, ErrorsRepeatArgumentsWithoutControlCharactersAndCut)
{
    auto front = frontWithDrives();
    const std::string huge(100 * 1024, 'x');
    // The limit counts characters before the ellipsis. Leading dashes are part of the count, which
    // is why the “--” case below expects two fewer x's.
    const std::string cut = std::string(ShortcutsFront::echoedCharacters, 'x') + "\u2026";
    struct Case {
        std::vector<std::string> arguments;
        std::string echo;
    };
    // Only the control characters go, the printable rest of an escape sequence stays: ESC and BEL
    // vanish from the first argument and “]0;ownedfrob[2J” is left. The bytes C2 9B are a control
    // character written in UTF-8, FF and C0 are never valid in it, and ß and Ä must survive. Some
    // literals are split in two because a hex escape takes in all the hex digits that follow:
    // “\x07f” would be a single character. In the last case the error repeats the action, not the
    // argument with the escape.
    const std::vector<Case> cases{
        {{"\x1b]0;owned\x07" "frob\x1b[2J"}, "“]0;ownedfrob[2J”"},
        {{"all", "--be\rll\x7f"}, "“--bell”"},
        {{"frob\xc2\x9b" "31m\xff\xc0\x9b"}, "“frob31m”"},
        {{"Straße\tÄ"}, "“StraßeÄ”"},
        {{huge}, "“" + cut + "”"},
        {{"--" + huge}, "“--" + std::string(ShortcutsFront::echoedCharacters - 2, 'x') + "\u2026”"},
        {{"health", "\x1b[31mnobody", "extra"}, "“health”"},
    };
    for (const auto& test : cases) {
        const auto outcome = front.run(test.arguments);
        EXPECT_EQ(outcome.status, ShortcutsFront::usage);
        EXPECT_NE(outcome.errors.find(test.echo), std::string::npos) << outcome.errors.substr(0, 300);
        // Newlines are allowed, as the error ends its lines with them. The cast matters where char
        // is signed: the bytes of “ or Ä would be negative there and count as below 0x20.
        const auto control = std::find_if(outcome.errors.begin(), outcome.errors.end(), [](char c) {
            return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f);
        });
        EXPECT_EQ(control, outcome.errors.end()) << "a control character in the error";
        // Bounds the whole message in bytes, so a 100 KiB argument can't get in by another way
        // than the quoted echo.
        EXPECT_LT(outcome.errors.size(), 400u);
    }
}

// Identical drives in identical enclosures share a known key, so that key
// names them all: every action lists them, each with the id that names it
// alone, and acts on none; that id then reaches the one drive.
TEST(ShortcutsFront, AKeyIdenticalDrivesShareNamesThemAndActsOnNone)
{
    Front front;
    auto left = usbDrive("disk5", "1058:25A3:4000787030016", Tier::healthy);
    left.name = "Elements";
    auto right = usbDrive("disk6", "1058:25A3:4000787030016", Tier::healthy);
    right.name = "Elements";
    // Gives the second drive a USB key of its own, so the two stay separate drives although their
    // known keys are equal.
    right.usbKey = "0x14200000-" + std::to_string(right.capacityBytes);
    front.files.publish({internalSSD(), left, right}, noon() - 30s);
    const std::string shared = left.knownKey();
    // The rest of the test depends on this: with different keys the shared one would name a single
    // drive.
    ASSERT_EQ(shared, right.knownKey());

    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"health", shared}, {"open", shared}, {"eject", shared, "--yes"}}) {
        const auto outcome = front.run(arguments);
        EXPECT_EQ(outcome.status, ShortcutsFront::problem) << arguments[0];
        EXPECT_NE(outcome.errors.find("matches more than one drive"), std::string::npos) << outcome.errors;
        // The id shown is the disk's, not the usual known key, since the known key would lead back
        // to the same two drives.
        EXPECT_NE(outcome.errors.find("  Elements · Healthy · USB · 5 Gb/s · id disk5\n"), std::string::npos)
            << outcome.errors;
        EXPECT_NE(outcome.errors.find("  Elements · Healthy · USB · 5 Gb/s · id disk6\n"), std::string::npos)
            << outcome.errors;
    }
    EXPECT_TRUE(front.sent.empty()) << "nothing opened";
    // The eject was run with --yes, so it was the ambiguous key that stopped it and not a missing
    // confirmation; not even the prepare step was sent.
    EXPECT_TRUE(front.ejectRequests.empty()) << "nothing asked of the application";

    const auto listed = front.run({"drives"});
    EXPECT_NE(listed.output.find("id disk5\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("id disk6\n"), std::string::npos) << listed.output;
    const auto json = nlohmann::json::parse(front.run({"--json", "all"}).output);
    // The internal SSD comes first, then the two Elements in published order.
    ASSERT_EQ(json["drives"].size(), 3u);
    EXPECT_EQ(json["drives"][1]["id"], "disk5");
    EXPECT_EQ(json["drives"][2]["id"], "disk6");

    EXPECT_EQ(front.run({"eject", "disk6", "--yes"}).status, ShortcutsFront::answered);
    // The refused run above added nothing, so both entries belong to this eject. The two steps
    // must carry the same unambiguous id: with the shared key the application could not tell which
    // drive was confirmed.
    ASSERT_EQ(front.ejectRequests.size(), 2u) << "prepare, then eject";
    EXPECT_EQ(front.ejectRequests[0].id, "disk6");
    EXPECT_EQ(front.ejectRequests[1].id, "disk6");
    const auto one = nlohmann::json::parse(front.run({"--json", "health", "disk6"}).output);
    EXPECT_EQ(one["drive"]["id"], "disk6");
}
