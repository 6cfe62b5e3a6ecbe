/*
 * Runs one drive's benchmark as a small state machine. Picking a folder leads to start, which
 * checks the folder and its space, claims the drive and clears the shown results. The timed test
 * then runs on another thread and posts its live figures, its results and its end back as tasks,
 * which change the phase, runs, live speed and peak and so tell the observers. The end of a run
 * releases the claim, then either stores and saves the new runs or puts the earlier ones back.
 */
#include "Pelloran/rules/benchmark/BenchmarkModel.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchStorage.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/BenchmarkFolders.h"
#include "Pelloran/rules/benchmark/BenchmarkLog.h"
#include "Pelloran/rules/benchmark/Footprint.h"
#include "Pelloran/rules/benchmark/RunningBenchmarks.h"
#include "Pelloran/rules/benchmark/TestFileJournal.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Logger.h"
#include "Support/Numbers.h"
#include "Support/TextDirection.h"

#include <algorithm>
#include <random>
#include <thread>

namespace Pelloran {

namespace {

// The space a benchmark needs: twice its test file, so the file never fills the volume.
constexpr std::int64_t neededFreeBytes = 2 * Bench::testFileBytes;

// A negative count is shown as zero; cast to unsigned as it is, -1 would become a number above 18
// quintillion.
std::string byteCount(std::int64_t bytes)
{
    return DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(0, bytes)));
}

// Wraps an object owned elsewhere in a shared pointer whose deleter does nothing, so that Services
// can hold it like its other members. The object must outlive every copy of the pointer.
template <class T>
std::shared_ptr<T> unowned(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}

// Sends the test's reports to the model as tasks of their own on the main
// thread, in the order they are made.
class PostingReporter final : public Bench::Reporter {
public:
    PostingReporter(std::function<void(BenchmarkModel::Task)> post, std::shared_ptr<BenchmarkModel> model)
        : post_(std::move(post)), model_(std::move(model))
    {
    }

    void showLive(int run, int test, double mbps, double fraction) override
    {
        // The task copies the model pointer and the figures instead of capturing the reporter,
        // which may be destroyed before the task runs.
        post_([model = model_, run, test, mbps, fraction] { model->showLive(run, test, mbps, fraction); });
    }

    void record(int run, int test, double mbps) override
    {
        post_([model = model_, run, test, mbps] { model->record(run, test, mbps); });
    }

private:
    std::function<void(BenchmarkModel::Task)> post_;
    std::shared_ptr<BenchmarkModel> model_;
};

const Support::Logger& endLog()
{
    static const Support::Logger logger{"benchmark"};
    return logger;
}

// Benchmarks are off for a drive whose health is failing or failed.
bool refusesBenchmark(const DriveSummary& drive) { return drive.tier == Tier::failing || drive.tier == Tier::failed; }

} // namespace

bool BenchmarkModel::Phase::operator==(const Phase& other) const
{
    if (kind != other.kind) return false;
    // setPhase relies on this to tell changes apart: moving from test 1 to test 2 of the same run
    // is a change, while failing twice with the same reason is not.
    switch (kind) {
    case Case::running: return run == other.run && test == other.test;
    case Case::failed: return reason == other.reason;
    default: return true;
    }
}

BenchmarkModel::Results BenchmarkModel::Results::of(const BenchRuns& runs)
{
    return Results{runs.average(BenchTest::sequentialRead), runs.average(BenchTest::sequentialWrite),
                   runs.average(BenchTest::randomRead), runs.average(BenchTest::randomWrite)};
}

BenchmarkModel::Services BenchmarkModel::Services::host(std::function<void(Task)> post, FolderPicker pickFolder)
{
    Services services;
    services.clock = unowned<Support::Clock>(Support::SystemClock::shared());
    services.post = std::move(post);
    // Nothing joins a detached thread, so a task given to it must own or keep alive whatever it
    // uses.
    services.launch = [](Task task) { std::thread(std::move(task)).detach(); };
    services.pickFolder = std::move(pickFolder);
    services.folders = std::make_shared<HostBenchmarkFolders>();
    services.storage = unowned<BenchStorage>(HostBenchStorage::shared());
    services.journal = TestFileJournal::shared();
    services.running = unowned(RunningBenchmarks::shared());
    services.seed = [] {
        std::random_device device;
        // Each draw is an unsigned int, so one fills the upper 32 bits of the seed and another the
        // lower 32.
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    };
    return services;
}

std::shared_ptr<BenchmarkModel> BenchmarkModel::create(Services services)
{
    // The constructor is private, so std::make_shared could not call it; plain new inside a member
    // can.
    return std::shared_ptr<BenchmarkModel>(new BenchmarkModel(std::move(services)));
}

