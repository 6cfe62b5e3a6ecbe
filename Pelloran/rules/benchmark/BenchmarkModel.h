#pragma once

#include "Pelloran/rules/benchmark/Bench.h"
#include "Pelloran/rules/benchmark/BenchRuns.h"
#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/Clock.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

class BenchmarkFolders;
class BenchmarkLog;
class BenchStorage;
class RunningBenchmarks;
class TestFileJournal;

// The state of one drive's benchmark that every benchmark view watches and
// drives: it offers or refuses the benchmark, asks for a folder, runs the
// timed file test on a thread of its own, shows the live speed, records each
// result as it arrives and saves the finished runs in the benchmark log.
//
// Confined to the app's main thread: every operation is called there, and the
// test's reports come back there through the services' `post`. Observers hear
// of a property only when its new value differs from the stored one. A model
// is always held by a shared pointer: a running test keeps it alive, so a
// benchmark runs on, and is saved, after the page that showed it has gone.
class BenchmarkModel : public std::enable_shared_from_this<BenchmarkModel> {
public:
    struct Phase {
        enum class Case { running, failed, idle, confirm, done, refused };

        Case kind = Case::idle;
        int run = 0;        // running: 0…2
        int test = 0;       // running: the test index under way
        std::string reason; // failed: the user-facing reason

        static Phase running(int run, int test) { return {Case::running, run, test, {}}; }
        static Phase failed(std::string reason) { return {Case::failed, 0, 0, std::move(reason)}; }
        static Phase idle() { return {Case::idle, 0, 0, {}}; }
        static Phase confirm() { return {Case::confirm, 0, 0, {}}; }
        static Phase done() { return {Case::done, 0, 0, {}}; }
        static Phase refused() { return {Case::refused, 0, 0, {}}; }

        // Equal cases with equal payloads.
        bool operator==(const Phase& other) const;
    };

    struct Live {
        double mbps = 0;     // live speed of the test under way
        double fraction = 0; // 0…1, how far it has got
        bool operator==(const Live&) const = default;
    };

    // One speed per test, MB/s.
    struct Results {
        double seqRead = 0;
        double seqWrite = 0;
        double rndRead = 0;
        double rndWrite = 0;
        static Results of(const BenchRuns& runs);
        bool operator==(const Results&) const = default;
    };

    enum class Property { phase, runs, live, peak, ranAt };

    // What the folder picker is asked to show.
    struct FolderRequest {
        std::string prompt;  // its button: "Benchmark Here"
        std::string message;
        std::optional<std::filesystem::path> startFolder; // a folder the person may write on the drive's volume
    };
    // Shows a folder chooser (folders only, no new folder) and calls back on
    // the main thread with the chosen folder, or nothing when cancelled.
    using FolderPicker =
        std::function<void(const FolderRequest&, std::function<void(std::optional<std::filesystem::path>)>)>;
    using Task = std::function<void()>;

    // What a model runs on. Tests hand it a manual clock and queue, a picker
    // that answers at once and storage that fails on cue.
    struct Services {
        std::shared_ptr<Support::Clock> clock;          // wall time for ranAt; the test times with its uptime
        std::function<void(Task)> post;                 // runs a task on the main thread, in the order posted
        std::function<void(Task)> launch;               // runs a task on a thread of its own
        FolderPicker pickFolder;
        std::shared_ptr<BenchmarkFolders> folders;
        std::shared_ptr<BenchStorage> storage;
        std::shared_ptr<TestFileJournal> journal;       // may be empty
        std::shared_ptr<RunningBenchmarks> running;
        std::function<std::uint64_t()> seed;            // a new seed for each benchmark
        std::size_t chunkBytes = Bench::sequentialChunkBytes;
        // The drives listed now, which tell a finished run's drive from others
        // that share its serial or its enclosure's signature (SameDrive); none
        // given: the drive alone.
        std::function<std::vector<DriveSummary>()> listedDrives;

        // This computer: its clocks, detached threads, its folders and files,
        // the journal in the data folder, random seeds from the system. The
        // app gives the main-thread queue and the folder chooser.
        static Services host(std::function<void(Task)> post, FolderPicker pickFolder);
    };

    static std::shared_ptr<BenchmarkModel> create(Services services);
    ~BenchmarkModel();
    BenchmarkModel(const BenchmarkModel&) = delete;
    BenchmarkModel& operator=(const BenchmarkModel&) = delete;

