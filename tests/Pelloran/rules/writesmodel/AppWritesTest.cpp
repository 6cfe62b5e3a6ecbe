#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include "DriveKit/writes/ProcessWritesReader.h"
#include "DriveKit/writes/WriteBucketsFile.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/processes/MacProgramLocations.h"
#include "Platform/processes/ProcessTable.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Pelloran;
using namespace std::chrono_literals;
using DriveKit::WriteOwner;
using State = AppWrites::State;
namespace fs = std::filesystem;

namespace {

// Midnight of 14 December 2026 in Berlin.
const Support::Date midnight = *Support::parseIsoDate("2026-12-13T23:00:00Z");

std::shared_ptr<const DriveKit::ZonedCalendar> berlin()
{
    return std::make_shared<const DriveKit::ZonedCalendar>(*DriveKit::ZonedCalendar::named("Europe/Berlin"));
}

struct Writer {
    int pid;
    std::string path;
    std::uint64_t perSecond;
};

// A Mac whose processes write at steady rates from midnight on.
std::vector<Writer> busyMac()
{
    std::vector<Writer> writers{
        {100, "/opt/homebrew/bin/ffmpeg", 1'000'000},
        {101, "/Applications/Safari.app/Contents/MacOS/Safari", 400'000},
        {102, "/System/Applications/Mail.app/Contents/MacOS/Mail", 300'000},
        {103, "/usr/libexec/logd", 1'000},
        {104,
         "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.WebContent.xpc/Contents/MacOS/"
         "com.apple.WebKit.WebContent",
         2'000},
    };
    for (int n = 0; n < 10; ++n) {
        writers.push_back({200 + n, "/usr/local/bin/tool-" + std::to_string(n), 10'000u * static_cast<std::uint64_t>(n + 1)});
    }
    return writers;
}

std::shared_ptr<const Platform::ProcessTable> tableOf(const std::vector<Writer>& writers, const Support::Clock& clock,
                                                      const TestSupport::TemporaryFolder& folder)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& writer : writers) {
        list.push_back({{"pid", writer.pid},
                        {"started", "2026-12-13T22:00:00Z"},
                        {"path", writer.path},
                        {"written", 0},
                        {"writtenPerSecond", writer.perSecond}});
    }
    const nlohmann::json machine{{"format", "pelloran-machine"},
                                 {"version", 1},
                                 {"name", "busy"},
                                 {"processes", {{"at", Support::formatIsoDate(midnight)}, {"list", list}}}};
    TestSupport::writeFile(folder / "machine.json", machine.dump());
    auto loaded = Platform::SimulatedMachine::load(folder / "machine.json");
    if (!loaded.ok()) throw std::runtime_error(loaded.error().description);
    auto table = Platform::processTableFor(Platform::Machine::simulated(loaded.value()), clock);
    if (!table.ok()) throw std::runtime_error(table.error());
    return table.value();
}

struct Sampler {
    explicit Sampler(std::optional<AppWritesFiles> files, Support::Date start = midnight)
        : clock(start),
          writes(AppWrites::Services{&clock, &clock, berlin(), std::make_shared<const Platform::MacProgramLocations>(),
                                     [] { return 30; }},
                 std::move(files), true)
    {
    }

    Support::ManualClock clock;
    AppWrites writes;
};

DriveKit::ProcessWrites process(std::int32_t pid, const std::string& path, std::uint64_t written)
{
    return DriveKit::ProcessWrites{pid, 1, path, written};
}

DriveKit::WriteSample sampleAt(Support::Date at, std::uint64_t written)
{
    return DriveKit::WriteSample{at, {process(7, "/usr/local/bin/tool", written)}, std::nullopt};
}

} // namespace

// A whole day against a simulated Mac's processes: every 30 s a sample, the
// history in 10-minute slots, the writers ranked and the least folded into
// "Other apps", saved hourly and read back whole.
TEST(AppWrites, SamplesASimulatedDayIntoSlotsOwnersAndARankedRiver)
{
    TestSupport::TemporaryFolder folder;
    const auto files = AppWritesFiles::inFolder(folder.path() / "data");
    Sampler sampler(files);
    const auto writers = busyMac();
    const auto table = tableOf(writers, sampler.clock, folder);
    int calls = 0;
    sampler.writes.start(
        [&](AppWrites::SnapshotReply reply) {
            ++calls;
            reply(DriveKit::ProcessWritesReader(*table).snapshot());
        },
        [] { return std::optional<std::uint64_t>(); });
    EXPECT_EQ(sampler.writes.state(), State::starting) << "one sample measures nothing";
    sampler.clock.advance(24h - 1s);
    EXPECT_EQ(calls, 2880);
    EXPECT_EQ(sampler.writes.state(), State::counting);

    // 144 slots, each holding the 20 samples of its ten minutes (the first one 19).
    const auto& slots = sampler.writes.history().slots();
    ASSERT_EQ(slots.size(), 144u);
    EXPECT_EQ(slots.front().start, midnight);
    EXPECT_EQ(slots.front().bytes.at("tool:/opt/homebrew/bin/ffmpeg"), 19u * 30u * 1'000'000u);
    EXPECT_EQ(slots[1].bytes.at("app:/Applications/Safari.app"), 20u * 30u * 400'000u);
    EXPECT_EQ(slots[1].bytes.at("app:/System/Applications/Mail.app"), 20u * 30u * 300'000u);
    EXPECT_EQ(slots[1].bytes.at("web"), 20u * 30u * 2'000u);
    EXPECT_EQ(slots[1].bytes.at("system"), 20u * 30u * 1'000u);
    EXPECT_TRUE(sampler.writes.history().days().empty());

    const auto now = sampler.clock.now();
    const auto calendar = berlin();
    const auto river = WritesRiver::make(sampler.writes.history(), now, *calendar, WriteOwnerNames());
    const std::uint64_t seconds = 86'370; // from the first sample to the last
    std::vector<std::string> names;
    for (const auto& stream : river.streams) names.push_back(stream.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ffmpeg", "Safari", "Mail", "tool-9", "tool-8", "tool-7", "tool-6",
                                               "tool-5", "macOS and system", "Other apps"}));
    EXPECT_EQ(river.streams.front().total, 1'000'000u * seconds);
    // The five smaller tools and the web pages.
    EXPECT_EQ(river.streams.back().total, (50'000u + 40'000u + 30'000u + 20'000u + 10'000u + 2'000u) * seconds);
    std::uint64_t total = 0;
    double shares = 0;
    for (const auto& writer : writers) total += writer.perSecond * seconds;
    for (const auto& stream : river.streams) shares += stream.share;
    EXPECT_EQ(river.total, total);
    EXPECT_NEAR(shares, 1.0, 1e-9);
    EXPECT_EQ(river.streams.front().slots.size(), 144u);

    // Saved at the turn of each hour; what is read back is what was kept.
    ASSERT_TRUE(fs::exists(files.slots));
    sampler.writes.save(now, 30);
    Sampler again(files, now);
    EXPECT_EQ(again.writes.history(), sampler.writes.history());
    EXPECT_EQ(again.writes.state(), State::starting);
}

// How the state follows the service's answers, and "Writing now" never
// outlives what it measured.
TEST(AppWrites, StateFollowsTheServiceAndAStaleRateIsCleared)
{
    Sampler sampler(std::nullopt);
    std::uint64_t written = 0;
    bool answering = true;
    sampler.writes.start(
        [&](AppWrites::SnapshotReply reply) {
            written += 30'000;
            if (!answering) return reply(std::nullopt);
            reply(std::vector<DriveKit::ProcessWrites>{process(7, "/usr/local/bin/tool", written)});
        },
        [] { return std::optional<std::uint64_t>(); });
    std::vector<AppWrites::Field> told;
    sampler.writes.observe([&](AppWrites::Field field) { told.push_back(field); });

    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::counting);
    ASSERT_TRUE(sampler.writes.latest());
    EXPECT_TRUE(sampler.writes.latestAt(sampler.clock.now()));
    EXPECT_FALSE(sampler.writes.latestAt(sampler.clock.now() + 61s)) << "two periods on, it says nothing of now";

    // The service stops answering: failed at once, and the rate goes with it.
    answering = false;
    told.clear();
    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::helperFailed);
    EXPECT_FALSE(sampler.writes.latest());
    sampler.clock.advance(60s);
    EXPECT_EQ(told, (std::vector<AppWrites::Field>{AppWrites::Field::state, AppWrites::Field::latest}))
        << "a failure repeated is no change";

    // Back within the ledger's gap: counting at the first answer.
    answering = true;
    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::counting);
    // Back after a longer silence: starting again, counting one sample later.
    answering = false;
    sampler.clock.advance(20min);
    EXPECT_EQ(sampler.writes.state(), State::helperFailed);
    answering = true;
    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::starting);
    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::counting);

    // Answers that measure nothing (the clock set back) leave the rate to age out.
    sampler.clock.setNow(sampler.clock.now() - 1h);
    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::counting);
    sampler.clock.setNow(sampler.clock.now() + 2h);
    sampler.clock.advance(30s);
    EXPECT_EQ(sampler.writes.state(), State::counting);
    EXPECT_FALSE(sampler.writes.latest()) << "an hour old";
}

