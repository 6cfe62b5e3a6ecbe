/*
 * Places the two history files and moves buckets between them and memory, leaving the format to
 * WriteBucketsFile. load() also reports whether the file may be written later, which the caller
 * must respect before save(), since save() doesn't check. peek() is the plain read for showing a
 * file.
 */
#include "Pelloran/rules/writesmodel/AppWritesFiles.h"

#include "DriveKit/writes/WriteBucketsFile.h"
#include "Pelloran/rules/writesmodel/WritesLog.h"
#include "Support/JsonFile.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

AppWritesFiles AppWritesFiles::inFolder(const std::filesystem::path& folder)
{
    return AppWritesFiles{folder / "writes-slots.json", folder / "writes-days.json"};
}

std::optional<AppWritesFiles> AppWritesFiles::forMachine(const Platform::Machine& machine, const std::filesystem::path& folder)
{
    // Without files, AppWrites neither loads nor saves a history, so a simulated machine leaves no
    // trace on disk.
    if (machine.isSimulated()) return std::nullopt;
    return inFolder(folder);
}

AppWritesFiles::Loaded AppWritesFiles::load(const std::filesystem::path& file, Support::Date now)
{
    using Problem = DriveKit::WriteBucketsFile::Problem;
    auto loaded = DriveKit::WriteBucketsFile::load(file, now);
    Loaded result{std::move(loaded.buckets), loaded.safeToWrite};
    if (!loaded.problem) return result;
    const std::string name = file.filename().string();
    if (loaded.problem->kind == Problem::Kind::newerVersion) {
        writesLog().notice("{} is version {}, from a newer Pelloran: left as it is", name, loaded.problem->newerVersion);
        // Set whatever safeToWrite said: saving would replace a newer format with this one.
        result.writable = false;
    } else if (loaded.dropped > 0) {
        writesLog().error("{}: {} damaged buckets left out, the rest kept", name, loaded.dropped);
    } else {
        writesLog().error("{} is damaged; starting it again", name);
    }
    if (!loaded.safeToWrite) writesLog().error("{} could not be moved aside: it is left as it is", name);
    return result;
}

// Any failure ends in an empty list, with nothing logged here, so a caller can't tell a missing
// file from a damaged one.
std::vector<DriveKit::WriteHistory::Bucket> AppWritesFiles::peek(const std::filesystem::path& file)
{
    auto bytes = Support::JsonFile::readBytes(file, DriveKit::WriteBucketsFile::maxFileBytes);
    // Two checks, because a read can succeed and still hold no bytes; the double dereference below
    // needs both.
    if (!bytes.ok() || !bytes.value()) return {};
    // The `false` turns off exceptions, so bad JSON comes back as a discarded value.
    const auto document = nlohmann::json::parse(**bytes, nullptr, false);
    if (document.is_discarded()) return {};
    auto salvaged = DriveKit::WriteBucketsFile::salvage(document);
    if (!salvaged.ok()) return {};
    return std::move(salvaged->buckets);
}

Support::Result<void, std::string> AppWritesFiles::save(const std::vector<DriveKit::WriteHistory::Bucket>& buckets,
                                                        const std::filesystem::path& file)
{
    return DriveKit::WriteBucketsFile::save(file, buckets);
}

} // namespace Pelloran
