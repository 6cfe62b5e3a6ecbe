/*
 * Holds the saved scans in memory and mirrors them to a JSON file. The log loads the file once,
 * when it is constructed; after that, changes go one way: record and clear work out the new scans,
 * and set stores them, writes the file and then calls the observers. Loading also decides whether
 * later saves may write, so load has to come before save for that decision to count.
 */
#include "Pelloran/rules/scan/ScanLog.h"

#include "Platform/Machine.h"
#include "Platform/Paths.h"
#include "Support/Clock.h"
#include "Support/JsonFile.h"
#include "Support/Logger.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

namespace {

const Support::Logger& scanLog()
{
    static const Support::Logger logger{"scan"};
    return logger;
}

// scans.json holds at most 16 scans of at most maxStoredRegions regions each.
constexpr std::uintmax_t maxScanFileBytes = 16u * 1024u * 1024u;

} // namespace

ScanLogFile::ScanLogFile(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path ScanLogFile::defaultPath() { return Platform::Paths::dataFolder() / "scans.json"; }

SavedScans ScanLogFile::load()
{
    const auto now = Support::SystemClock::shared().now();
    std::size_t dropped = 0;
    std::string problem;
    // The decoder returns the scans alone, so the count of dropped entries and the first problem
    // leave it through captured references. Both keep their initial values when the document as a
    // whole fails to decode.
    auto loaded = Support::JsonFile::load<SavedScans>(
        path_,
        [&](const nlohmann::json& document) -> Support::JsonFile::Decoded<SavedScans> {
            auto decoded = SavedScans::decode(document);
            if (!decoded.ok()) return Support::failure(decoded.error());
            dropped = decoded.value().dropped;
            problem = decoded.value().firstProblem;
            return decoded.value().scans;
        },
        now, maxScanFileBytes);
    writable_ = loaded.safeToWrite();
    if (loaded.value && dropped > 0) {
        // The good scans are kept; the file as it was goes aside before the
        // next save writes it without the ones that did not decode.
        const auto aside = Support::JsonFile::setAside(
            path_, fmt::format("{} saved scan(s) could not be read, the first {}", dropped, problem), now);
        // An empty path means the file was not moved. The scans that decoded are still returned,
        // but save then refuses to write, so the entries that did not decode stay on disk.
        writable_ = !aside.empty();
    }
    if (!writable_) scanLog().error("saved scans in {} cannot be moved aside; they will not be written", path_.string());
    return loaded.value.value_or(SavedScans{});
}

bool ScanLogFile::save(const SavedScans& saved)
{
    if (!writable_) return false;
    const auto written = Support::JsonFile::write(path_, saved.toJson(), -1);
    if (!written.ok()) scanLog().error("couldn't save the scan: {}", written.error().description);
    return written.ok();
}

ScanLog::ScanLog(std::shared_ptr<ScanLogFile> file) : file_(std::move(file))
{
    if (file_) saved_ = file_->load();
}

std::shared_ptr<ScanLog> ScanLog::shared()
{
    static const auto log = std::make_shared<ScanLog>(
        Platform::underTests() ? nullptr : std::make_shared<ScanLogFile>(ScanLogFile::defaultPath()));
    return log;
}

void ScanLog::set(SavedScans saved)
{
    saved_ = std::move(saved);
    if (file_) file_->save(saved_);
    // A copy: an observer may stop observing while it is told.
    const auto observers = observers_;
    // The observers run last, so one that reads saved() sees the new scans. One removed by an
    // earlier observer in this same round is still called once more.
    for (const auto& [id, changed] : observers) changed();
}

void ScanLog::record(const SavedScan& scan)
{
    auto merged = SavedScans::merging(scan, saved_.byDrive);
    // A merge that changes nothing ends here: no write and no call to the observers.
    if (merged == saved_.byDrive) return;
    set(SavedScans{std::move(merged)});
}

void ScanLog::clear()
{
    if (saved_.byDrive.empty()) return;
    set(SavedScans{});
}

ScanLog::ObserverId ScanLog::observe(std::function<void()> changed)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void ScanLog::unobserve(ObserverId id) { observers_.erase(id); }

} // namespace Pelloran
