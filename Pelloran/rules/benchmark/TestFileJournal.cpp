/*
 * Keeps the list of test files in memory and mirrors it to a JSON file after each change. The
 * public calls on a journal take the mutex, load the file on first use and then work on files_.
 * add and forget bracket the life of one test file, while sweep goes through whatever is still
 * listed and keeps the entries it could not settle. Whether the file may be written at all is
 * decided once, by the load.
 */
#include "Pelloran/rules/benchmark/TestFileJournal.h"

#include "Pelloran/rules/benchmark/Bench.h"
#include "Platform/Paths.h"
#include "Support/Clock.h"
#include "Support/Logger.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Pelloran {

namespace {

const Support::Logger& journalLog()
{
    static const Support::Logger logger{"benchmark"};
    return logger;
}

// Far more than benchmarks can leave: a longer list is no journal of ours.
constexpr std::size_t maxJournalEntries = 1024;

} // namespace

TestFileJournal::TestFileJournal(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path TestFileJournal::defaultPath()
{
    return Platform::Paths::dataFolder() / "benchmark-test-files.json";
}

std::shared_ptr<TestFileJournal> TestFileJournal::shared()
{
    // One instance for the process, so its users share one mutex and one list; a second journal on
    // the same path would overwrite entries it had not loaded.
    static const auto journal = std::make_shared<TestFileJournal>(defaultPath());
    return journal;
}

// Strict: one bad entry refuses the whole list. The version is checked before the list, so a newer
// document is refused as such whatever shape its files have. 1024 entries still pass, 1025 do not.
Support::JsonFile::Decoded<std::vector<std::string>> TestFileJournal::decode(const nlohmann::json& document)
{
    if (!document.is_object()) return Support::failure(std::string("not an object"));
    if (Support::JsonFile::isNewerVersion(document, version)) {
        return Support::failure(std::string("written by a newer version"));
    }
    const auto found = document.find("files");
    if (found == document.end() || !found->is_array()) return Support::failure(std::string("no list of files"));
    if (found->size() > maxJournalEntries) return Support::failure(std::string("too many files"));
    std::vector<std::string> files;
    for (const auto& entry : *found) {
        if (!entry.is_string()) return Support::failure(std::string("a file that is not a path"));
        files.push_back(entry.get<std::string>());
    }
    return files;
}

nlohmann::json TestFileJournal::encode(const std::vector<std::string>& files)
{
    return nlohmann::json{{"version", version}, {"files", files}};
}

// Expects the mutex to be held. loaded_ is set before the attempt, so a failed load is not
// repeated; the list then starts empty, and writable_ tells store whether the file on disk may be
// replaced.
void TestFileJournal::loadIfNeeded()
{
    if (loaded_) return;
    loaded_ = true;
    auto loaded = Support::JsonFile::load<std::vector<std::string>>(file_, &TestFileJournal::decode,
                                                                    Support::SystemClock::shared().now());
    if (loaded.value) files_ = std::move(*loaded.value);
    writable_ = loaded.safeToWrite();
}

// Expects the mutex to be held. An empty list is stored by deleting the file, and a file that was
// already absent counts as success.
bool TestFileJournal::store()
{
    if (!writable_) return false;
    if (files_.empty()) {
        std::error_code error;
        std::filesystem::remove(file_, error);
        return !error;
    }
    const auto written = Support::JsonFile::write(file_, encode(files_), -1);
    if (!written.ok()) journalLog().error("cannot record benchmark test files: {}", written.error().description);
    return written.ok();
}

// A full list refuses the entry, so the journal never writes more than decode accepts. When only
// the storing fails, the entry stays in memory and goes out with the next successful store.
bool TestFileJournal::add(const std::filesystem::path& testFile)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (files_.size() >= maxJournalEntries) return false;
    files_.push_back(testFile.string());
    return store();
}

void TestFileJournal::forget(const std::filesystem::path& testFile)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Strikes off one matching entry; a path added twice stays listed once. The text must equal
    // what add stored, since paths are not normalised.
    const auto found = std::find(files_.begin(), files_.end(), testFile.string());
    if (found == files_.end()) return;
    files_.erase(found);
    store();
}

// Holds the mutex throughout, so add and forget wait until the sweep ends. With three files
// listed, one removed, one in use and one gone, it keeps one entry and returns 1.
std::size_t TestFileJournal::sweep()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    std::size_t removed = 0;
    std::vector<std::string> kept;
    for (const auto& file : files_) {
        switch (Bench::removeTestFile(file)) {
        case Bench::Removal::removed:
            ++removed;
            journalLog().notice("removed the test file {} that an earlier benchmark left", file);
            break;
        case Bench::Removal::inUse:
        case Bench::Removal::unreachable: kept.push_back(file); break;
        case Bench::Removal::gone:
        case Bench::Removal::leftAlone: break;
        }
    }
    // kept holds a subset in the same order, so equal sizes mean nothing changed and the file need
    // not be rewritten.
    if (kept.size() != files_.size()) {
        files_ = std::move(kept);
        store();
    }
    return removed;
}

std::vector<std::string> TestFileJournal::entries()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return files_;
}

} // namespace Pelloran
