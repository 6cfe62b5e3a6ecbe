/*
 * Stores the latest benchmark kept for each drive, converts it to and from JSON, and finds it
 * again for a drive that is listed now. A result is first filed with the identifying marks of its
 * drive, then inserted into a map by drive key that is trimmed to a maximum size. Lookup goes
 * through SameDrive rather than the bare key. Loading is strict: a malformed entry fails the whole
 * collection. A small helper writes speeds for display.
 */
#include "Pelloran/rules/benchmark/SavedBenchmark.h"

#include "DriveKit/text/LocalFormat.h"
#include "Support/JsonFile.h"
#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Pelloran {

// Call this before inserting, because the map is keyed by the drive key set here. The key is
// worked out against the listed drives, so the list should be the current one.
void SavedBenchmark::fileFor(const DriveSummary& drive, const std::vector<DriveSummary>& listed)
{
    driveKey = SameDrive(listed).recordKey(drive);
    serial = SameDrive::serialOf(drive);
    signature = drive.usbSignature;
    place = drive.listKey().text();
}

SameDrive::Mark SavedBenchmark::mark() const { return SameDrive::Mark::kept(serial, signature, place, driveKey, model); }

nlohmann::json SavedBenchmark::toJson() const
{
    nlohmann::json json{{"driveKey", driveKey},
                        {"driveName", driveName},
                        {"model", model},
                        {"connection", connection},
                        {"date", Support::formatIsoDate(date)},
                        {"runs", runs.toJson()}};
    // Absent values are left out rather than written as null; loading reads these same fields as
    // optional.
    if (serial) json["serial"] = *serial;
    if (signature) json["signature"] = *signature;
    if (place) json["place"] = *place;
    if (link) json["link"] = *link;
    if (ceilingMBps) json["ceilingMBps"] = *ceilingMBps;
    return json;
}

Support::Result<SavedBenchmark, std::string> SavedBenchmark::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("saved benchmark: not an object"));
    Support::JsonReader reader(json, "saved benchmark");
    SavedBenchmark saved;
    saved.driveKey = reader.string("driveKey");
    saved.serial = reader.optionalString("serial");
    saved.signature = reader.optionalString("signature");
    saved.place = reader.optionalString("place");
    saved.driveName = reader.string("driveName");
    saved.model = reader.string("model");
    saved.connection = reader.string("connection");
    saved.link = reader.optionalString("link");
    saved.ceilingMBps = reader.optionalInt64("ceilingMBps");
    saved.date = reader.date("date");
    const auto& runs = reader.value("runs");
    // The reader is checked once, after all the fields have been asked for, so nothing read above
    // may be relied on before this point. The runs are decoded only when the check passes.
    if (!reader.ok()) return Support::failure(reader.error());
    auto decoded = BenchRuns::fromJson(runs);
    if (!decoded.ok()) return Support::failure("saved benchmark " + saved.driveKey + ": " + decoded.error());
    saved.runs = std::move(decoded).value();
    return saved;
}

// Works on a copy and leaves this collection unchanged, so the caller has to keep the returned
// one. An earlier result under the same key is replaced, whatever its date.
SavedBenchmarks SavedBenchmarks::inserting(const SavedBenchmark& benchmark) const
{
    SavedBenchmarks result = *this;
    result.byDrive.insert_or_assign(benchmark.driveKey, benchmark);
    if (result.byDrive.size() <= maxDrives) return result;
    // Pointers avoid copying each result for the sort. They stay valid because the map they point
    // into is not changed again.
    std::vector<const SavedBenchmark*> newestFirst;
    for (const auto& [key, saved] : result.byDrive) newestFirst.push_back(&saved);
    // Equal dates keep the map's key order, so which result is dropped does not vary between runs.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const SavedBenchmark* a, const SavedBenchmark* b) { return a->date > b->date; });
    SavedBenchmarks kept;
    // The size check above guarantees more than maxDrives entries, so the index stays in range.
    for (std::size_t i = 0; i < maxDrives; ++i) kept.byDrive.emplace(newestFirst[i]->driveKey, *newestFirst[i]);
    return kept;
}

std::optional<SavedBenchmark> SavedBenchmarks::lastFor(const DriveSummary& drive,
                                                      const std::vector<DriveSummary>& listed) const
{
    const auto* newest = SameDrive(listed).newestOwned(drive, byDrive);
    if (!newest) return std::nullopt;
    // Copied out, so the answer does not depend on this collection staying alive.
    return *newest;
}

nlohmann::json SavedBenchmarks::toJson() const
{
    auto drives = nlohmann::json::object();
    for (const auto& [key, saved] : byDrive) drives[key] = saved.toJson();
    return nlohmann::json{{"version", version}, {"byDrive", std::move(drives)}};
}

Support::Result<SavedBenchmarks, std::string> SavedBenchmarks::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("saved benchmarks: not an object"));
    // Checked before the contents, so data in a later format is reported as such and not as
    // damaged.
    if (Support::JsonFile::isNewerVersion(json, version)) {
        return Support::failure(std::string("saved benchmarks: written by a newer version"));
    }
    const auto found = json.find("byDrive");
    if (found == json.end() || !found->is_object()) return Support::failure(std::string("saved benchmarks: no byDrive"));
    SavedBenchmarks saved;
    for (const auto& [key, entry] : found->items()) {
        auto decoded = SavedBenchmark::fromJson(entry);
        if (!decoded.ok()) return Support::failure(decoded.error());
        // Filed under the key of the JSON object; the driveKey inside the entry is not compared
        // with it.
        saved.byDrive.insert_or_assign(key, std::move(decoded).value());
    }
    return saved;
}

std::string speedNumberText(double mbps)
{
    // Infinity and NaN are shown as zero.
    if (!std::isfinite(mbps)) mbps = 0;
    // The choice is made on the value rounded to tenths, so one decimal never shows as 10.0: 9.94
    // rounds to 99 tenths and keeps its decimal, while 9.96 rounds to 100 and is written as the
    // whole number 10.
    if (Support::Numbers::roundHalfAwayFromZero(mbps * 10) < 100) return DriveKit::LocalFormat::decimal(mbps, 1);
    const auto whole = Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(mbps));
    // A speed too large for a 64-bit integer falls back to zero.
    return DriveKit::LocalFormat::count(whole.value_or(0));
}

} // namespace Pelloran