    const Phase& phase() const { return phase_; }
    const BenchRuns& runs() const { return runs_; }
    const Live& live() const { return live_; }
    double peak() const { return peak_; }
    const std::optional<Support::Date>& ranAt() const { return ranAt_; }

    // Where finished benchmarks are saved: the shared log unless another is put here.
    const std::shared_ptr<BenchmarkLog>& log() const { return log_; }
    void setLog(std::shared_ptr<BenchmarkLog> log) { log_ = std::move(log); }
    // Told of every amount the test writes (on the test's thread); Footprint's tally by default.
    void setCountWrites(Bench::WriteCounter countWrites) { countWrites_ = std::move(countWrites); }

    using ObserverId = std::uint64_t;
    ObserverId observe(std::function<void(Property)> changed);
    void unobserve(ObserverId id);

    // Shows the invitation, or the refusal on a failing or failed drive; nothing while running.
    void offer(const DriveSummary& drive);
    // Asks for the folder, then starts; nothing while running.
    void pickVolume(const DriveSummary& drive);
    // Checks the folder and its free space and launches the test.
    void start(const std::filesystem::path& folder, const DriveSummary& drive,
               std::int64_t fileBytes = Bench::testFileBytes, double randomSeconds = Bench::randomTestSeconds);
    // Leaves the invitation or a notice: done when a benchmark finished before, else idle.
    void dismiss();
    // Leaves the result ("Done"): idle, whatever ran before; nothing while running.
    void close();
    // The record of the finished runs on this drive, as the log keeps it: the
    // drive's key, names and link, and when the runs finished (now when they
    // have no date).
    SavedBenchmark savedBenchmark(const DriveSummary& drive) const;
    void showLive(int run, int test, double mbps, double fraction);
    void record(int run, int test, double mbps);
    void finish(const Support::Result<BenchRuns, Bench::Failure>& result, const DriveSummary& drive);

    // Texts; no state, any thread.
    static std::string pickerMessage(const DriveSummary& drive);
    static std::optional<std::string> spaceProblem(std::optional<std::int64_t> freeBytes);
    static std::string placeProblem(const DriveSummary& drive);
    static std::string alreadyRunningProblem();
    static std::string timeEstimate(std::optional<std::int64_t> ceilingMBps);
    static std::string wearRange();

    // The fixed states the screenshots show.
    enum class Sample : std::uint8_t { invite, inviteNoVolume, running, jackpot, solid, gentle, refused, failed };
    static constexpr Sample allSamples[] = {Sample::invite,  Sample::inviteNoVolume, Sample::running,
                                            Sample::jackpot, Sample::solid,          Sample::gentle,
                                            Sample::refused, Sample::failed};
    // The place in the app's list of sample drives whose drive a state shows.
    static std::size_t sampleDriveIndex(Sample sample);
    // The drive a state shows, from the app's sample drives (at least three);
    // every state but inviteNoVolume gets the sample volume.
    static DriveSummary sampleDrive(Sample sample, const std::vector<DriveSummary>& sampleDrives);
    static inline const std::string sampleMountPoint = "/Volumes/External Data";
    static inline const std::string sampleVolumeName = "External Data";
    static inline const FreeSpace sampleSpace{1'620'000'000'000, 2'000'000'000'000};
    // 14:14:00 on the day that holds 1,790,000,000 s after 1970, in the style's zone.
    static Support::Date sampleDate(const TimeStyle& style = TimeStyle::current());
    static std::shared_ptr<BenchmarkModel> sample(Sample sample, Services services,
                                                   const TimeStyle& style = TimeStyle::current());

private:
    explicit BenchmarkModel(Services services);

    void setPhase(Phase phase);
    void setRuns(BenchRuns runs);
    void setLive(Live live);
    void setPeak(double peak);
    void setRanAt(std::optional<Support::Date> ranAt);
    void notify(Property property);
    void launch(const std::filesystem::path& folder, const DriveSummary& drive, std::int64_t fileBytes,
                double randomSeconds);
    void save(const DriveSummary& drive);

    Services services_;
    Phase phase_;
    BenchRuns runs_;
    Live live_;
    double peak_ = 0;
    std::optional<Support::Date> ranAt_;
    std::shared_ptr<BenchmarkLog> log_;
    Bench::WriteCounter countWrites_;

    // What a failed benchmark gives back: the results shown before it started.
    BenchRuns runsBefore_;
    double peakBefore_ = 0;
    std::optional<std::string> claimedDrive_;

    std::map<ObserverId, std::function<void(Property)>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