BenchmarkModel::BenchmarkModel(Services services)
    : services_(std::move(services)), log_(BenchmarkLog::shared()), countWrites_(&Footprint::addBenchWrites)
{
}

BenchmarkModel::~BenchmarkModel() = default;

BenchmarkModel::ObserverId BenchmarkModel::observe(std::function<void(Property)> changed)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void BenchmarkModel::unobserve(ObserverId id) { observers_.erase(id); }

void BenchmarkModel::notify(Property property)
{
    // The copy lets an observer add or remove observers while it is being told, without upsetting
    // this loop.
    const auto observers = observers_;
    for (const auto& [id, changed] : observers) changed(property);
}

void BenchmarkModel::setPhase(Phase phase)
{
    const bool changed = !(phase == phase_);
    phase_ = std::move(phase);
    if (changed) notify(Property::phase);
}

void BenchmarkModel::setRuns(BenchRuns runs)
{
    if (runs == runs_) return;
    runs_ = std::move(runs);
    notify(Property::runs);
}

void BenchmarkModel::setLive(Live live)
{
    if (live == live_) return;
    live_ = live;
    notify(Property::live);
}

void BenchmarkModel::setPeak(double peak)
{
    if (peak == peak_) return;
    peak_ = peak;
    notify(Property::peak);
}

void BenchmarkModel::setRanAt(std::optional<Support::Date> ranAt)
{
    if (ranAt == ranAt_) return;
    ranAt_ = ranAt;
    notify(Property::ranAt);
}

void BenchmarkModel::offer(const DriveSummary& drive)
{
    if (phase_.kind == Phase::Case::running) return;
    setPhase(refusesBenchmark(drive) ? Phase::refused() : Phase::confirm());
}

void BenchmarkModel::pickVolume(const DriveSummary& drive)
{
    if (phase_.kind == Phase::Case::running) return;
    // Checked here as well, since nothing obliges a caller to go through offer first.
    if (refusesBenchmark(drive)) {
        setPhase(Phase::refused());
        return;
    }
    // Having no chooser ends the same way as a cancelled one.
    if (!services_.pickFolder) {
        dismiss();
        return;
    }
    FolderRequest request{text("Benchmark Here"), pickerMessage(drive), std::nullopt};
    if (drive.mountPoint) request.startFolder = services_.folders->startFolder(*drive.mountPoint);
    // The callback's shared pointer keeps the model alive while the chooser is open, even if its
    // page has gone. A test may have started in the meantime, so start looks at the phase again.
    services_.pickFolder(request, [self = shared_from_this(), drive](std::optional<std::filesystem::path> folder) {
        if (folder) self->start(*folder, drive);
        else self->dismiss();
    });
}

void BenchmarkModel::start(const std::filesystem::path& folder, const DriveSummary& drive, std::int64_t fileBytes,
                           double randomSeconds)
{
    if (phase_.kind == Phase::Case::running) return;
    // Asked early so that a busy drive is reported before the folder is looked at. This reserves
    // nothing; the claim further down does.
    if (services_.running->isRunning(drive.listKey().text())) {
        setPhase(Phase::failed(alreadyRunningProblem()));
        return;
    }
    // Only a definite elsewhere stops the benchmark; a place that cannot be determined is let
    // through.
    if (services_.folders->place(folder, drive.bsdName) == BenchmarkFolders::Place::elsewhere) {
        setPhase(Phase::failed(placeProblem(drive)));
        return;
    }
    // Unknown free space becomes an empty optional, for which spaceProblem reports no problem, so
    // the benchmark goes on.
    const auto space = services_.folders->freeSpace(folder);
    if (auto problem = spaceProblem(space ? std::optional<std::int64_t>(space->free) : std::nullopt)) {
        setPhase(Phase::failed(std::move(*problem)));
        return;
    }
    // Claimed after the last check that can return early, so none of those returns has to release
    // it. The claim can still be refused although isRunning said no above, and then gives the same
    // message.
    if (!services_.running->claim(drive.listKey().text())) {
        setPhase(Phase::failed(alreadyRunningProblem()));
        return;
    }
    // The key is kept for finish, which releases exactly this claim and takes an empty value to
    // mean there is nothing to release.
    claimedDrive_ = drive.listKey().text();
    // Both copies must be taken before the setters below clear the results; finish puts them back
    // if the test fails.
    runsBefore_ = runs_;
    peakBefore_ = peak_;
    setRuns(BenchRuns{});
    setLive(Live{});
    setPeak(0);
    // Set after the clearing, so an observer told of the running phase finds no figures left from
    // the run before.
    setPhase(Phase::running(0, Bench::order.front()));
    launch(folder, drive, fileBytes, randomSeconds);
}

