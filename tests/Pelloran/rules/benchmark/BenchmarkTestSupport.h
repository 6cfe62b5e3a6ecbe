/*
 * Stands in for disk, clock, main thread and folder chooser, so that a benchmark runs without
 * touching a volume. One Script and one manual clock are shared by the storage and the files it
 * creates: a transfer advances the clock by a computed cost, takes its result from the script and
 * is appended to the script's list. The recording reporter reads that list's length, which places
 * each report between transfers. ModelWorld ties these to a BenchmarkModel, whose posted tasks
 * wait until the test drains the queue. Script and clock are held by reference and must outlive
 * the storage and its files.
 */
#pragma once

#include "Pelloran/rules/benchmark/Bench.h"
#include "Pelloran/rules/benchmark/BenchStorage.h"
#include "Pelloran/rules/benchmark/BenchmarkFolders.h"
#include "Pelloran/rules/benchmark/BenchmarkLog.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/rules/benchmark/RunningBenchmarks.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/Clock.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BenchmarkTesting {

using namespace Pelloran;

// One transfer as the scripted file saw it.
struct Transfer {
    enum class Kind { read, write };
    Kind kind;
    std::int64_t offset;
    std::size_t count;
    // The file's mode at the moment of the transfer; setDirect can change it between two
    // transfers.
    bool direct;
    // Bytes moved, or a negated errno value. Refused and failed transfers are recorded too.
    std::int64_t result;
};

// What the scripted storage does, and what it saw.
struct Script {
    // The file system: direct I/O at open, and for transfers that are not whole aligned blocks.
    bool directAtOpen = true;
    // When true, direct transfers need only 512-byte alignment; when false, 4096. So 1536 bytes at
    // offset 4096 pass only when this is true.
    bool directTails = true;
    // Time per request and per byte on the manual clock.
    std::chrono::nanoseconds perRequest = std::chrono::microseconds(100);
    // Added to perRequest in proportion to size: with the defaults, a 1 MiB request takes 0.1 ms +
    // 2 ms = 2.1 ms.
    std::chrono::nanoseconds perMebibyte = std::chrono::milliseconds(2);
    // Failures.
    std::optional<int> createError;
    // Counts bytes written, not file size, so overwriting the same range uses up room as well.
    std::optional<std::int64_t> fullAfterBytes; // the volume fills once this many bytes are written in all
    std::optional<std::int64_t> writeZeroAt;  // a write starting here moves nothing
    // Can only shorten the file: the smaller of this and fileSize counts.
    std::optional<std::int64_t> readEndsAt;   // the file reads as if it ended here
    std::optional<int> readError;             // every read fails so
    std::optional<int> flushError;
    std::optional<int> randomWriteError;      // 4 KiB writes fail so

    // What happened.
    std::vector<Transfer> transfers;
    // Every name asked for, including those whose creation failed.
    std::vector<std::string> created;
    int removed = 0;
    int flushes = 0;
    int cacheDrops = 0;
    // The highest end of any write. It belongs to the script, not to one file, so a file created
    // later starts with the size already reached.
    std::int64_t fileSize = 0;
    std::int64_t bytesWritten = 0;
};

class ScriptedFile final : public BenchFile {
public:
    ScriptedFile(Script& script, Support::ManualClock& clock, bool direct) : script_(script), clock_(clock), direct_(direct) {}

