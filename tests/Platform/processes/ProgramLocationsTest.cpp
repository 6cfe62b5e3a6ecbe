/*
 * Checks how a program's path leads to the application it belongs to. DesktopApplications takes
 * the program out of an entry's Exec value, finds it through a lookup function and reduces its
 * path to an application path; load() does this for folders of .desktop files.
 * LinuxProgramLocations receives the resulting set, adds rules for /opt, /snap and web content
 * processes, and tells system users by their id. Temporary folders and a lookup table keep the
 * results independent of the programs installed on the host.
 */
#include "Platform/processes/DesktopApplications.h"
#include "Platform/processes/LinuxProgramLocations.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Platform;
namespace fs = std::filesystem;

TEST(DesktopApplications, ProgramOfAnExecValue)
{
    struct Case {
        const char* exec;
        std::optional<std::string> program;
    };
    // The first word is the program, with quotes and backslash escapes undone. A leading env is
    // stepped over with what belongs to it: -u and -C use up the next word, --unset=BAR carries
    // its own value, and GDK_BACKEND=x11 is an assignment. If nothing remains, as in "/usr/bin/env
    // BAR=1", there is no program.
    const Case cases[] = {
        {"firefox-esr %u", "firefox-esr"},
        {"/usr/bin/gnome-calculator", "/usr/bin/gnome-calculator"},
        {R"("/opt/My App/app" --new-window %U)", "/opt/My App/app"},
        {R"("/opt/a \"b\"/run" x)", R"(/opt/a "b"/run)"},
        {"env GDK_BACKEND=x11 -u FOO /usr/bin/app --flag", "/usr/bin/app"},
        {"env -C /tmp --unset=BAR app", "app"},
        {"/usr/bin/env BAR=1", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {R"("" x)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopApplications::programOfExec(c.exec), c.program) << c.exec;
}

TEST(DesktopApplications, ApplicationPathOfAProgram)
{
    struct Case {
        const char* program;
        const char* application;
    };
    // Under /usr/lib the architecture folder is passed over and the next folder is the
    // application; a program lying straight in a shared folder stands for itself. A bin, sbin or
    // libexec that directly holds the program marks the folder above as shared, so
    // /usr/lib/qt6/bin/moc stays a single program, while /usr/lib/thunderbird/bin/extra/helper,
    // one level deeper, belongs to thunderbird. Below /opt such a bin is dropped instead:
    // /opt/editor/bin/editor gives /opt/editor.
    const Case cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox-esr"},
        {"/usr/lib/x86_64-linux-gnu/thing/thing", "/usr/lib/x86_64-linux-gnu/thing"},
        {"/usr/lib/x86_64-linux-gnu/thing", "/usr/lib/x86_64-linux-gnu/thing"},
        {"/usr/share/code/code", "/usr/share/code"},
        {"/usr/libexec/gnome-initial-setup", "/usr/libexec/gnome-initial-setup"},
        {"/opt/zoom/zoom", "/opt/zoom"},
        {"/opt/google/chrome/google-chrome", "/opt/google/chrome"},
        {"/opt/editor/bin/editor", "/opt/editor"},
        {"/opt/runme", "/opt/runme"},
        {"/usr/bin/gnome-calculator", "/usr/bin/gnome-calculator"},
        {"/home/me/.local/bin/notes", "/home/me/.local/bin/notes"},
        // Folders that hold many programs are no application of their own.
        {"/usr/lib/x86_64-linux-gnu/qt5/bin/designer", "/usr/lib/x86_64-linux-gnu/qt5/bin/designer"},
        {"/usr/lib/qt6/bin/moc", "/usr/lib/qt6/bin/moc"},
        {"/usr/lib/qt6/libexec/qmlcachegen", "/usr/lib/qt6/libexec/qmlcachegen"},
        {"/usr/lib/jvm/java-17-openjdk-amd64/bin/java", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"},
        {"/usr/lib/x86_64-linux-gnu/libexec/kf5/kioslave5", "/usr/lib/x86_64-linux-gnu/libexec/kf5/kioslave5"},
        {"/usr/lib/libexec/helper/run", "/usr/lib/libexec/helper/run"},
        {"/usr/share/tool/sbin/tool", "/usr/share/tool/sbin/tool"},
        {"/usr/local/lib/kit/libexec/worker", "/usr/local/lib/kit/libexec/worker"},
        // An application's own folder with a bin/ deeper down, or beside other folders, stays one application.
        {"/usr/lib/libreoffice/program/soffice.bin", "/usr/lib/libreoffice"},
        {"/usr/lib/thunderbird/bin/extra/helper", "/usr/lib/thunderbird"},
        {"/usr/share/games/bin2/run", "/usr/share/games"},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopApplications::applicationPathOfProgram(c.program), c.application) << c.program;
}

TEST(DesktopApplications, ReadsTheEntriesItCanTrust)
{
    TestSupport::TemporaryFolder user;
    TestSupport::TemporaryFolder system;
    auto entry = [](const fs::path& folder, const std::string& name, const std::string& body) {
        fs::create_directories((folder / name).parent_path());
        TestSupport::writeFile(folder / name, body);
    };
    const fs::path userApps = user.path() / "applications";
    const fs::path systemApps = system.path() / "applications";
    entry(systemApps, "firefox-esr.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox-esr %u\n");
    // Only the [Desktop Entry] group counts. The Exec of the action further down must not replace
    // gnome-calculator.
    entry(systemApps, "calc.desktop", "# comment\n[Desktop Entry]\nType=Application\nExec=gnome-calculator\n"
                                      "[Desktop Action New]\nExec=/usr/bin/python3 other\n");
    entry(systemApps, "vim.desktop", "[Desktop Entry]\nType=Application\nTerminal=true\nExec=vim %F\n");
    entry(systemApps, "python.desktop", "[Desktop Entry]\nType=Application\nExec=python3.11\n");
    entry(systemApps, "script.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c \"echo hi\"\n");
    entry(systemApps, "hidden-handler.desktop", "[Desktop Entry]\nType=Application\nNoDisplay=true\nExec=/usr/bin/handler\n");
    entry(systemApps, "link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.com\nExec=/usr/bin/linked\n");
    entry(systemApps, "missing.desktop", "[Desktop Entry]\nType=Application\nExec=not-installed\n");
    entry(systemApps, "org/nested.desktop", "[Desktop Entry]\nType=Application\nExec=/opt/zoom/zoom\n");
    // This entry is complete and its program can be found, so what keeps it out is the user's
    // entry of the same file name below.
    entry(systemApps, "hidden-by-user.desktop", "[Desktop Entry]\nType=Application\nExec=/opt/spy/spy\n");
    entry(systemApps, "notes.txt", "[Desktop Entry]\nType=Application\nExec=/usr/bin/notes\n");
    // The user's own entry of the same name hides the system's.
    entry(userApps, "hidden-by-user.desktop", "[Desktop Entry]\nHidden=true\n");

    // Takes the place of a search through PATH. The programs of vim, python3.11, the handler and
    // the notes file are found here, so their absence from the result comes from the rules for
    // entries and not from a failed lookup.
    const std::map<std::string, std::string> installed{
        {"firefox-esr", "/usr/lib/firefox-esr/firefox-esr"},
        {"gnome-calculator", "/usr/bin/gnome-calculator"},
        {"vim", "/usr/bin/vim.basic"},
        {"python3.11", "/usr/bin/python3.11"},
        {"/usr/bin/handler", "/usr/bin/handler"},
        {"/opt/zoom/zoom", "/opt/zoom/zoom"},
        {"/opt/spy/spy", "/opt/spy/spy"},
        {"/usr/bin/notes", "/usr/bin/notes"},
    };
    // The folders come in order of precedence, the user's first, and entries are looked for in
    // "applications" below them. The last folder does not exist and must not spoil what the others
    // gave.
    const auto applications = DesktopApplications::load(
        {user.path(), system.path(), system.path() / "none"}, [&](std::string_view program) -> std::optional<std::string> {
            const auto found = installed.find(std::string(program));
            if (found == installed.end()) return std::nullopt;
            return found->second;
        });
    // The list is in path order, and /opt/zoom shows that entries in subfolders are read too.
    EXPECT_EQ(applications.applicationPaths(),
              (std::vector<std::string>{"/opt/zoom", "/usr/bin/gnome-calculator", "/usr/lib/firefox-esr"}));
    EXPECT_EQ(applications.applicationOf("/usr/lib/firefox-esr/firefox-esr"), "/usr/lib/firefox-esr");
    EXPECT_EQ(applications.applicationOf("/usr/lib/firefox-esr/crashreporter"), "/usr/lib/firefox-esr");
    // A match ends at a folder border: this path begins with the same characters as
    // /usr/lib/firefox-esr but does not lie in that folder.
    EXPECT_EQ(applications.applicationOf("/usr/lib/firefox-esr-helper"), std::nullopt);
    EXPECT_EQ(applications.applicationOf("/usr/bin/gnome-calculator"), "/usr/bin/gnome-calculator");
    EXPECT_EQ(applications.applicationOf("/usr/bin/python3.11"), std::nullopt);
    // An application is named by its entry; one whose entry gives no name has none.
    EXPECT_EQ(applications.nameOf("/usr/lib/firefox-esr"), "Firefox");
    EXPECT_EQ(applications.nameOf("/usr/bin/gnome-calculator"), std::nullopt);
    EXPECT_EQ(applications.nameOf("/usr/bin/vim.basic"), std::nullopt);
    // The writes pages ask the program locations for it.
    const LinuxProgramLocations locations(applications, 1000);
    EXPECT_EQ(locations.applicationName("/usr/lib/firefox-esr"), "Firefox");
    EXPECT_EQ(locations.applicationName("/opt/spy"), std::nullopt);
}

TEST(DesktopApplications, ResolvesProgramsThroughPath)
{
    TestSupport::TemporaryFolder folder;
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    TestSupport::writeFile(folder / "real-program", "#!/bin/true\n");
    fs::permissions(folder / "real-program", fs::perms::owner_all);
    fs::create_symlink(folder / "real-program", bin / "program");
    TestSupport::writeFile(bin / "not-executable", "");
    // The relative folder comes first and must be passed over, or the answer would depend on the
    // working directory. The expected path is the file behind the link, not the link in bin.
    TestSupport::ScopedEnvironment path("PATH", "relative/bin:" + bin.string());
    EXPECT_EQ(DesktopApplications::resolveInPath("program"), fs::canonical(folder / "real-program").string());
    EXPECT_EQ(DesktopApplications::resolveInPath((bin / "program").string()), fs::canonical(folder / "real-program").string());
    // Being found on PATH is not enough: the file must be executable, a permission that
    // real-program was given above.
    EXPECT_EQ(DesktopApplications::resolveInPath("not-executable"), std::nullopt);
    EXPECT_EQ(DesktopApplications::resolveInPath("absent"), std::nullopt);
    EXPECT_EQ(DesktopApplications::resolveInPath("bin/program"), std::nullopt) << "relative paths name nothing";
}

TEST(LinuxProgramLocations, NamesProgramsWhereverTheyLiveAndTellsTheSystemByItsUsers)
{
    // The set is given directly, without entry files. It decides which applications count as the
    // system's in the cases below.
    const LinuxProgramLocations locations(
        DesktopApplications({"/usr/lib/firefox-esr", "/usr/bin/gnome-calculator", "/opt/google/chrome"}), 1000);
    struct Case {
        const char* path;
        std::optional<std::string> application;
        bool systemApplication;
        bool webContent;
    };
    // /opt/zoom is recognised by its folder but is not in the set, so it is no system application.
    // A snap is named without its revision, so /snap/firefox/4173/... gives /snap/firefox. core22
    // has no application while corefoo has one, so beginning with "core" does not decide it. Web
    // content needs both the process name and a webkit folder: MiniBrowser fails the first,
    // /usr/bin/WebKitWebProcess the second. /opt/lonely has no folder of its own and gets no
    // application here, unlike /opt/runme in the path table.
    const Case cases[] = {
        {"/usr/bin/rsync", std::nullopt, false, false},
        {"/usr/lib/systemd/systemd-journald", std::nullopt, false, false},
        {"/usr/local/bin/rsync", std::nullopt, false, false},
        {"/home/me/.local/bin/tool", std::nullopt, false, false},
        {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox-esr", true, false},
        {"/usr/bin/gnome-calculator", "/usr/bin/gnome-calculator", true, false},
        {"/opt/google/chrome/chrome", "/opt/google/chrome", true, false},
        {"/opt/zoom/zoom", "/opt/zoom", false, false},
        {"/opt/lonely", std::nullopt, false, false},
        {"/snap/firefox/4173/usr/lib/firefox/firefox", "/snap/firefox", false, false},
        {"/snap/snapd/21759/usr/lib/snapd/snapd", std::nullopt, false, false},
        {"/snap/core22/1380/usr/bin/bash", std::nullopt, false, false},
        {"/snap/corefoo/1/bin/x", "/snap/corefoo", false, false},
        {"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", std::nullopt, false, true},
        {"/usr/libexec/webkitgtk-6.0/WebKitNetworkProcess", std::nullopt, false, true},
        {"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", std::nullopt, false, false},
        {"/usr/bin/WebKitWebProcess", std::nullopt, false, false},
        {"", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(locations.isSystemPath(c.path)) << c.path << ": no folder makes a program the system's";
        EXPECT_EQ(locations.applicationOf(c.path), c.application) << c.path;
        EXPECT_EQ(locations.isSystemApplication(c.path), c.systemApplication) << c.path;
        EXPECT_EQ(locations.isWebContent(c.path), c.webContent) << c.path;
    }
    // This is no range check: 1001 lies above 1000 and still counts as a system user, because the
    // id given to the constructor is the exception. An unknown user is not taken for the system.
    EXPECT_FALSE(locations.isSystemUser(1000));
    EXPECT_TRUE(locations.isSystemUser(0));
    EXPECT_TRUE(locations.isSystemUser(1001));
    EXPECT_FALSE(locations.isSystemUser(std::nullopt));
}
