/*
 * Samples per-process write counters in a loop that books its own next step. turn() asks for a
 * snapshot, answered() makes a sample of the reply and schedules the next turn, and record()
 * passes the sample through the ledger into the history and saves when the hour changes. State,
 * history and latest interval change through setters that tell observers, except during
 * construction. Callbacks that may outlive the object hold a weak reference to alive_ and check it
 * first.
 */
#include "Pelloran/rules/writesmodel/AppWrites.h"

#include "Pelloran/rules/writesmodel/WritesLog.h"

namespace Pelloran {

// The ledger reads services_.locations from the member because the parameter has been moved from
// by then; services_ must therefore stay declared before ledger_.
AppWrites::AppWrites(Services services, std::optional<AppWritesFiles> files, bool sampling)
    : services_(std::move(services)),
      files_(std::move(files)),
      state_(sampling ? State::starting : State::unavailable),
      ledger_(services_.locations)
{
    if (!sampling || !files_) return;
    const Support::Date now = services_.clock->now();
    auto slots = AppWritesFiles::load(files_->slots, now);
    auto days = AppWritesFiles::load(files_->days, now);
    history_ = DriveKit::WriteHistory(std::move(slots.buckets), std::move(days.buckets));
    // A file marked not writable is still shown, but save() leaves it alone until forgetHistory()
    // lifts the mark.
    slotsWritable_ = slots.writable;
    daysWritable_ = days.writable;
}

// `state_` is declared before `latest_`, so the test of `latest` runs before it is moved from.
AppWrites::AppWrites(Services services, DriveKit::WriteHistory shown, std::optional<DriveKit::WriteInterval> latest)
    : services_(std::move(services)),
      state_(latest ? State::counting : State::starting),
      history_(std::move(shown)),
      latest_(std::move(latest)),
      ledger_(services_.locations)
{
}

AppWrites::~AppWrites()
{
    // This stops a booked turn. A snapshot reply still on its way can't be cancelled; it finds
    // alive_ gone and returns.
    if (next_) services_.scheduler->cancel(*next_);
}

void AppWrites::start(Snapshot snapshot, SystemCounters systemCounters)
{
    if (state_ == State::unavailable || looping_) return;
    looping_ = true;
    snapshot_ = std::move(snapshot);
    systemCounters_ = std::move(systemCounters);
    turn();
}

void AppWrites::turn()
{
    // The task that led here has run, so its id must not be cancelled later.
    next_.reset();
    // A rate measured long ago says nothing of now (the service stalled, or the computer slept).
    if (latest_ && !latestAt(services_.clock->now())) setLatest(std::nullopt);
    std::weak_ptr<int> alive = alive_;
    snapshot_([this, alive](std::optional<std::vector<DriveKit::ProcessWrites>> processes) {
        if (!alive.lock()) return;
        answered(std::move(processes));
    });
}

void AppWrites::answered(std::optional<std::vector<DriveKit::ProcessWrites>> processes)
{
    if (processes) {
        DriveKit::WriteSample sample;
        sample.at = services_.clock->now();
        sample.processes = std::move(*processes);
        if (systemCounters_) sample.driveWritten = systemCounters_();
        // Without a keepDays function, 400 days are kept.
        record(sample, services_.keepDays ? services_.keepDays() : 400);
    } else if (state_ != State::helperFailed) {
        setState(State::helperFailed);
        // Nothing is measured while the service is silent: no rate to show.
        setLatest(std::nullopt);
    }
    std::weak_ptr<int> alive = alive_;
    // Booked after failures too, so a silent service is asked again. As the wait starts at the
    // answer, requests never overlap: a reply that takes 2 s puts turns about 32 s apart.
    next_ = services_.scheduler->schedule(std::chrono::duration_cast<Support::Duration>(samplePeriod),
                                          [this, alive] {
                                              if (alive.lock()) turn();
                                          });
}

void AppWrites::record(const DriveKit::WriteSample& sample, int keepDays)
{
    if (state_ == State::unavailable) return;
    if (auto interval = ledger_.take(sample)) {
        // The work is done on a copy so that setHistory can compare it with the old value and stay
        // quiet when nothing changed.
        DriveKit::WriteHistory history = history_;
        history.add(*interval, *services_.calendar);
        setHistory(std::move(history));
        setLatest(std::move(interval));
        // Set last, so an observer told of `counting` already finds the new history and interval
        // in place.
        setState(State::counting);
    } else if (state_ == State::helperFailed) {
        // The service answers again but there is no interval yet, hence not `counting`.
        setState(State::starting);
    }
    const auto hour = services_.calendar->startOfHour(sample.at);
    // The first sample only notes its hour. After that, samples at 10:40:10 and 10:40:40 save
    // nothing, while one at 11:00:10 following 10:59:40 does.
    if (!hourSeen_ || (hour && *hour == *hourSeen_)) {
        hourSeen_ = hour;
        return;
    }
    save(sample.at, keepDays);
    hourSeen_ = hour;
}

void AppWrites::save(Support::Date now, int keepDays)
{
    DriveKit::WriteHistory history = history_;
    // The flag is only ever raised here, so days left unsaved by a failed write are tried again
    // even when a later compaction changes nothing.
    if (history.compact(now, keepDays, *services_.calendar)) daysUnsaved_ = true;
    setHistory(std::move(history));
    if (!files_) return;
    // The days first: slots folded into them leave the slots file, so the
    // slots file is written only once the days that hold them are safe.
    if (daysUnsaved_ && daysWritable_) {
        if (auto saved = AppWritesFiles::save(history_.days(), files_->days); !saved.ok()) {
            writesLog().error("couldn't save the writes history: {}", saved.error());
            return;
        }
        daysUnsaved_ = false;
    }
    if (slotsWritable_) {
        if (auto saved = AppWritesFiles::save(history_.slots(), files_->slots); !saved.ok()) {
            writesLog().error("couldn't save the writes history: {}", saved.error());
        }
    }
}

void AppWrites::forgetHistory()
{
    setHistory(DriveKit::WriteHistory());
    setLatest(std::nullopt);
    slotsWritable_ = true;
    daysWritable_ = true;
    daysUnsaved_ = false;
}

std::optional<DriveKit::WriteInterval> AppWrites::latestAt(Support::Date now) const
{
    // An interval that ended exactly 60 s ago still counts; at 61 s it doesn't.
    if (!latest_ || now - latest_->end > std::chrono::duration_cast<Support::Date::duration>(freshFor)) {
        return std::nullopt;
    }
    return latest_;
}

AppWrites::ObserverId AppWrites::observe(Observer observer)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void AppWrites::removeObserver(ObserverId id) { observers_.erase(id); }

void AppWrites::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    changed(Field::state);
}

void AppWrites::setHistory(DriveKit::WriteHistory history)
{
    if (history == history_) return;
    history_ = std::move(history);
    changed(Field::history);
}

void AppWrites::setLatest(std::optional<DriveKit::WriteInterval> latest)
{
    if (latest == latest_) return;
    latest_ = std::move(latest);
    changed(Field::latest);
}

void AppWrites::changed(Field field)
{
    // An observer may remove itself or others while being told.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        // The copy keeps each function alive while it runs, and this check skips observers removed
        // during the round. One added meanwhile first hears of the next change.
        if (observers_.contains(id)) observer(field);
    }
}

} // namespace Pelloran