// The days are saved before the slots they took over, and a save that could
// not write them is tried again whole.
TEST(AppWrites, SavesTheDaysFirstAndKeepsTryingUntilBothAreSaved)
{
    TestSupport::TemporaryFolder folder;
    const auto files = AppWritesFiles::inFolder(folder.path());
    Sampler sampler(files);
    // Fifty hours of a tool writing 1 MB every ten minutes.
    for (int step = 0; step <= 300; ++step) {
        sampler.writes.record(sampleAt(midnight + step * 10min, static_cast<std::uint64_t>(step) * 1'000'000), 30);
    }
    ASSERT_TRUE(fs::exists(files.days)) << "slots 48 hours old went into the days";
    const auto savedDays = DriveKit::WriteBucketsFile::decode(TestSupport::readFile(files.days)).value();
    EXPECT_EQ(savedDays, sampler.writes.history().days());

    // The days file cannot be written: the slots file is left as it was, so
    // no slot leaves the files before its day is in them.
    fs::remove(files.days);
    fs::create_directory(files.days);
    const std::string slotsBefore = TestSupport::readFile(files.slots);
    Support::ScopedMemoryLog log;
    Support::Date at = midnight + 300 * 10min;
    for (int step = 1; step <= 6; ++step) {
        at += 10min;
        sampler.writes.record(sampleAt(at, (300u + static_cast<std::uint64_t>(step)) * 1'000'000), 30);
    }
    EXPECT_TRUE(log.sink().contains("couldn't save the writes history"));
    EXPECT_EQ(TestSupport::readFile(files.slots), slotsBefore);

    // Once it can be written, the next save writes both, though nothing new moved.
    fs::remove(files.days);
    sampler.writes.save(at, 30);
    ASSERT_TRUE(fs::is_regular_file(files.days));
    EXPECT_EQ(DriveKit::WriteBucketsFile::decode(TestSupport::readFile(files.days)).value(),
              sampler.writes.history().days());
    EXPECT_EQ(DriveKit::WriteBucketsFile::decode(TestSupport::readFile(files.slots)).value(),
              sampler.writes.history().slots());
}

