#include "Pelloran/rules/model/ReadingHistory.h"

#include "Support/JsonFile.h"

#include <mutex>
#include <system_error>

namespace Pelloran {

// A write under way. Its last step, putting the new file in place, happens
// under the lock and only while the write is still wanted, so a "Delete all"
// that comes meanwhile never finds the file back afterwards.
struct ReadingHistory::Saving {
    std::filesystem::path file;
    // The list as it stood; let go of as soon as it is written, so the next
    // round changes the list in place again.
    std::shared_ptr<const std::vector<Reading>> list;
    std::mutex mutex;
    bool calledOff = false;

    void write()
    {
        const auto readings = std::move(list);
        auto writer = Support::JsonFile::AtomicWriter::open(file);
        if (!writer.ok()) return;
        // A part that could not be written leaves the old file; the writer removes its own.
        if (!ReadingsFile::write(*writer, *readings) || !writer->flush()) return;
        std::lock_guard lock(mutex);
        if (!calledOff) (void)writer->commit();
    }
};

ReadingHistory::ReadingHistory(std::filesystem::path file)
    : file_(std::move(file)), list_(std::make_shared<std::vector<Reading>>())
{
}

bool ReadingHistory::needsLoad() const { return list_->empty() && !file_.empty(); }

void ReadingHistory::load(Support::Date now)
{
    if (!needsLoad()) return;
    (void)adopt(ReadingsFile::load(file_, now), deletions_);
}

bool ReadingHistory::adopt(ReadingsFile::Loaded loaded, std::uint64_t ticket)
{
    if (ticket != deletions_ || !needsLoad()) return false;
    if (!loaded.readings.empty()) {
        list_ = std::make_shared<std::vector<Reading>>(std::move(loaded.readings));
        ++version_;
    }
    if (loaded.state == Support::JsonFile::LoadState::setAside) {
        setAsideFirst_.reset();
        if (!loaded.safeToWrite()) setAsideFirst_ = loaded.problem;
    } else if (loaded.skipped > 0) {
        setAsideFirst_ = loaded.problem;
    } else {
        setAsideFirst_.reset();
    }
    return true;
}

bool ReadingHistory::appendHourly(const std::vector<DriveSummary>& drives, std::int64_t keepDays,
                                  const std::optional<SystemStats>& system, Support::Date now)
{
    // A write still holding the list keeps it as it is: the round works on a copy.
    if (list_.use_count() > 1) list_ = std::make_shared<std::vector<Reading>>(*list_);
    auto round = Reading::hourlyRound(drives, std::move(*list_), keepDays, system, now);
    *list_ = std::move(round.readings);
    if (round.added == 0 && round.removed == 0) return false;
    ++version_;
    return true;
}

bool ReadingHistory::record(const std::vector<DriveSummary>& drives, std::int64_t keepDays,
                            const std::optional<SystemStats>& system, Support::Date now)
{
    load(now);
    if (!appendHourly(drives, keepDays, system, now)) return false;
    if (auto save = beginSave(now)) {
        (*save)();
        finishSave();
    }
    return true;
}

std::optional<std::function<void()>> ReadingHistory::beginSave(Support::Date now)
{
    if (file_.empty() || saving_) return std::nullopt;
    if (setAsideFirst_) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(file_, error))) {
            if (Support::JsonFile::setAside(file_, *setAsideFirst_, now).empty()) return std::nullopt;
        }
        setAsideFirst_.reset();
    }
    auto saving = std::make_shared<Saving>();
    saving->file = file_;
    saving->list = list_;
    saving_ = saving;
    return [saving] { saving->write(); };
}

void ReadingHistory::finishSave() { saving_.reset(); }

void ReadingHistory::replace(std::vector<Reading> readings)
{
    list_ = std::make_shared<std::vector<Reading>>(std::move(readings));
    ++version_;
}

void ReadingHistory::deleteAll()
{
    if (!file_.empty()) {
        if (saving_) {
            std::lock_guard lock(saving_->mutex);
            saving_->calledOff = true;
            Reading::deleteFile(file_);
        } else {
            Reading::deleteFile(file_);
        }
    }
    list_ = std::make_shared<std::vector<Reading>>();
    setAsideFirst_.reset();
    ++deletions_;
    ++version_;
}

} // namespace Pelloran