    std::int64_t readAt(std::byte* buffer, std::size_t count, std::int64_t offset) override
    {
        // Time passes before the outcome is chosen, so a failing request costs as much as a
        // successful one of the same size.
        spend(count);
        std::int64_t result = 0;
        if (script_.readError) {
            result = -*script_.readError;
        } else if (direct_ && !directAllowed(offset, count)) {
            result = -EINVAL;
        } else {
            const std::int64_t end = std::min(script_.fileSize, script_.readEndsAt.value_or(script_.fileSize));
            // A read across the end is cut short, and one beyond it gives 0 rather than a negative
            // count. With the end at 10000, 4096 bytes at offset 8192 give 1808.
            result = std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(count), end - offset));
            // Only the first byte is set; the rest of the buffer keeps what the caller had in it.
            if (result > 0) buffer[0] = std::byte{0x5A};
        }
        script_.transfers.push_back({Transfer::Kind::read, offset, count, direct_, result});
        return result;
    }

    std::int64_t writeAt(const std::byte*, std::size_t count, std::int64_t offset) override
    {
        spend(count);
        std::int64_t result = static_cast<std::int64_t>(count);
        // The first matching case wins: alignment, then the block-size error, then the zero write,
        // then the full volume. The data itself is ignored.
        if (direct_ && !directAllowed(offset, count)) {
            result = -EINVAL;
        } else if (script_.randomWriteError && count == Bench::blockBytes) {
            result = -*script_.randomWriteError;
        } else if (script_.writeZeroAt && offset == *script_.writeZeroAt) {
            result = 0;
        } else if (script_.fullAfterBytes && script_.bytesWritten + result > *script_.fullAfterBytes) {
            // The write that crosses the limit is short, and the next one fails. With a limit of
            // 10000 and 8192 written, a 4096-byte write gives 1808, then the following write gives
            // -ENOSPC.
            const std::int64_t room = *script_.fullAfterBytes - script_.bytesWritten;
            result = room > 0 ? room : -ENOSPC;
        }
        // Failed and empty writes leave size and total alone. The maximum keeps an overwrite in
        // the middle from shrinking the file.
        if (result > 0) {
            script_.fileSize = std::max(script_.fileSize, offset + result);
            script_.bytesWritten += result;
        }
        script_.transfers.push_back({Transfer::Kind::write, offset, count, direct_, result});
        return result;
    }

    int flush() override
    {
        ++script_.flushes;
        clock_.advance(std::chrono::milliseconds(1));
        // The error is returned as scripted, without the negation that readAt and writeAt apply.
        return script_.flushError.value_or(0);
    }
    void dropCache(std::int64_t, std::int64_t) override { ++script_.cacheDrops; }
    void adviseRandomAccess(bool) override {}
    bool isDirect() const override { return direct_; }
    bool setDirect(bool direct) override
    {
        // Switching always succeeds, so directAtOpen decides only the mode a file starts in.
        direct_ = direct;
        return true;
    }
    void remove() override
    {
        // Counts files rather than calls: removing the same file twice adds one. Destroying a file
        // without calling remove adds nothing.
        if (!removed_) ++script_.removed;
        removed_ = true;
    }

private:
    bool directAllowed(std::int64_t offset, std::size_t count) const
    {
        const bool whole = offset % 4096 == 0 && count % 4096 == 0;
        return whole || (script_.directTails && offset % 512 == 0 && count % 512 == 0);
    }
    void spend(std::size_t count)
    {
        // Multiplies before dividing, since this is integer arithmetic: 4096 bytes at 2 ms per MiB
        // cost 7812 ns, whereas 4096 / 1048576 taken first would be 0.
        clock_.advance(script_.perRequest + script_.perMebibyte * static_cast<std::int64_t>(count) / (1024 * 1024));
    }

    Script& script_;
    Support::ManualClock& clock_;
    bool direct_;
    bool removed_ = false;
};

class ScriptedStorage final : public BenchStorage {
public:
    ScriptedStorage(Script& script, Support::ManualClock& clock) : script_(script), clock_(clock) {}

    Support::Result<std::unique_ptr<BenchFile>, int> create(const std::filesystem::path&, const std::string& name) override
    {
        // Noted before the error check, so a test can see attempts that failed.
        script_.created.push_back(name);
        if (script_.createError) return Support::failure(*script_.createError);
        return std::unique_ptr<BenchFile>(std::make_unique<ScriptedFile>(script_, clock_, script_.directAtOpen));
    }

private:
    Script& script_;
    Support::ManualClock& clock_;
};

// Every report of a test, in order.
struct Report {
    enum class Kind { live, record };
    Kind kind;
    int run;
    int test;
    double mbps;
    double fraction;
    // Stays 0 when the reporter was made without a script.
    std::size_t transfersBefore; // how many transfers the scripted file had seen
};

class RecordingReporter final : public Bench::Reporter {
public:
    explicit RecordingReporter(const Script* script = nullptr) : script_(script) {}

    void showLive(int run, int test, double mbps, double fraction) override
    {
        reports.push_back({Report::Kind::live, run, test, mbps, fraction, seen()});
    }
    void record(int run, int test, double mbps) override
    {
        reports.push_back({Report::Kind::record, run, test, mbps, 0, seen()});
    }

    std::vector<Report> reports;

private:
    std::size_t seen() const { return script_ ? script_->transfers.size() : 0; }
    const Script* script_;
};