// The files as they are found at launch.
TEST(AppWrites, LoadsWhatItCanAndNeverWritesOverWhatItCannotRead)
{
    TestSupport::TemporaryFolder folder;
    const auto files = AppWritesFiles::inFolder(folder.path());
    {
        // First launch: nothing logged, both files writable.
        Support::ScopedMemoryLog log;
        Sampler sampler(files);
        EXPECT_TRUE(sampler.writes.history().slots().empty());
        EXPECT_TRUE(sampler.writes.slotsWritable() && sampler.writes.daysWritable());
        EXPECT_TRUE(log.sink().records().empty());
    }
    TestSupport::writeFile(files.slots, "{\"v\":1,\"owners\":[\"web\"],\"buck");
    TestSupport::writeFile(files.days, R"({"v":9,"owners":[],"buckets":[]})");
    Support::ScopedMemoryLog log;
    Sampler sampler(files);
    EXPECT_TRUE(log.sink().contains("writes-slots.json is damaged; starting it again"));
    EXPECT_TRUE(log.sink().contains("writes-days.json is version 9, from a newer Pelloran: left as it is"));
    EXPECT_FALSE(fs::exists(files.slots)) << "moved aside, never written over";
    std::size_t setAside = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("writes-slots.json.unreadable-") || name.starts_with("writes-days.json.unreadable-")) {
            ++setAside;
        }
    }
    EXPECT_EQ(setAside, 2u) << "both kept aside for a look";
    EXPECT_TRUE(sampler.writes.slotsWritable());
    EXPECT_FALSE(sampler.writes.daysWritable());

    // Fifty hours on, the days changed: the newer file is still left alone.
    for (int step = 0; step <= 300; ++step) {
        sampler.writes.record(sampleAt(midnight + step * 10min, static_cast<std::uint64_t>(step) * 1'000), 30);
    }
    EXPECT_FALSE(sampler.writes.history().days().empty());
    EXPECT_FALSE(fs::exists(files.days)) << "a newer version's days are not written over by this one";
    EXPECT_TRUE(fs::exists(files.slots));

    // Delete-all: the files are gone, the history is empty, and both files may be written again.
    fs::remove(files.days);
    fs::remove(files.slots);
    sampler.writes.forgetHistory();
    EXPECT_EQ(sampler.writes.history(), DriveKit::WriteHistory());
    EXPECT_FALSE(sampler.writes.latest());
    EXPECT_TRUE(sampler.writes.daysWritable());
}

// This computer's history is kept in the data folder; a simulated machine's
// scripted processes never read or write it.
TEST(AppWrites, OnlyThisComputersHistoryIsKept)
{
    TestSupport::TemporaryFolder folder;
    const auto host = AppWritesFiles::forMachine(Platform::Machine::host(), folder.path());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->slots, folder / "writes-slots.json");
    EXPECT_EQ(host->days, folder / "writes-days.json");
    const auto simulated = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/macbook-writes.json"));
    ASSERT_TRUE(simulated.ok());
    EXPECT_FALSE(AppWritesFiles::forMachine(Platform::Machine::simulated(simulated.value()), folder.path()));
}

