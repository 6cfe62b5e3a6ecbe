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
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code error;
    fs::remove_all(path_, error);
}

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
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
    Support::Localization::setLanguage(identifier.substr(0, identifier.find('_')));
}

ScopedLocale::~ScopedLocale()
{
    Support::Localization::setLocale(Support::Locale::english());
    Support::Localization::setLanguage(std::string("en"));
}

fs::path fixturePath(const std::string& relative) { return fs::path(PELLORAN_FIXTURES_DIR) / relative; }

std::string readFile(const fs::path& path)
{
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

fs::path addSysBlockDisk(const fs::path& root, const std::string& devicePath, const std::string& disk,
                         const std::string& deviceNumber)
{
    const auto folder = root / "devices" / devicePath / disk;
    fs::create_directories(folder);
    fs::create_directories(root / "block");
    if (!deviceNumber.empty()) writeFile(folder / "dev", deviceNumber + "\n");
    fs::create_directory_symlink(fs::relative(folder, root / "block"), root / "block" / disk);
    return folder;
}

} // namespace TestSupport
