/*
 * Checks where Paths puts its folders and how it prepares a private one. The folder tests set the
 * environment variables and compare the results, going down the order PELLORAN_HOME, the XDG
 * variables, HOME and the password database. The last test works on real folders and reads their
 * modes back with stat.
 */
#include "Platform/Paths.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ScopedEnvironment;
namespace fs = std::filesystem;

TEST(Paths, PelloranHomeMovesEveryFolder)
{
    ScopedEnvironment home("PELLORAN_HOME", "/tmp/ph");
    EXPECT_EQ(Paths::configFolder(), fs::path("/tmp/ph/config"));
    EXPECT_EQ(Paths::dataFolder(), fs::path("/tmp/ph/data"));
    EXPECT_EQ(Paths::groupContainer(), fs::path("/tmp/ph/data/group"));
    EXPECT_EQ(Paths::runtimeFolder(), fs::path("/tmp/ph/runtime"));
}

TEST(Paths, FollowsTheXDGFolders)
{
    // PELLORAN_HOME has to be cleared first, as it would override the rest. The config folder then
    // comes from HOME, the data folder from its own variable, and the relative runtime path is
    // passed over.
    ScopedEnvironment home("PELLORAN_HOME", std::nullopt), user("HOME", "/home/ada"),
        config("XDG_CONFIG_HOME", std::nullopt), data("XDG_DATA_HOME", "/srv/data"),
        runtime("XDG_RUNTIME_DIR", "relative/not/allowed");
    EXPECT_EQ(Paths::configFolder(), fs::path("/home/ada/.config/pelloran"));
    EXPECT_EQ(Paths::dataFolder(), fs::path("/srv/data/pelloran"));
    EXPECT_EQ(Paths::runtimeFolder().parent_path(), fs::path("/tmp"));
}

// Without HOME (a service, a login that sets none) the folders lie in the
// home the password database gives this user, never in a shared folder.
TEST(Paths, WithoutHomeTheUsersAccountNamesIt)
{
    const auto account = Paths::passwordDatabaseHome(::getuid());
    ASSERT_TRUE(account.has_value()) << "the user running the tests has an account";
    ScopedEnvironment home("PELLORAN_HOME", std::nullopt), user("HOME", std::nullopt),
        config("XDG_CONFIG_HOME", std::nullopt), data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(Paths::configFolder(), *account / ".config" / "pelloran");
    EXPECT_EQ(Paths::dataFolder(), *account / ".local" / "share" / "pelloran");
    EXPECT_EQ(Paths::autostartFolder(), *account / ".config" / "autostart");
    // This sets HOME a second time while `user` is still alive; locals are destroyed in reverse
    // order, so this one ends first.
    ScopedEnvironment relative("HOME", "not/absolute");
    EXPECT_EQ(Paths::configFolder(), *account / ".config" / "pelloran") << "a relative HOME counts as none";
    // The cast wraps: with a 32-bit uid_t, -2 becomes 4294967294, an id expected to have no
    // account.
    EXPECT_FALSE(Paths::passwordDatabaseHome(static_cast<uid_t>(-2)).has_value()) << "no account, no home";
}

TEST(Paths, PrivateFoldersAreMadeClosedAndLinksRefused)
{
    TestSupport::TemporaryFolder folder;
    // The parents a and a/b do not exist yet either, so the call has to make the whole chain.
    const auto made = folder / "a/b/runtime";
    ASSERT_TRUE(Paths::ensurePrivateFolder(made).ok());
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto open = folder / "open";
    fs::create_directory(open);
    // Set explicitly because the umask would trim the mode at creation. A folder that is already
    // there and too open is tightened to 0700, not refused.
    fs::permissions(open, fs::perms::all);
    ASSERT_TRUE(Paths::ensurePrivateFolder(open).ok());
    ASSERT_EQ(::stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto link = folder / "link";
    // The link leads to the folder that passed above, so only the link itself can be the reason
    // for the refusal.
    fs::create_directory_symlink(made, link);
    const auto refused = Paths::ensurePrivateFolder(link);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("not a folder of its own"), std::string::npos);
}