// A render run only looks at this computer's history: it reads what it can
// of each file and moves, logs and writes nothing, even where the
// application would set a file aside.
TEST(AppWrites, ARenderRunReadsTheStoredHistoryAndTouchesNothing)
{
    TestSupport::TemporaryFolder folder;
    const auto files = AppWritesFiles::inFolder(folder.path());
    EXPECT_TRUE(AppWritesFiles::peek(files.slots).empty()) << "no file: no history";

    const std::vector<DriveKit::WriteHistory::Bucket> stored{{midnight + 10min, {{"tool:/usr/bin/rsync", 4'000'000}}}};
    ASSERT_TRUE(AppWritesFiles::save(stored, files.slots).ok());
    const auto slotsBytes = TestSupport::readFile(files.slots);
    // One bucket of the days cannot be read, and the application would move the file aside.
    const std::string days = R"({"v":1,"owners":["system"],"buckets":[{"t":1797000000,"b":[0,7]},{"t":"x","b":[0,1]}]})";
    TestSupport::writeFile(files.days, days);

    Support::ScopedMemoryLog log;
    EXPECT_EQ(AppWritesFiles::peek(files.slots), stored);
    const auto readDays = AppWritesFiles::peek(files.days);
    ASSERT_EQ(readDays.size(), 1u) << "what can be read is kept";
    EXPECT_EQ(readDays.front().bytes.at("system"), 7u);
    TestSupport::writeFile(folder / "newer.json", R"({"v":9,"owners":[],"buckets":[]})");
    EXPECT_TRUE(AppWritesFiles::peek(folder / "newer.json").empty());

    EXPECT_EQ(TestSupport::readFile(files.slots), slotsBytes);
    EXPECT_EQ(TestSupport::readFile(files.days), days);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 3u) << "nothing set aside";
    EXPECT_TRUE(log.sink().records().empty());
}
