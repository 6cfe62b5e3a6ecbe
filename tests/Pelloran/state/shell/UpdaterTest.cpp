/*
 * Checks when updates may run and how the updater passes state between the update framework, its
 * own settings and the dock. The rules take the application's info and the facts of the run and
 * give either a reason to stay off or none. Updater::start() applies them and only then asks its
 * factory for a framework, at most once in a run. The fixture supplies a simulated framework and a
 * recording dock, so a test can act from the framework's side and see what reaches the updater and
 * the icon.
 */
#include "Pelloran/state/shell/Updater.h"

#include "Platform/dock/RecordingDock.h"
#include "Platform/updates/SimulatedUpdateFramework.h"
#include "Support/Logger.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Off = UpdateRules::Off;

namespace {

// 32 bytes of key, base64.
const std::string goodKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Passes all the rules. The failing cases start from it and change one entry, so the reason they
// get can be traced to that entry.
nlohmann::json goodInfo()
{
    return {{UpdateRules::feedKey, "https://updates.example.org/pelloran/feed.xml"},
            {UpdateRules::publicKeyKey, goodKey},
            {UpdateRules::installerServiceKey, true}};
}

// Returns a changed copy of the good info. A discarded value removes the key, whatever else is
// given replaces the entry, including a value of the wrong type such as the number 1 for the feed.
nlohmann::json infoWith(const char* key, nlohmann::json value)
{
    auto info = goodInfo();
    // Discarded is the state nlohmann uses for a failed parse, so it cannot be confused with a
    // value a case wants to store, as null could.
    if (value.is_discarded()) {
        info.erase(key);
    } else {
        info[key] = std::move(value);
    }
    return info;
}

const nlohmann::json removed = nlohmann::json(nlohmann::json::value_t::discarded);

// The order of the members matters: the policy is built from the dock, and the updater from both.
// Members are destroyed in reverse, so the updater goes before the things it was given. The
// callbacks capture this, so a fixture must stay where it was built and not be copied or moved.
struct UpdaterFixture {
    Platform::RecordingDock dock;
    std::vector<DockPolicy::Window> windows;
    DockPolicy policy{dock, [this] { return windows; }};
    // Null until start() has called the factory, so tests read it only after a start that was
    // allowed.
    Platform::SimulatedUpdateFramework* framework = nullptr; // owned by the updater once made
    int frameworksMade = 0;
    // Read at the moment the framework is made, so it has to be set before start().
    std::optional<std::string> failStart;
    Updater updater{policy, dock,
                    [this] {
                        ++frameworksMade;
                        auto made = std::make_unique<Platform::SimulatedUpdateFramework>();
                        if (failStart) made->failStart(*failStart);
                        // The plain pointer is taken before the return hands ownership to the
                        // updater; afterwards the fixture has no other way to reach the framework.
                        framework = made.get();
                        return made;
                    },
                    nullptr};
};

} // namespace