void BenchmarkModel::launch(const std::filesystem::path& folder, const DriveSummary& drive, std::int64_t fileBytes,
                            double randomSeconds)
{
    // The folder is checked to lie on the drive, so the drive tells whether the
    // volume is on the computer's own disk (whose writes since start-up the writes card counts).
    Bench::Request request{folder, fileBytes, randomSeconds, drive.isSystemDisk(), countWrites_};
    // Drawn on the calling thread, so the seed function is not called from the test's thread.
    // Without a seed function the seed is 0.
    const std::uint64_t seed = services_.seed ? services_.seed() : 0;
    // The task carries copies of all it needs, the services included, so the test's thread reads
    // no member of the model. It is mutable so that the model pointer and the result can be moved
    // out at the end.
    services_.launch([self = shared_from_this(), request = std::move(request), drive, services = services_,
                      seed]() mutable {
        auto result = [&] {
            // The reporter holds a model pointer of its own. Living inside this inner lambda, it
            // is destroyed before the last task is posted.
            PostingReporter reporter(services.post, self);
            const Bench::Environment environment{*services.storage, *services.clock, services.journal.get(), seed,
                                                 services.chunkBytes};
            return Bench::run(request, reporter, environment);
        }();
        // The model goes with the last task, so this thread holds none of it when that task runs.
        services.post([self = std::move(self), result = std::move(result), drive] { self->finish(result, drive); });
    });
}

// A failed benchmark that follows a finished one therefore returns to done, showing the results
// that finish put back.
void BenchmarkModel::dismiss() { setPhase(ranAt_ ? Phase::done() : Phase::idle()); }

void BenchmarkModel::close()
{
    if (phase_.kind == Phase::Case::running) return;
    setPhase(Phase::idle());
}

void BenchmarkModel::showLive(int run, int test, double mbps, double fraction)
{
    // Drops a report that no longer matches the test under way, such as one for run 0, test 1 when
    // the phase has reached run 0, test 2.
    if (!(phase_ == Phase::running(run, test))) return;
    // Progress within a test only moves forward.
    setLive(Live{mbps, std::max(live_.fraction, std::clamp(fraction, 0.0, 1.0))});
    setPeak(std::max(peak_, mbps));
}

void BenchmarkModel::record(int run, int test, double mbps)
{
    BenchRuns runs = runs_;
    // An index outside 0 to 3 adds no sample and never reaches the subscript.
    if (test >= 0 && test <= 3) runs.samples[static_cast<std::size_t>(test)].push_back(mbps);
    setRuns(std::move(runs));
    // A recorded speed can raise the peak but not lower it: after live readings of up to 480 MB/s,
    // a result of 500 makes it 500 and one of 450 leaves it at 480.
    setPeak(std::max(peak_, mbps));
    // The sample is stored in whatever phase the model is; only a running one moves on to the next
    // test.
    if (phase_.kind != Phase::Case::running) return;
    // Getting the same run and test back from step is how the last test is recognised below.
    const auto next = Bench::step(test, run);
    Phase nextPhase = Phase::running(next.run, next.test);
    // After the last test the phase stays where it is, complete, until the benchmark finishes.
    const Live nextLive = nextPhase == Phase::running(run, test) ? Live{0, 1} : Live{};
    // Both change before either is told, so no observer sees the new test with the old
    // one's progress, or the old test with none: the overall progress never steps back.
    const bool phaseChanged = !(nextPhase == phase_);
    const bool liveChanged = !(nextLive == live_);
    phase_ = std::move(nextPhase);
    live_ = nextLive;
    if (phaseChanged) notify(Property::phase);
    if (liveChanged) notify(Property::live);
}

void BenchmarkModel::finish(const Support::Result<BenchRuns, Bench::Failure>& result, const DriveSummary& drive)
{
    // Released before any observer is told, so one that reacts to the new phase can start this
    // drive again. The reset keeps a second call from releasing a claim that is no longer this
    // model's.
    if (claimedDrive_) {
        services_.running->release(*claimedDrive_);
        claimedDrive_.reset();
    }
    if (!result.ok()) {
        endLog().notice("benchmark of {} stopped: {}", drive.bsdName,
                        result.error().errorDescription.value_or("no reason given"));
        setPhase(Phase::failed(result.error().errorDescription.value_or(text("The benchmark stopped."))));
        // The partial runs of a stopped benchmark are no result: the one shown before it stays.
        setRuns(runsBefore_);
        setPeak(peakBefore_);
        return;
    }
    const auto speeds = Results::of(result.value());
    endLog().info("benchmark of {} finished: sequential read {:.0f} MB/s, write {:.0f} MB/s; random read {:.1f} MB/s, "
                  "write {:.1f} MB/s",
                  drive.bsdName, speeds.seqRead, speeds.seqWrite, speeds.rndRead, speeds.rndWrite);
    setRuns(result.value());
    // Fractions of a second are cut off, not rounded. The date is set before the phase so that an
    // observer told of done already finds it.
    setRanAt(std::chrono::floor<std::chrono::seconds>(services_.clock->now()));
    setPhase(Phase::done());
    // Comes last because the verdict and the saved record are built from the runs and the date
    // stored just above.
    save(drive);
}

