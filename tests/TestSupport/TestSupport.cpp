/*
 * Lets tests change process-wide state for a while, and builds the files, folders and byte images
 * they feed to the code under test. The guard classes make their change in the constructor and
 * undo it in the destructor, so overlapping guards of one kind must end in reverse order. The
 * environment, locale and wording belong to the whole process, so a guard affects code outside its
 * own scope too.
 */
#include "TestSupport/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (fs::temp_directory_path() / "pelloran-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so the path is taken from pattern only
    // after the call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error_code, a failed removal is ignored instead of throwing out of a destructor.
    std::error_code error;
    fs::remove_all(path_, error);
}

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
    // Copied before the change below, since setenv may invalidate the pointer. A variable that was
    // unset leaves previous_ empty, which the destructor tells apart from one set to an empty
    // string.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

ScopedLocale::ScopedLocale(const std::string& identifier)
{
    Support::Localization::setLocale(Support::Locale{identifier});
    // Without an underscore find gives npos and substr keeps the whole identifier, so "fr" is also
    // the language.
    Support::Localization::setLanguage(identifier.substr(0, identifier.find('_')));
}

ScopedLocale::~ScopedLocale()
{
    // Returns to the English that main sets, not to the choice before this object.
    Support::Localization::setLocale(Support::Locale::english());
    Support::Localization::setLanguage(std::string("en"));
}

ScopedWording::ScopedWording(Support::Wording wording) : previous_(Support::Localization::wording())
{
    Support::Localization::setWording(wording);
}

ScopedWording::~ScopedWording() { Support::Localization::setWording(previous_); }

fs::path fixturePath(const std::string& relative) { return fs::path(PELLORAN_FIXTURES_DIR) / relative; }

fs::path sourcePath(const std::string& relative) { return fs::path(PELLORAN_SOURCE_DIR) / relative; }

std::vector<std::uint8_t> moImage(const std::vector<std::pair<std::string, std::string>>& entries)
{
    const auto put32 = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    };
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + count * 8;
    // One entry {"a", "b"} puts the tables at 28 and 36 and the strings from 44: "a" at 44, "b" at
    // 46, 48 bytes in all.
    std::uint32_t cursor = translations + count * 8;
    std::vector<std::uint8_t> bytes(cursor);
    put32(bytes, 0, 0x950412de);
    put32(bytes, 4, 0);
    put32(bytes, 8, count);
    put32(bytes, 12, originals);
    put32(bytes, 16, translations);
    // Needs cursor to equal bytes.size() on entry. The stored length leaves out the closing zero
    // byte, but cursor counts it.
    auto addString = [&](std::size_t descriptor, const std::string& text) {
        put32(bytes, descriptor, static_cast<std::uint32_t>(text.size()));
        put32(bytes, descriptor + 4, cursor);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        cursor += static_cast<std::uint32_t>(text.size()) + 1;
    };
    for (std::uint32_t i = 0; i < count; ++i) addString(originals + i * 8, entries[i].first);
    for (std::uint32_t i = 0; i < count; ++i) addString(translations + i * 8, entries[i].second);
    return bytes;
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

void writeFile(const fs::path& path, const std::string& contents)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << contents;
}

fs::path renderFolder()
{
    const auto folder = fs::current_path() / "renders";
    fs::create_directories(folder);
    return folder;
}

fs::path addSysBlockDisk(const fs::path& root, const std::string& devicePath, const std::string& disk,
                         const std::string& deviceNumber)
{
    const auto folder = root / "devices" / devicePath / disk;
    fs::create_directories(folder);
    fs::create_directories(root / "block");
    if (!deviceNumber.empty()) writeFile(folder / "dev", deviceNumber + "\n");
    // A link's relative target is resolved from the folder holding it, so the target is computed
    // from block: ../devices/<devicePath>/<disk>.
    fs::create_directory_symlink(fs::relative(folder, root / "block"), root / "block" / disk);
    return folder;
}

} // namespace TestSupport