TEST(UpdateRules, TheFirstRuleThatFailsSwitchesUpdatesOff)
{
    struct Case {
        const char* name;
        nlohmann::json info;
        UpdateRules::RunFacts facts;
        // No value means that updates may run.
        std::optional<Off> off;
    };
    // Each run fact is set alone once, which shows that any one of them is enough. The keys of 31,
    // 32 and 33 bytes are all 44 characters of base64, with two, one and no padding signs, so the
    // length of the text cannot tell them apart and the decoded size has to be checked. A scheme
    // in capitals is refused although it names the same protocol, so the comparison is exact.
    const std::vector<Case> cases{
        {"everything in place", goodInfo(), {}, std::nullopt},
        {"under tests", goodInfo(), {true, false, false, false}, Off::notAnAppRun},
        {"a render run", goodInfo(), {false, true, false, false}, Off::notAnAppRun},
        {"the scan demo", goodInfo(), {false, false, true, false}, Off::notAnAppRun},
        {"another copy runs", goodInfo(), {false, false, false, true}, Off::notAnAppRun},
        {"the Linux build", UpdateRules::hostInfo(), {}, Off::noFeed},
        {"no feed", infoWith(UpdateRules::feedKey, removed), {}, Off::noFeed},
        {"an empty feed", infoWith(UpdateRules::feedKey, ""), {}, Off::noFeed},
        {"a feed that is no text", infoWith(UpdateRules::feedKey, 1), {}, Off::noFeed},
        {"a plain http feed", infoWith(UpdateRules::feedKey, "http://updates.example.org/feed.xml"), {}, Off::insecureFeed},
        {"a feed in capitals", infoWith(UpdateRules::feedKey, "HTTPS://updates.example.org/feed.xml"), {}, Off::insecureFeed},
        {"a feed without host", infoWith(UpdateRules::feedKey, "https:///feed.xml"), {}, Off::insecureFeed},
        {"a feed that is no link", infoWith(UpdateRules::feedKey, "updates.example.org"), {}, Off::insecureFeed},
        {"no key", infoWith(UpdateRules::publicKeyKey, removed), {}, Off::noPublicKey},
        {"an empty key", infoWith(UpdateRules::publicKeyKey, ""), {}, Off::noPublicKey},
        {"a key of 31 bytes", infoWith(UpdateRules::publicKeyKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="), {}, Off::badPublicKey},
        {"a key of 33 bytes", infoWith(UpdateRules::publicKeyKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g"), {}, Off::badPublicKey},
        {"a key with a line break", infoWith(UpdateRules::publicKeyKey, "AAECAwQFBgcICQoLDA0ODxAREhMU\nFRYXGBkaGxwdHh8="), {}, Off::badPublicKey},
        {"a key that is no base64", infoWith(UpdateRules::publicKeyKey, "!!!!AwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="), {}, Off::badPublicKey},
        {"no installer service", infoWith(UpdateRules::installerServiceKey, removed), {}, Off::noInstallerService},
        {"the installer service as text", infoWith(UpdateRules::installerServiceKey, "true"), {}, Off::noInstallerService},
        {"the installer service off", infoWith(UpdateRules::installerServiceKey, false), {}, Off::noInstallerService},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(UpdateRules::check(each.info, each.facts), each.off) << each.name;
    }
}

TEST(UpdateRules, Base64IsReadStrictly)
{
    struct Case {
        std::string text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // Input comes in groups of four: "TQ==" carries one byte, "TWE=" two and "TWFu" three. "TWF"
    // is an incomplete group, and "T===" has only six bits, less than a byte. Padding may stand
    // only at the very end, which rules out "TQ=a" and "TQ==TWFu". Spaces and the "-" of the URL
    // alphabet are refused, not skipped.
    for (const auto& each : {Case{"", std::vector<std::uint8_t>{}}, Case{"TQ==", std::vector<std::uint8_t>{'M'}},
                             Case{"TWE=", std::vector<std::uint8_t>{'M', 'a'}}, Case{"TWFu", std::vector<std::uint8_t>{'M', 'a', 'n'}},
                             Case{"TWF", std::nullopt}, Case{"T===", std::nullopt}, Case{"TQ=a", std::nullopt},
                             Case{"TQ==TWFu", std::nullopt}, Case{"TW u", std::nullopt}, Case{"TW-u", std::nullopt}}) {
        EXPECT_EQ(UpdateRules::base64Decoded(each.text), each.bytes) << each.text;
    }
}

TEST(Updater, TheLinuxBuildNeverStartsAFramework)
{
    UpdaterFixture fixture;
    Support::ScopedMemoryLog log;
    fixture.updater.start(UpdateRules::hostInfo(), {});
    EXPECT_EQ(fixture.frameworksMade, 0);
    EXPECT_FALSE(fixture.updater.hasController());
    EXPECT_EQ(fixture.updater.offReason(), Off::noFeed);
    EXPECT_TRUE(log.sink().contains("updates off: noFeed"));
    // Both calls are made with no framework behind them. They must be harmless and leave no trace:
    // the switch still reads as off after it was set to on.
    fixture.updater.checkNow();
    fixture.updater.setAutomaticChecks(true);
    EXPECT_FALSE(fixture.updater.automaticChecks());
    EXPECT_FALSE(fixture.updater.canCheck());

    // With a feed but no framework on the system, updates stay off too.
    Platform::RecordingDock dock;
    DockPolicy policy(dock, {});
    // The info is good here, so the rules pass and the empty factory is what keeps updates off.
    // That is why the log line differs from the one above.
    Updater without(policy, dock, {}, nullptr);
    without.start(goodInfo(), {});
    EXPECT_FALSE(without.hasController());
    EXPECT_TRUE(log.sink().contains("no update framework on this system"));
}

TEST(Updater, AFrameworkThatFailsToStartLeavesUpdatesOff)
{
    UpdaterFixture fixture;
    fixture.failStart = "the installer service is missing";
    Support::ScopedMemoryLog log;
    fixture.updater.start(goodInfo(), {});
    EXPECT_EQ(fixture.frameworksMade, 1);
    EXPECT_FALSE(fixture.updater.hasController());
    EXPECT_TRUE(log.sink().contains("the update framework did not start: the installer service is missing"));
    // The failed start counts as the decision for this run, so a second call with the same good
    // info does not reach the factory again.
    fixture.updater.start(goodInfo(), {});
    EXPECT_EQ(fixture.frameworksMade, 1) << "decided once per run";
}

TEST(Updater, MirrorsTheFrameworksSettingsAndChecksOnlyWhenItCan)
{
    UpdaterFixture fixture;
    int changes = 0;
    fixture.updater.setOnChange([&changes] { ++changes; });
    fixture.updater.start(goodInfo(), {});
    ASSERT_TRUE(fixture.updater.hasController());
    ASSERT_TRUE(fixture.framework->started());
    EXPECT_TRUE(fixture.updater.canCheck());
    EXPECT_TRUE(fixture.updater.automaticChecks());
    // Start takes over both settings, whether it can check and whether it checks by itself, but
    // listeners hear of it once.
    EXPECT_EQ(changes, 1);

    // The value goes to the framework, which keeps the setting. The change after this one comes
    // from the framework's side and must reach the updater without any call to it.
    fixture.updater.setAutomaticChecks(false);
    EXPECT_FALSE(fixture.framework->automaticallyChecksForUpdates());
    EXPECT_FALSE(fixture.updater.automaticChecks());
    fixture.framework->changeAutomaticChecks(true); // changed inside the framework
    EXPECT_TRUE(fixture.updater.automaticChecks());

    fixture.updater.checkNow();
    EXPECT_EQ(fixture.framework->requestedChecks(), 1);
    // The count was 1 before this, and it must still be 1 after the next request.
    fixture.framework->changeCanCheck(false);
    EXPECT_FALSE(fixture.updater.canCheck());
    fixture.updater.checkNow();
    EXPECT_EQ(fixture.framework->requestedChecks(), 1) << "ignored while the framework cannot check";
}

TEST(Updater, AnOfferShowsTheIconWithABadgeUnlessTheUserAsked)
{
    UpdaterFixture fixture;
    Support::ScopedMemoryLog log;
    fixture.updater.start(goodInfo(), {});
    // Set before the check runs, so that the scheduled check has something to offer.
    fixture.framework->setUpdateWaiting(true);

    fixture.framework->runScheduledCheck();
    EXPECT_EQ(fixture.dock.activationPolicy(), Platform::ActivationPolicy::regular);
    EXPECT_EQ(fixture.dock.badge(), "1");
    EXPECT_EQ(fixture.dock.activations(), 0) << "no window: the application is not brought forward";
    EXPECT_TRUE(log.sink().contains("dock icon shown: update shown"));
    // Attending to the offer clears the badge only. The icon stays until the session finishes, and
    // then the application goes back to being an accessory.
    fixture.framework->userAttendsToUpdate();
    EXPECT_FALSE(fixture.dock.badge());
    fixture.framework->finishUpdateSession();
    EXPECT_EQ(fixture.dock.activationPolicy(), Platform::ActivationPolicy::accessory);
    EXPECT_FALSE(fixture.policy.updateShown());

    // The update is still waiting, so this is the same offer reached by the user's own request:
    // the icon is shown again, but without a badge.
    fixture.updater.checkNow();
    EXPECT_TRUE(fixture.policy.updateShown());
    EXPECT_FALSE(fixture.dock.badge()) << "a check the user asked for shows no badge";
    fixture.framework->finishUpdateSession();
    EXPECT_EQ(fixture.dock.activationPolicy(), Platform::ActivationPolicy::accessory);
}

TEST(Updater, TheSwitchExplainsItself)
{
    EXPECT_EQ(Updater::detail(true, "updates.example.org"),
              "Once a day, Pelloran asks updates.example.org whether there's a newer version.");
    EXPECT_EQ(Updater::detail(false, "updates.example.org"),
              "Pelloran looks only when you choose Check for Updates… in the Pelloran menu.");
    // The user name and the port are cut off, so the text shows the host alone. For an IPv6
    // address the brackets stay, because they separate its own colons from the one before a port.
    EXPECT_EQ(UpdateRules::secureFeedHost("https://user@updates.example.org:8443/feed.xml"), "updates.example.org");
    EXPECT_EQ(UpdateRules::secureFeedHost("https://[2001:db8::1]/feed"), "[2001:db8::1]");
    EXPECT_EQ(Updater::commandTitle(), "Check for Updates…");
}