// The main thread as a queue that a test drains when it chooses; safe to post to from any thread.
class ManualQueue {
public:
    void post(BenchmarkModel::Task task)
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        wake_.notify_all();
    }
    // Runs the tasks posted so far and those they post; gives how many ran.
    int drain()
    {
        int ran = 0;
        while (true) {
            BenchmarkModel::Task task;
            {
                // The lock covers only taking the task. It is released before the task runs,
                // because a task may post to this queue and the mutex is not recursive.
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) return ran;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            ++ran;
        }
    }
    // Runs tasks as they come until the condition holds or the time is up.
    bool drainUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Checked before each task, so tasks still queued when the condition holds stay there for
        // a later drain.
        while (!condition()) {
            BenchmarkModel::Task task;
            {
                std::unique_lock lock(mutex_);
                // The limit is in real time and bounds only the wait for a task; queued tasks
                // still run after it. A condition that turns true without a post is noticed only
                // at the limit. That last check happens with the mutex held, so the condition must
                // not call into the queue.
                if (!wake_.wait_until(lock, end, [&] { return !tasks_.empty(); })) return condition();
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<BenchmarkModel::Task> tasks_;
};

// Folders as a test wants them to be.
class ScriptedFolders final : public BenchmarkFolders {
public:
    std::optional<FreeSpace> space = FreeSpace{500'000'000'000, 1'000'000'000'000};
    Place answer = Place::onDrive;
    // Mutable because place is const yet records each folder it is asked about.
    mutable std::vector<std::filesystem::path> asked;

    std::optional<FreeSpace> freeSpace(const std::filesystem::path&) const override { return space; }
    Place place(const std::filesystem::path& folder, const std::string&) const override
    {
        asked.push_back(folder);
        return answer;
    }
    // Where the chooser opens: the mount point unless a test gives a folder.
    std::optional<std::filesystem::path> start;
    std::filesystem::path startFolder(const std::filesystem::path& mountPoint) const override
    {
        return start.value_or(mountPoint);
    }
};

// Its mount point equals ModelWorld's default pickedFolder, so the two can be used together as
// they are.
inline DriveSummary thunderboltDrive()
{
    DriveSummary drive;
    drive.id = "nvme-SN-1";
    drive.name = "Studio SSD";
    drive.model = "Samsung SSD 980 PRO 2TB";
    drive.bsdName = "disk4";
    drive.kind = DriveSummary::Kind::thunderbolt;
    drive.tier = Tier::healthy;
    drive.link = "PCIe 3.0 \u00D72";
    drive.ceilingMBps = 1674;
    drive.mountPoint = "/Volumes/Studio";
    drive.volumeName = "Studio";
    return drive;
}

// Unlike thunderboltDrive, this sets no mount point or volume name, and it carries a usbKey.
inline DriveSummary usbDrive()
{
    DriveSummary drive;
    drive.id = "usb-1";
    drive.name = "Travel Disk";
    drive.model = "Portable SSD";
    drive.bsdName = "disk6";
    drive.kind = DriveSummary::Kind::usb;
    drive.tier = Tier::limited;
    drive.link = "USB 5 Gb/s";
    drive.ceilingMBps = 450;
    drive.usbKey = "usb:0x1234:0x5678:SER";
    return drive;
}

// A model's world: a manual clock, a queue for the main thread, the test run
// where launched (or on a thread of its own), scripted folders and storage.
struct ModelWorld {
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    ManualQueue queue;
    Script script;
    std::shared_ptr<ScriptedFolders> folders = std::make_shared<ScriptedFolders>();
    std::shared_ptr<RunningBenchmarks> running = std::make_shared<RunningBenchmarks>();
    std::shared_ptr<BenchmarkLog> log = std::make_shared<BenchmarkLog>(nullptr);
    std::optional<std::filesystem::path> pickedFolder = std::filesystem::path("/Volumes/Studio");
    std::vector<BenchmarkModel::FolderRequest> pickerRequests;
    std::vector<BenchmarkModel::Task> launched; // run by the test, when it chooses
    // When false, launched tasks collect in the list above and nothing runs until the test calls
    // them.
    bool launchAtOnce = true;

    // The callbacks capture this world and the storage refers to its script and clock, so the
    // world must stay in place and outlive every model made from it.
    BenchmarkModel::Services services()
    {
        BenchmarkModel::Services services;
        services.clock = clock;
        services.post = [this](BenchmarkModel::Task task) { queue.post(std::move(task)); };
        services.launch = [this](BenchmarkModel::Task task) {
            // Runs the task inside the launch call, on the caller's thread, so it has finished
            // when launch returns.
            if (launchAtOnce) task();
            else launched.push_back(std::move(task));
        };
        services.pickFolder = [this](const BenchmarkModel::FolderRequest& request,
                                     std::function<void(std::optional<std::filesystem::path>)> done) {
            pickerRequests.push_back(request);
            // Answers before pickFolder returns, with whatever pickedFolder holds then, including
            // no folder.
            done(pickedFolder);
        };
        services.folders = folders;
        services.storage = std::make_shared<ScriptedStorage>(script, *clock);
        services.running = running;
        // A fixed seed gives every run the same starting value, which keeps tests repeatable.
        services.seed = [] { return std::uint64_t{42}; };
        services.chunkBytes = 64 * 1024;
        return services;
    }

    // Each call makes a new model, but all of them share this world's queue, script, clock, log
    // and running benchmarks.
    std::shared_ptr<BenchmarkModel> model()
    {
        auto made = BenchmarkModel::create(services());
        made->setLog(log);
        made->setCountWrites({});
        return made;
    }
};

} // namespace BenchmarkTesting
