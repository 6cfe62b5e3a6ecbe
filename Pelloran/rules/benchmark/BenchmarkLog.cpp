/*
 * Holds the saved benchmarks in memory and mirrors them into a store. The log reads the store when
 * it is constructed, answers lookups from memory, and for a recorded run replaces its value, tells
 * observers, then writes the whole set out. The file store learns from its load whether it may
 * write, so load comes before save.
 */
#include "Pelloran/rules/benchmark/BenchmarkLog.h"

#include "Platform/Machine.h"
#include "Platform/Paths.h"
#include "Support/Clock.h"
#include "Support/JsonFile.h"
#include "Support/Logger.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

namespace {

const Support::Logger& savedLog()
{
    static const Support::Logger logger{"benchmark"};
    return logger;
}

} // namespace

SavedBenchmarksFile::SavedBenchmarksFile(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path SavedBenchmarksFile::defaultPath() { return Platform::Paths::dataFolder() / "benchmarks.json"; }

SavedBenchmarks SavedBenchmarksFile::load()
{
    auto loaded = Support::JsonFile::load<SavedBenchmarks>(
        path_, [](const nlohmann::json& document) -> Support::JsonFile::Decoded<SavedBenchmarks> {
            return SavedBenchmarks::fromJson(document);
        },
        Support::SystemClock::shared().now());
    // Decided afresh at each load; while it is false, save returns false without touching the
    // file.
    writable_ = loaded.safeToWrite();
    if (!writable_) savedLog().error("saved benchmarks in {} cannot be moved aside; they will not be written", path_.string());
    return loaded.value.value_or(SavedBenchmarks{});
}

bool SavedBenchmarksFile::save(const SavedBenchmarks& saved)
{
    if (!writable_) return false;
    const auto written = Support::JsonFile::write(path_, saved.toJson(), -1);
    if (!written.ok()) savedLog().error("cannot save benchmarks: {}", written.error().description);
    return written.ok();
}

BenchmarkLog::BenchmarkLog(std::shared_ptr<SavedBenchmarksStore> store) : store_(std::move(store))
{
    if (store_) saved_ = store_->load();
}

std::shared_ptr<BenchmarkLog> BenchmarkLog::shared()
{
    static const auto log = std::make_shared<BenchmarkLog>(
        Platform::underTests() ? nullptr : std::make_shared<SavedBenchmarksFile>(SavedBenchmarksFile::defaultPath()));
    return log;
}

void BenchmarkLog::setSaved(SavedBenchmarks saved)
{
    if (saved == saved_) return;
    saved_ = std::move(saved);
    // A copy: an observer may stop observing while it is told.
    const auto observers = observers_;
    // An observer removed during this round is still called in it, because the copy keeps its
    // function.
    for (const auto& [id, changed] : observers) changed();
}

std::optional<SavedBenchmark> BenchmarkLog::savedFor(const DriveSummary& drive,
                                                    const std::vector<DriveSummary>& listed) const
{
    return saved_.lastFor(drive, listed);
}

void BenchmarkLog::record(const SavedBenchmark& benchmark)
{
    // Observers run before the write, while the store still holds the older set. An equal set
    // tells nobody but is written all the same, and a failed write leaves the new record in
    // memory.
    setSaved(saved_.inserting(benchmark));
    if (store_) store_->save(saved_);
}

BenchmarkLog::ObserverId BenchmarkLog::observe(std::function<void()> changed)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void BenchmarkLog::unobserve(ObserverId id) { observers_.erase(id); }

} // namespace Pelloran
