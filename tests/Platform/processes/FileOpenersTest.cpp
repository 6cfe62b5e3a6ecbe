#include "Platform/processes/FileOpeners.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string entry(const std::string& types, const std::string& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n" + extra + "MimeType=" + types + "\n";
}

} // namespace

// Which kinds of file the desktop can open: an application entry that lists
// the type, or a mimeapps.list association naming an installed entry; the
// lists' removed associations, hidden entries and entries that are no
// application open nothing.
TEST(FileOpeners, AnApplicationListsTheTypeOrAListNamesOne)
{
    TestSupport::TemporaryFolder home;
    const fs::path config = home / "config";
    const fs::path userData = home / "data-user";
    const fs::path systemData = home / "data-system";
    const FileOpeners openers({config}, {userData, systemData});
    const auto opens = [&](std::vector<std::string> types) { return openers.opensAny(types); };

    EXPECT_FALSE(opens({"application/pdf"})) << "no entries at all";
    EXPECT_FALSE(opens({})) << "no type asked";

    write(systemData / "applications" / "org.gnome.Evince.desktop", entry("application/pdf;application/x-bzpdf;"));
    EXPECT_TRUE(opens({"application/pdf"}));
    EXPECT_FALSE(opens({"image/png"}));
    EXPECT_TRUE(opens({"image/png", "application/pdf"})) << "any of the types";

    // The user's entry of the same id hides the system's: now it is hidden.
    write(userData / "applications" / "org.gnome.Evince.desktop", entry("application/pdf;", "Hidden=true\n"));
    EXPECT_FALSE(opens({"application/pdf"}));

    // An editor in a vendor folder (id "kde-kate.desktop") opens plain text, and so JSON as a kind of it.
    write(systemData / "applications" / "kde" / "kate.desktop", entry("text/plain;"));
    EXPECT_FALSE(opens({"application/json"}));
    EXPECT_TRUE(opens({"application/json", "text/plain"}));
    // The user removed that association.
    write(config / "mimeapps.list", "[Removed Associations]\ntext/plain=kde-kate.desktop;\n");
    EXPECT_FALSE(opens({"application/json", "text/plain"}));

    // An added association names an application whose entry lists no types.
    write(systemData / "applications" / "gimp.desktop", entry(""));
    EXPECT_FALSE(opens({"image/png"}));
    write(config / "mimeapps.list", "[Added Associations]\nimage/png=gimp.desktop;missing.desktop;\n");
    EXPECT_TRUE(opens({"image/png"}));
    // A default that names no installed entry opens nothing.
    write(config / "mimeapps.list", "[Default Applications]\nimage/png=missing.desktop\n");
    EXPECT_FALSE(opens({"image/png"}));

    // A link, a launcher of another type.
    write(systemData / "applications" / "site.desktop", "[Desktop Entry]\nType=Link\nURL=https://x\nMimeType=image/png;\n");
    EXPECT_FALSE(opens({"image/png"}));
}
