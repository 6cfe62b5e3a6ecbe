#pragma once

#include "Pelloran/rules/sharemodel/ShareFormat.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <filesystem>
#include <string>

namespace Pelloran {

// A made file: its bytes, its name with the extension, its format.
struct ShareFile {
    std::string data;
    std::string name;
    ShareFormat format = ShareFormat::png;

    bool operator==(const ShareFile&) const = default;
};

// Names and folders of shared files.
namespace ShareFiles {

// The longest cleaned name, in bytes of UTF-8, before the extension: well
// inside every file system's limit of 255 bytes.
inline constexpr std::size_t maxNameBytes = 180;

// A name safe for any folder and any file chooser: "/", "\" and ":" become
// "-", double quotes single ones, control and line characters blanks, runs of
// white space one blank, no leading dot or tilde and no "..", at most
// maxNameBytes bytes (cut between whole characters); an empty result is
// "Pelloran".
std::string safeFileName(const std::string& name);
// "Pelloran <what> – <drive> – <day>.<extension>", cleaned.
std::string fileName(const std::string& what, const std::string& driveName, Support::Date date, ShareFormat format);

struct Failure {
    std::string description;
};

// The private folder shared files are made in: "Share" inside a 0700 folder
// of this user's under the runtime or cache folder, never the shared
// temporary directory. Created when missing; refused when it is a link,
// belongs to another user or is open to others.
Support::Result<std::filesystem::path, Failure> shareFolder();
// Writes the file into the folder atomically after removing the folder's
// entries last changed more than a day before `now`; gives the file's path.
Support::Result<std::filesystem::path, Failure> writeFile(const ShareFile& file, const std::filesystem::path& folder,
                                                         Support::Date now);
// Copies a made file to where the person chose: written beside the target
// and renamed over it, so a failed save leaves an existing file as it was.
Support::Result<void, Failure> saveCopy(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace ShareFiles

} // namespace Pelloran
