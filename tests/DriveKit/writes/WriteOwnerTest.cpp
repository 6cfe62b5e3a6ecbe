#include "DriveKit/writes/WriteOwner.h"
#include "Platform/processes/LinuxProgramLocations.h"
#include "Platform/processes/MacProgramLocations.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace DriveKit;

namespace {

struct PathCase {
    const char* path;
    WriteOwner owner;
};

} // namespace

TEST(WriteOwner, ClassifiesMacPaths)
{
    const Platform::MacProgramLocations mac;
    const std::string webContent =
        "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.WebContent.xpc/Contents/"
        "MacOS/com.apple.WebKit.WebContent";
    const PathCase cases[] = {
        {"/Applications/Safari.app/Contents/MacOS/Safari", WriteOwner::app("/Applications/Safari.app")},
        {"/Users/me/Apps/Thing.APP/Contents/MacOS/thing", WriteOwner::app("/Users/me/Apps/Thing.APP")},
        {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator",
         WriteOwner::app("/Applications/Xcode.app")},
        {"/System/Applications/Mail.app/Contents/MacOS/Mail", WriteOwner::app("/System/Applications/Mail.app")},
        {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
         WriteOwner::app("/System/Library/CoreServices/Finder.app")},
        {"/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app/Contents/MacOS/Safari",
         WriteOwner::app("/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app")},
        {"/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", WriteOwner::system()},
        {webContent.c_str(), WriteOwner::webPages()},
        {"/System/Library/Frameworks/WebKit.framework/Versions/A/WebKit", WriteOwner::system()},
        {"/Applications/Browser.app/Contents/Frameworks/WebKit.framework/XPCServices/Web.xpc/Contents/MacOS/Web",
         WriteOwner::app("/Applications/Browser.app")},
        {"/Library/Frameworks/WebKit.framework/XPCServices/Web.xpc/Web", WriteOwner::webPages()},
        {"/usr/bin/rsync", WriteOwner::system()},
        {"/usr/libexec/logd", WriteOwner::system()},
        {"/private/var/db/com.apple.xpc.roleaccountd.staging/helper", WriteOwner::system()},
        {"/usr/local/bin/rsync", WriteOwner::tool("/usr/local/bin/rsync")},
        {"/opt/homebrew/bin/ffmpeg", WriteOwner::tool("/opt/homebrew/bin/ffmpeg")},
        {"/system/foo", WriteOwner::tool("/system/foo")},
        {"", WriteOwner::system()},
    };
    for (const auto& c : cases) EXPECT_EQ(WriteOwner::fromPath(c.path, mac), c.owner) << c.path;
}

TEST(WriteOwner, ClassifiesLinuxPaths)
{
    const Platform::LinuxProgramLocations linux(Platform::DesktopApplications({"/usr/lib/firefox-esr", "/usr/bin/gnome-calculator"}));
    const PathCase cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr", WriteOwner::app("/usr/lib/firefox-esr")},
        {"/usr/bin/gnome-calculator", WriteOwner::app("/usr/bin/gnome-calculator")},
        {"/snap/firefox/4173/usr/lib/firefox/firefox", WriteOwner::app("/snap/firefox")},
        {"/opt/zoom/zoom", WriteOwner::app("/opt/zoom")},
        {"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", WriteOwner::webPages()},
        {"/usr/bin/rsync", WriteOwner::system()},
        {"/usr/lib/systemd/systemd-journald", WriteOwner::system()},
        {"/snap/snapd/21759/usr/lib/snapd/snapd", WriteOwner::system()},
        {"", WriteOwner::system()}, // kernel threads
        {"/usr/local/bin/rsync", WriteOwner::tool("/usr/local/bin/rsync")},
        {"/home/me/.cargo/bin/rg", WriteOwner::tool("/home/me/.cargo/bin/rg")},
    };
    for (const auto& c : cases) EXPECT_EQ(WriteOwner::fromPath(c.path, linux), c.owner) << c.path;
}

TEST(WriteOwner, KeysAndFileNames)
{
    struct Case {
        WriteOwner owner;
        const char* key;
        std::optional<std::string> fileName;
    };
    const Case cases[] = {
        {WriteOwner::app("/Applications/Safari.app"), "app:/Applications/Safari.app", "Safari"},
        {WriteOwner::app("/Users/me/Apps/Thing.APP"), "app:/Users/me/Apps/Thing.APP", "Thing"},
        {WriteOwner::app("/usr/lib/firefox-esr"), "app:/usr/lib/firefox-esr", "firefox-esr"},
        {WriteOwner::tool("/usr/local/bin/rsync"), "tool:/usr/local/bin/rsync", "rsync"},
        {WriteOwner::tool("/usr/local/bin/archive.tar"), "tool:/usr/local/bin/archive.tar", "archive.tar"},
        {WriteOwner::webPages(), "web", std::nullopt},
        {WriteOwner::system(), "system", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.owner.key(), c.key);
        EXPECT_EQ(c.owner.fileName(), c.fileName) << c.key;
        EXPECT_EQ(WriteOwner::fromKey(c.key), c.owner) << c.key;
    }
    // Empty paths make keys that name no owner.
    EXPECT_EQ(WriteOwner::app("").key(), "app:");
    EXPECT_EQ(WriteOwner::fromKey("app:"), std::nullopt);
    EXPECT_EQ(WriteOwner::fromKey("tool:"), std::nullopt);
    EXPECT_EQ(WriteOwner::fromKey("app:/x.app"), WriteOwner::app("/x.app"));
    EXPECT_EQ(WriteOwner::fromKey("tool:x"), WriteOwner::tool("x"));
    for (const char* key : {"Web", "System", "", "apps:/x", "tool", "webpages"}) {
        EXPECT_EQ(WriteOwner::fromKey(key), std::nullopt) << key;
    }

    // Owners tell apart by kind and path, as dictionary keys.
    const std::unordered_set<WriteOwner> owners{WriteOwner::app("/a"), WriteOwner::tool("/a"), WriteOwner::app("/a"),
                                                WriteOwner::system(), WriteOwner::webPages()};
    EXPECT_EQ(owners.size(), 4u);
}
