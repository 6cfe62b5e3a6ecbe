/*
 * Checks which owner a running program is given, from its path and on Linux also from the user
 * running it, and how an owner turns into a text key and back. Tables of paths go through fromPath
 * or ofProcess together with a locations object that carries the platform's rules, and the results
 * are compared with owners built by the app, tool, webPages and system factories. The key test
 * then sends such owners through key and fromKey. Each test builds its own locations and tables,
 * so they share no state and can run in any order.
 */
#include "DriveKit/writes/WriteOwner.h"
#include "Platform/processes/LinuxProgramLocations.h"
#include "Platform/processes/MacProgramLocations.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace DriveKit;

namespace {

// Holds the path as a bare pointer, so a row may point at a literal or into a string, but that
// string has to outlive the table.
struct PathCase {
    const char* path;
    WriteOwner owner;
};

} // namespace

// Near neighbours sit on both sides of a rule: of two bundles in CoreServices, Finder.app is an
// app and Dock.app is the system, so the folder alone doesn't decide.
TEST(WriteOwner, ClassifiesMacPaths)
{
    const Platform::MacProgramLocations mac;
    // Named and declared ahead of the table because its row keeps only the c_str() pointer; a
    // temporary string would be gone before the loop reads it.
    const std::string webContent =
        "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.WebContent.xpc/Contents/"
        "MacOS/com.apple.WebKit.WebContent";
    // The outermost bundle wins: Simulator.app inside Xcode.app gives /Applications/Xcode.app, and
    // a WebKit service inside Browser.app still belongs to that app. The bundle suffix matches in
    // either case, and the owner keeps the spelling of the path, as with Thing.APP. System folders
    // do depend on case, so /system/foo is a tool. A WebKit framework outside an app means web
    // pages only for its XPCServices; the framework's own binary is the system.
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
    // The path is printed with a failure to show which row broke, and EXPECT lets the remaining
    // rows run.
    for (const auto& c : cases) EXPECT_EQ(WriteOwner::fromPath(c.path, mac), c.owner) << c.path;
}