SavedBenchmark BenchmarkModel::savedBenchmark(const DriveSummary& drive) const
{
    SavedBenchmark saved;
    saved.fileFor(drive, services_.listedDrives ? services_.listedDrives() : std::vector<DriveSummary>{drive});
    saved.driveName = drive.name;
    saved.model = drive.model;
    saved.connection = drive.connectionWord();
    saved.link = drive.link;
    saved.ceilingMBps = drive.ceilingMBps;
    saved.date = ranAt_.value_or(std::chrono::floor<std::chrono::seconds>(services_.clock->now()));
    saved.runs = runs_;
    return saved;
}

void BenchmarkModel::save(const DriveSummary& drive)
{
    const BenchVerdict verdict(runs_, drive.ceilingMBps, drive.link, ranAt_);
    // A run whose verdict is none is not recorded, so whatever the log held for this drive stays.
    // The log itself may be empty, since setLog accepts any pointer.
    if (verdict.level == BenchVerdict::Level::none || !log_) return;
    log_->record(savedBenchmark(drive));
}

std::string BenchmarkModel::pickerMessage(const DriveSummary& drive)
{
    const std::string size = byteCount(Bench::testFileBytes);
    if (drive.volumeName) {
        return formatted("Choose \u201C%@\u201D so Pelloran can write its temporary %@ test file.", {*drive.volumeName, size});
    }
    return formatted("Choose a volume on %@ so Pelloran can write its temporary %@ test file.", {drive.name, size});
}

std::optional<std::string> BenchmarkModel::spaceProblem(std::optional<std::int64_t> freeBytes)
{
    // Exactly twice the test file is enough; one byte less is a problem.
    if (!freeBytes || *freeBytes >= neededFreeBytes) return std::nullopt;
    return formatted("That volume has %@ free. The benchmark needs %@, so its test file never fills the volume. Free "
                     "some space, or pick another volume on this drive.",
                     {byteCount(*freeBytes), byteCount(neededFreeBytes)});
}

std::string BenchmarkModel::placeProblem(const DriveSummary& drive)
{
    return formatted("That folder is on another drive. Pick a folder on %@ so the benchmark measures this drive.",
                     {drive.name});
}

std::string BenchmarkModel::alreadyRunningProblem()
{
    return text("A benchmark of this drive is already running. Wait for it to finish, then try again.");
}

std::string BenchmarkModel::timeEstimate(std::optional<std::int64_t> ceilingMBps)
{
    // Turning away ceilings below 1 also keeps zero out of the division that follows.
    if (!ceilingMBps || *ceilingMBps < 1) return text("A minute or more");
    // The time for 2e9 bytes at the ceiling plus 6 s, which is then tripled and turned into
    // minutes. At 40 MB/s that is 50 + 6 = 56 s, times 3 is 168 s or 2.8 minutes, shown as 3. At
    // 100 MB/s it is 26 s, so 1.3 minutes, which rounds to 1.
    const double seconds = 2e9 / (static_cast<double>(*ceilingMBps) * 1e6) + 6;
    const auto minutes =
        Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(seconds * 3 / 60)).value_or(0);
    // The wording changes between 83 MB/s, which gives about 1.505 and rounds to 2, and 84 MB/s,
    // which gives about 1.49 and rounds to 1. The 0 used when the conversion fails lands here too.
    if (minutes < 2) return text("A minute or more");
    return formattedPlural("At least %lld minutes", static_cast<std::uint64_t>(minutes), {minutes});
}

std::string BenchmarkModel::wearRange()
{
    // One value in the byte-count style's gigabytes ("3–4 GB", "3–4 Go"),
    // read as every figure with its unit and never broken across lines.
    const std::string range = DriveKit::LocalFormat::count(3) + "\u2013" + DriveKit::LocalFormat::count(4);
    return DriveKit::LocalFormat::unbrokenValue(DriveKit::HealthText::inUnit("bytecount.GB", range));
}

} // namespace Pelloran
