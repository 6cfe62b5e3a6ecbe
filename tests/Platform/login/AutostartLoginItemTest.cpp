/*
 * Checks two steps that build on each other: turning a command line into the Exec value of a
 * desktop entry, and writing or removing that entry as a login item. The login item tests hand a
 * temporary folder to the item, so switching it on and off touches nothing of the real user's
 * session. Which folder the environment selects is checked on its own, at the end.
 */
#include "Platform/login/AutostartLoginItem.h"
#include "Platform/login/DesktopEntry.h"
#include "Platform/Paths.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
namespace fs = std::filesystem;

TEST(DesktopEntry, ExecValuesQuoteAndEscapeWhatTheRulesAsk)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string fieldCode;
        std::optional<std::string> exec;
    };
    // A nullopt means that no Exec value exists for the arguments, as with a newline or tab. The
    // lone backslash before the e ends up as four: quoting makes it two, and the string value
    // doubles both. A percent sign is doubled because a single one starts a field code, and an
    // empty argument needs quotes to show up at all.
    const std::vector<Case> cases{
        {{"/usr/bin/pelloran", "--login-item"}, "", "/usr/bin/pelloran --login-item"},
        {{"/opt/My Apps/pelloran"}, "%u", R"("/opt/My Apps/pelloran" %u)"},
        // Inside quotes ", `, $ and \ take a backslash; then every backslash is doubled for the string value.
        {{R"(/tmp/a"b`c$d\e)"}, "", R"("/tmp/a\\"b\\`c\\$d\\\\e")"},
        {{"/home/100%/pelloran"}, "", "/home/100%%/pelloran"},
        {{"/tmp/semi;colon"}, "", R"("/tmp/semi;colon")"},
        {{""}, "", R"("")"},
        {{"/tmp/new\nline"}, "", std::nullopt},
        {{"/tmp/tab\there"}, "", std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(DesktopEntry::execValue(each.arguments, each.fieldCode), each.exec) << each.arguments[0];
    }
}

TEST(AutostartLoginItem, WritesAndRemovesTheAutostartEntry)
{
    TestSupport::TemporaryFolder folder;
    // The space in the path makes the Exec line depend on quoting, so this also covers the step
    // from execValue to the file.
    AutostartLoginItem item("/opt/Pelloran App/pelloran", folder / "autostart");
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true).ok());
    EXPECT_TRUE(item.isEnabled());
    const std::string text = TestSupport::readFile(item.entryPath());
    // Searching backwards from position 0 can match only at the very start, so the group header
    // has to be the first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/Pelloran App/pelloran\" --login-item\n"), std::string::npos) << text;

    ASSERT_TRUE(item.setEnabled(false).ok());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false).ok()) << "turning off twice is no error";
}

TEST(AutostartLoginItem, RefusesWhatCannotBeStarted)
{
    TestSupport::TemporaryFolder folder;
    struct Case {
        fs::path executable;
        const char* because;
    };
    // A bad path is accepted at construction and reported when the item is turned on. The newline
    // path is absolute, so it gets past the first complaint and fails for want of an Exec form.
    for (const auto& each : {Case{"", "the program's own path is unknown"}, Case{"relative/pelloran", "the program's own path is unknown"},
                             Case{"/tmp/bad\npath", "cannot stand in a desktop entry"}}) {
        AutostartLoginItem item(each.executable, folder / "autostart");
        const auto refused = item.setEnabled(true);
        ASSERT_FALSE(refused.ok()) << each.executable;
        EXPECT_NE(refused.error().find(each.because), std::string::npos) << refused.error();
        EXPECT_FALSE(item.isEnabled());
    }
}

TEST(AutostartLoginItem, FollowsTheAutostartFolderOfTheUser)
{
    // PELLORAN_HOME has to be out of the way here, because it wins over XDG_CONFIG_HOME, as the
    // second half shows.
    TestSupport::ScopedEnvironment home("PELLORAN_HOME", std::nullopt), config("XDG_CONFIG_HOME", "/home/ada/.cfg");
    EXPECT_EQ(Paths::autostartFolder(), fs::path("/home/ada/.cfg/autostart"));
    TestSupport::ScopedEnvironment moved("PELLORAN_HOME", "/tmp/ph");
    EXPECT_EQ(Paths::autostartFolder(), fs::path("/tmp/ph/autostart"));
}