// On Linux every packaged program lives in /usr/bin whoever runs it: a
// process of the desktop's user is named by its desktop application or its
// program, wherever that lives; a kernel thread (no program) and every
// process of another user are the system's.
TEST(WriteOwner, ClassifiesLinuxProcessesByTheirUserAndProgram)
{
    // The locations object is built with this id, so a row can ask about the same program as run
    // by this user, by another one or by one unknown.
    constexpr std::uint32_t desktop = 1000;
    // One listed entry is a folder and the other a program file. The folder claims programs below
    // it, so /usr/lib/firefox-esr/firefox-esr belongs to /usr/lib/firefox-esr, while the
    // calculator matches as itself.
    const Platform::LinuxProgramLocations linux(Platform::DesktopApplications({"/usr/lib/firefox-esr", "/usr/bin/gnome-calculator"}),
                                                desktop);
    struct Case {
        const char* path;
        // Empty means the user is unknown, which differs from 0, a real user whose processes are
        // the system's.
        std::optional<std::uint32_t> user;
        WriteOwner owner;
    };
    // The user is weighed before the program: the same firefox-esr path is an app for 1000 and the
    // system for 1001. Apps under /snap and /opt are found without being listed, and a snap's
    // owner drops the revision, so /snap/firefox/4173/... becomes /snap/firefox and stays the same
    // owner after an update. The snapd row remains a tool with its full path.
    const Case cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr", desktop, WriteOwner::app("/usr/lib/firefox-esr")},
        {"/usr/bin/gnome-calculator", desktop, WriteOwner::app("/usr/bin/gnome-calculator")},
        {"/snap/firefox/4173/usr/lib/firefox/firefox", desktop, WriteOwner::app("/snap/firefox")},
        {"/opt/zoom/zoom", desktop, WriteOwner::app("/opt/zoom")},
        {"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", desktop, WriteOwner::webPages()},
        {"/usr/bin/rsync", desktop, WriteOwner::tool("/usr/bin/rsync")},
        {"/usr/bin/dd", desktop, WriteOwner::tool("/usr/bin/dd")},
        {"/usr/bin/python3.11", desktop, WriteOwner::tool("/usr/bin/python3.11")},
        {"/usr/local/bin/rsync", desktop, WriteOwner::tool("/usr/local/bin/rsync")},
        {"/home/me/.cargo/bin/rg", desktop, WriteOwner::tool("/home/me/.cargo/bin/rg")},
        {"/snap/snapd/21759/usr/lib/snapd/snapd", desktop, WriteOwner::tool("/snap/snapd/21759/usr/lib/snapd/snapd")},
        // Another user's processes: the system's services and daemons, whatever they run.
        {"/usr/bin/dd", 0, WriteOwner::system()},
        {"/usr/lib/systemd/systemd-journald", 0, WriteOwner::system()},
        {"/usr/sbin/cups-browsed", 7, WriteOwner::system()},
        {"/home/other/bin/tool", 1001, WriteOwner::system()},
        {"/usr/lib/firefox-esr/firefox-esr", 1001, WriteOwner::system()},
        // A kernel thread runs no program; so does a process whose program could not be read.
        {"", 0, WriteOwner::system()},
        {"", desktop, WriteOwner::system()},
        // A user that could not be read leaves the program to speak.
        {"/usr/bin/dd", std::nullopt, WriteOwner::tool("/usr/bin/dd")},
    };
    for (const auto& c : cases) {
        // The optional is read only when set, since dereferencing an empty one is undefined.
        EXPECT_EQ(WriteOwner::ofProcess(c.path, c.user, linux), c.owner)
            << c.path << " as " << (c.user ? std::to_string(*c.user) : "nobody known");
    }

    // A Mac's system is its sealed folders, whoever runs a program there.
    const Platform::MacProgramLocations mac;
    EXPECT_EQ(WriteOwner::ofProcess("/usr/bin/rsync", 501, mac), WriteOwner::system());
    // User 0 would make this the system's under the Linux rule; here the path alone decides.
    EXPECT_EQ(WriteOwner::ofProcess("/usr/local/bin/rsync", 0, mac), WriteOwner::tool("/usr/local/bin/rsync"));
}

// A key is the kind, a colon and the path, or a bare word for the kinds without a path. fromKey
// has to rebuild an equal owner from it.
TEST(WriteOwner, KeysAndFileNames)
{
    struct Case {
        WriteOwner owner;
        const char* key;
        std::optional<std::string> fileName;
    };
    // An app's file name loses its bundle suffix in either case, but a tool's name keeps what
    // follows its dot, so archive.tar stays whole.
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
    // A prefix with nothing after it is refused, so app("") is an owner that doesn't survive the
    // round trip.
    EXPECT_EQ(WriteOwner::fromKey("app:"), std::nullopt);
    EXPECT_EQ(WriteOwner::fromKey("tool:"), std::nullopt);
    EXPECT_EQ(WriteOwner::fromKey("app:/x.app"), WriteOwner::app("/x.app"));
    EXPECT_EQ(WriteOwner::fromKey("tool:x"), WriteOwner::tool("x"));
    // Keys match exactly: a capital letter, a longer prefix or a missing colon gives no owner
    // rather than a near guess.
    for (const char* key : {"Web", "System", "", "apps:/x", "tool", "webpages"}) {
        EXPECT_EQ(WriteOwner::fromKey(key), std::nullopt) << key;
    }

    // Owners tell apart by kind and path, as dictionary keys.
    const std::unordered_set<WriteOwner> owners{WriteOwner::app("/a"), WriteOwner::tool("/a"), WriteOwner::app("/a"),
                                                WriteOwner::system(), WriteOwner::webPages()};
    // Five owners go in and the repeated app("/a") folds into the first. The tool with the same
    // path stays separate, which leaves four.
    EXPECT_EQ(owners.size(), 4u);
}
