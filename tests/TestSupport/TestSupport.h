#pragma once

#include "Support/Locale.h"

#include <filesystem>
#include <optional>
#include <string>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nothing, unsets) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Chooses the process's language and number locale for the life of the object.
class ScopedLocale {
public:
    // "de_DE" sets the locale de_DE and the language de.
    explicit ScopedLocale(const std::string& identifier);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
};

// Adds a whole disk to a /sys/block look-alike: <root>/block/<disk> links to
// <root>/devices/<devicePath>/<disk>, which holds the "dev" attribute
// ("8:16"; none when empty). Returns the disk's device folder.
std::filesystem::path addSysBlockDisk(const std::filesystem::path& root, const std::string& devicePath,
                                      const std::string& disk, const std::string& deviceNumber);

std::filesystem::path fixturePath(const std::string& relative);
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);

} // namespace TestSupport
