#pragma once

#include "Support/Clock.h"
#include "Support/Locale.h"
#include "Support/Wording.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Chooses the process's wording (a Mac's texts, or this computer's) for the life of the object.
class ScopedWording {
public:
    explicit ScopedWording(Support::Wording wording);
    ~ScopedWording();
    ScopedWording(const ScopedWording&) = delete;
    ScopedWording& operator=(const ScopedWording&) = delete;

private:
    Support::Wording previous_;
};

// Adds a whole disk to a /sys/block look-alike: <root>/block/<disk> links to
// <root>/devices/<devicePath>/<disk>, which holds the "dev" attribute
// ("8:16"; none when empty). Returns the disk's device folder.
std::filesystem::path addSysBlockDisk(const std::filesystem::path& root, const std::string& devicePath,
                                      const std::string& disk, const std::string& deviceNumber);

std::filesystem::path fixturePath(const std::string& relative);
// A path in the project's source tree ("DriveKit", "Pelloran/rules/catalog").
std::filesystem::path sourcePath(const std::string& relative);
// A little-endian .mo image laid out as msgfmt lays it out (header, the two
// tables, then the strings), from (key, text) pairs in the order given. A
// plural entry's key is "singular\0plural", its text the forms joined by "\0";
// a context is written "context\x04key".
std::vector<std::uint8_t> moImage(const std::vector<std::pair<std::string, std::string>>& entries);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);

// The folder beside the test program where render tests leave their pictures
// to be looked at; made when missing.
std::filesystem::path renderFolder();

// `value` seconds as the clocks' duration, for the tests that step a clock by fractions of a second.
inline Support::Duration seconds(double value)
{
    return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(value));
}

} // namespace TestSupport
