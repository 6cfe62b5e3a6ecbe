#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Pelloran {

// Where the saved benchmarks are kept between launches.
class SavedBenchmarksStore {
public:
    virtual ~SavedBenchmarksStore() = default;
    virtual SavedBenchmarks load() = 0;
    // False when they could not be written (the reason is logged).
    virtual bool save(const SavedBenchmarks& saved) = 0;
};

// The saved benchmarks as a JSON file, written whole and atomically. A file
// that cannot be decoded, or that a newer version wrote, is moved aside and
// the log starts empty; one that could not be moved aside is never written over.
class SavedBenchmarksFile final : public SavedBenchmarksStore {
public:
    explicit SavedBenchmarksFile(std::filesystem::path path);
    // <data folder>/benchmarks.json
    static std::filesystem::path defaultPath();

    SavedBenchmarks load() override;
    bool save(const SavedBenchmarks& saved) override;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool writable_ = true;
};

// The last benchmark of each drive, observable, mirrored into a store when it
// has one. Used on the app's main thread.
class BenchmarkLog {
public:
    // Reads the store once, now; without a store it keeps its records in memory only.
    explicit BenchmarkLog(std::shared_ptr<SavedBenchmarksStore> store);

    // The app's one log: its file in the data folder, or memory only under tests.
    static std::shared_ptr<BenchmarkLog> shared();

    const SavedBenchmarks& saved() const { return saved_; }
    // Observers hear of a different value; an equal one is stored silently.
    void setSaved(SavedBenchmarks saved);
    // The drive's last benchmark (SavedBenchmarks::lastFor): the newest
    // whose drive it is (SameDrive) among `listed`, the drives listed now.
    std::optional<SavedBenchmark> savedFor(const DriveSummary& drive, const std::vector<DriveSummary>& listed) const;
    // Files a finished benchmark and writes the store.
    void record(const SavedBenchmark& benchmark);

    bool hasStore() const { return store_ != nullptr; }

    using ObserverId = std::uint64_t;
    ObserverId observe(std::function<void()> changed);
    void unobserve(ObserverId id);

private:
    std::shared_ptr<SavedBenchmarksStore> store_;
    SavedBenchmarks saved_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
