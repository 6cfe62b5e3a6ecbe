// The application's folders by layer: the README's table names every folder
// where it stands, tests stand beside what they test, and no source file
// includes a header of a layer above its own. (Configuring checks the
// libraries' declared uses; a header-only include would slip past that.)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ordered from the lowest layer to the highest: the position is the rank that the include check
// compares.
const std::vector<std::string> layers{"rules", "state", "views", "programs"};

fs::path source(const std::string& relative) { return fs::path(PELLORAN_SOURCE_DIR) / relative; }

// A file that cannot be opened reads as an empty string, so a missing README fails at the search
// for its heading.
std::string contents(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

// Names of the direct subfolders only. A missing directory gives an empty set instead of the
// exception directory_iterator would throw.
std::set<std::string> folders(const fs::path& directory)
{
    std::set<std::string> names;
    if (!fs::is_directory(directory)) return names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_directory()) names.insert(entry.path().filename().string());
    }
    return names;
}

// An unknown name gives -1, so callers check for at least 0 to tell it from "rules", which is 0.
int levelOf(const std::string& layer)
{
    const auto found = std::find(layers.begin(), layers.end(), layer);
    return found == layers.end() ? -1 : static_cast<int>(found - layers.begin());
}

TEST(Layout, TheApplicationHoldsOnlyItsLayers)
{
    EXPECT_EQ(folders(source("Pelloran")), std::set<std::string>(layers.begin(), layers.end()));
}

TEST(Layout, TheReadmeTableNamesEveryFolderInItsLayer)
{
    const auto readme = contents(source("README.md"));
    const auto start = readme.find("## Layout");
    ASSERT_NE(start, std::string::npos);
    // When no later heading follows, find returns npos; the count is then still huge and substr
    // stops at the end of the text.
    const auto section = readme.substr(start, readme.find("\n## ", start + 1) - start);

    std::map<std::string, std::set<std::string>> listed;
    // The row `| `Pelloran/rules/` | `catalog/`, `model/` |` lists catalog and model under rules.
    // The match stops before the line's end, leaving that newline for the next row to begin with.
    const std::regex row(R"(\n\| `Pelloran/([a-z]+)/` \|([^\n]*))");
    const std::regex folder(R"(`([a-z]+)/`)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string cells = (*it)[2];
        // Creates the entry even when the cells name no folder, so a listed layer without folders
        // equals an empty one in the tree.
        auto& names = listed[(*it)[1]];
        for (auto f = std::sregex_iterator(cells.begin(), cells.end(), folder); f != std::sregex_iterator(); ++f) {
            names.insert((*f)[1]);
        }
    }
    std::map<std::string, std::set<std::string>> tree;
    for (const auto& layer : folders(source("Pelloran"))) tree[layer] = folders(source("Pelloran/" + layer));
    // Comparing whole maps catches both a folder the table leaves out and a row whose folder is
    // gone.
    EXPECT_EQ(listed, tree);
}

TEST(Layout, TestsMirrorTheSourceFolders)
{
    for (const auto& layer : folders(source("tests/Pelloran"))) {
        SCOPED_TRACE(layer);
        EXPECT_GE(levelOf(layer), 0) << "tests/Pelloran/" << layer << " is not a layer";
        for (const auto& name : folders(source("tests/Pelloran/" + layer))) {
            EXPECT_TRUE(fs::is_directory(source("Pelloran/" + layer + "/" + name)))
                << "tests/Pelloran/" << layer << "/" << name << " tests no folder of Pelloran/" << layer;
        }
    }
}

TEST(Layout, NoSourceIncludesALayerAboveItsOwn)
{
    const std::regex include(R"(#include\s+"Pelloran/([a-z]+)/([a-z]+)/)");
    int files = 0;
    for (const auto& layer : layers) {
        for (const auto& entry : fs::recursive_directory_iterator(source("Pelloran/" + layer))) {
            if (!entry.is_regular_file()) continue;
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            const auto text = contents(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
                const std::string used = (*it)[1];
                EXPECT_GE(levelOf(used), 0) << entry.path() << " includes from Pelloran/" << used;
                // A layer may include itself and those below: a state file (1) may use rules (0),
                // but views (2) fails.
                EXPECT_LE(levelOf(used), levelOf(layer))
                    << entry.path() << " (" << layer << ") includes Pelloran/" << used << "/" << (*it)[2];
            }
        }
    }
    // Without this, a tree with no matching files would pass with nothing checked.
    EXPECT_GT(files, 0) << "no source file found under Pelloran/";
}

} // namespace
