#pragma once

#include "Pelloran/rules/model/Reading.h"
#include "Support/JsonFile.h"
#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// readings.json: one compact JSON array of readings, in list order, with no
// wrapper and no version. The history is read element by element: an element
// that is not a reading is skipped and the others are kept, and a file broken
// part-way keeps the readings before the break. The reader streams the file,
// so loading holds the readings and a small buffer, not the file's text too.
namespace ReadingsFile {

// A file larger than this is not read (about 1.3 million readings).
inline constexpr std::uintmax_t maxFileBytes = 256u * 1024u * 1024u;

struct Decoded {
    std::vector<Reading> readings;      // every element that is a reading, in file order
    std::size_t skipped = 0;            // elements that are not readings
    std::string firstSkipped;           // why the first of them was skipped
    std::optional<std::string> damage;  // why the file could not be read to its end (not a list, broken JSON)
};

Decoded decode(std::string_view text);

// The file's text for the readings (dates in whole seconds; a text that is
// not UTF-8 has its ill-formed bytes replaced).
std::string encode(const std::vector<Reading>& readings);

struct Loaded {
    Support::JsonFile::LoadState state = Support::JsonFile::LoadState::missing;
    std::vector<Reading> readings;      // what could be read, also from a file set aside
    std::size_t skipped = 0;            // elements skipped; the file stays until it is next written
    std::string problem;                // why the file was set aside, or why elements were skipped
    std::filesystem::path setAsidePath; // where a file that could not be read went (empty: it could not be moved)

    // False while a file that could not be read is still in place.
    bool safeToWrite() const
    {
        return state != Support::JsonFile::LoadState::setAside || !setAsidePath.empty();
    }
};

// Reads the file. A file that cannot be read to its end (unreadable, not a
// list, broken JSON, too large, a symbolic link) is moved aside as
// "readings.json.unreadable-<date>", keeping what could be read before the
// damage; a file with skipped elements is left in place for the caller.
Loaded load(const std::filesystem::path& path, Support::Date now);

// Writes the readings atomically (0600).
Support::Result<void, Support::JsonFile::WriteFailure> save(const std::filesystem::path& path,
                                                             const std::vector<Reading>& readings);

// The file's text for the readings, into a writer a part at a time; false
// when a part could not be written (the writer's commit says why).
bool write(Support::JsonFile::AtomicWriter& writer, const std::vector<Reading>& readings);

} // namespace ReadingsFile

} // namespace Pelloran
