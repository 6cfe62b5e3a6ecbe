/*
 * Checks how SystemStats turns raw system figures into its own: byte counts, the pressure level,
 * the start-up time and the process's share of the processor. Figures come from a simulated
 * machine or a hand-filled struct, with a clock the test sets itself, so ages and percentages are
 * known beforehand. sample() gives an average over the process's life, and keeping() then turns
 * two such samples into a share for the interval between them. Simulated sections that do not fit
 * are covered last.
 */
#include "Pelloran/rules/model/SystemStats.h"
#include "Platform/system/SimulatedSystemInfo.h"
#include "Support/Clock.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using Pressure = SystemStats::Pressure;

namespace {

// The optional is dereferenced unchecked, so the text must be a valid ISO date; the callers here
// pass literals.
Support::Date at(const char* text) { return *Support::parseIsoDate(text); }

struct SimulatedComputer {
    // Declared before system, which is built with it and goes on reading it: advancing this clock
    // later ages the process. Members are destroyed in reverse, so the clock outlives its reader.
    Support::ManualClock clock{at("2026-12-13T10:00:00Z")};
    Platform::Machine machine;
    std::shared_ptr<const Platform::SystemInfo> system;
    std::shared_ptr<const Platform::BlockStatistics> blocks;

    explicit SimulatedComputer(const std::string& fixture)
        : machine(Platform::Machine::simulated(
              Platform::SimulatedMachine::load(TestSupport::fixturePath(fixture)).value())),
          system(Platform::SystemInfo::forMachine(machine, clock)),
          blocks(Platform::BlockStatistics::forMachine(machine))
    {
    }
};

} // namespace

TEST(SystemStats, SampleOfTheSimulatedMachine)
{
    SimulatedComputer computer("machines/system-stats.json");
    const auto stats = SystemStats::sample(*computer.system, *computer.blocks, std::string("disk0"));
    EXPECT_EQ(stats.swapTotalBytes, 4'294'967'296u);
    EXPECT_EQ(stats.swapUsedBytes, 3'221'225'472u);
    // Pages swapped out times the page size: 393,216 × 16,384 = 6,442,450,944 bytes.
    EXPECT_EQ(stats.swapOutBytesSinceBoot, 393'216ull * 16'384ull);
    EXPECT_EQ(stats.pressure, Pressure::elevated);
    EXPECT_EQ(stats.bootDate, at("2026-12-13T08:00:00Z")); // started at 08:00:00.7: whole seconds
    EXPECT_EQ(stats.writtenSinceBootBytes, 21'000'000'000u);
    EXPECT_EQ(stats.selfWrittenBytes, 52'428'800u);
    EXPECT_DOUBLE_EQ(stats.selfCPUSeconds, 1.5);
    EXPECT_DOUBLE_EQ(stats.selfAliveSeconds, 60.0);
    // 1.5 s of processor in 60 s alive: 1.5 / 60 × 100 = 2.5.
    EXPECT_DOUBLE_EQ(stats.selfCPUPercent, 2.5); // the average over the process's life

    // No internal drive, or one without counters: nothing written since start-up, every other figure filled.
    for (const auto& drive : {std::optional<std::string>{}, std::optional<std::string>{"disk9"}}) {
        const auto without = SystemStats::sample(*computer.system, *computer.blocks, drive);
        EXPECT_EQ(without.writtenSinceBootBytes, 0u);
        auto expected = stats;
        expected.writtenSinceBootBytes = 0;
        EXPECT_EQ(without, expected);
    }

    // The process ages with the clock.
    computer.clock.advance(std::chrono::seconds(240));
    const auto later = SystemStats::sample(*computer.system, *computer.blocks, std::string("disk0"));
    // 60 s plus the 240 s advanced. The processor time stays at 1.5 s, so the average falls to 1.5
    // / 300, or 0.5 %.
    EXPECT_DOUBLE_EQ(later.selfAliveSeconds, 300.0);
    EXPECT_DOUBLE_EQ(later.selfCPUPercent, 0.5);
}

TEST(SystemStats, AFigureThatCannotBeReadKeepsItsDefault)
{
    Support::ManualClock clock(at("2026-12-13T10:00:00Z"));
    // Each figure gets a value that leads to something other than the default, so that taking it
    // away changes the result.
    Platform::SimulatedSystemInfo::Figures all;
    all.swap = Platform::SystemInfo::Swap{100, 40};
    all.swappedOutPages = 3;
    all.pageSize = 4096;
    all.pressureLevel = 4;
    all.bootTime = at("2026-12-13T08:00:00Z");
    all.written = 7;
    all.cpuSeconds = 2.0;
    all.started = at("2026-12-13T09:59:50Z");
    Platform::SimulatedBlockStatistics noBlocks(*Platform::SimulatedMachine::parse(
        R"({"format":"pelloran-machine","version":1,"name":"none"})").value());

    // drop takes a figure out of the input, and expect puts the default into a copy of the full
    // result. Both are plain function pointers, which the lambdas convert to because they capture
    // nothing.
    struct Case {
        const char* name;
        void (*drop)(Platform::SimulatedSystemInfo::Figures&);
        void (*expect)(SystemStats&);
    };
    // The last row removes two inputs together and clears three results, because the percentage is
    // worked out from both.
    const std::vector<Case> cases{
        {"swap", [](auto& f) { f.swap.reset(); }, [](SystemStats& s) { s.swapTotalBytes = s.swapUsedBytes = 0; }},
        {"swap-outs", [](auto& f) { f.swappedOutPages.reset(); }, [](SystemStats& s) { s.swapOutBytesSinceBoot = 0; }},
        {"pressure", [](auto& f) { f.pressureLevel.reset(); }, [](SystemStats& s) { s.pressure = Pressure::normal; }},
        {"start-up", [](auto& f) { f.bootTime.reset(); }, [](SystemStats& s) { s.bootDate.reset(); }},
        {"own writes", [](auto& f) { f.written.reset(); }, [](SystemStats& s) { s.selfWrittenBytes = 0; }},
        {"own times", [](auto& f) { f.started.reset(); f.cpuSeconds.reset(); },
         [](SystemStats& s) { s.selfCPUSeconds = s.selfAliveSeconds = s.selfCPUPercent = 0; }},
    };
    const auto full = SystemStats::sample(Platform::SimulatedSystemInfo(all, clock), noBlocks, std::nullopt);
    EXPECT_EQ(full.swapOutBytesSinceBoot, 3u * 4096u);
    EXPECT_EQ(full.pressure, Pressure::high);
    // Started 10 s before the clock's time with 2 s of processor used: 2 / 10 is 20 %.
    EXPECT_DOUBLE_EQ(full.selfCPUPercent, 20.0);
    for (const auto& c : cases) {
        auto figures = all;
        c.drop(figures);
        auto expected = full;
        c.expect(expected);
        EXPECT_EQ(SystemStats::sample(Platform::SimulatedSystemInfo(figures, clock), noBlocks, std::nullopt), expected)
            << c.name;
    }
    // Nothing at all: the default value.
    EXPECT_EQ(SystemStats::sample(Platform::SimulatedSystemInfo({}, clock), noBlocks, std::string("disk0")),
              SystemStats{});
}

TEST(SystemStats, AProcessYoungerThanASecondShowsNoProcessorShare)
{
    Support::ManualClock clock(at("2026-12-13T10:00:00Z"));
    Platform::SimulatedSystemInfo::Figures figures;
    figures.cpuSeconds = 0.4;
    figures.started = at("2026-12-13T09:59:59.500Z");
    Platform::SimulatedBlockStatistics noBlocks(*Platform::SimulatedMachine::parse(
        R"({"format":"pelloran-machine","version":1,"name":"none"})").value());
    const auto stats = SystemStats::sample(Platform::SimulatedSystemInfo(figures, clock), noBlocks, std::nullopt);
    // 0.4 s in 0.5 s would make 80 %, but below one second of life the share is held at 0 while
    // the age is still given.
    EXPECT_DOUBLE_EQ(stats.selfAliveSeconds, 0.5);
    EXPECT_EQ(stats.selfCPUPercent, 0.0);
}

TEST(SystemStats, PressureLevels)
{
    // Levels below 2 are normal, 2 and 3 elevated, 4 and above high. Values far out, such as -1 or
    // 1000, fall to the nearest end instead of being refused.
    const std::vector<std::pair<int, Pressure>> cases{
        {-1, Pressure::normal},  {0, Pressure::normal}, {1, Pressure::normal},   {2, Pressure::elevated},
        {3, Pressure::elevated}, {4, Pressure::high},   {5, Pressure::high},     {1000, Pressure::high},
    };
    for (const auto& [level, pressure] : cases) EXPECT_EQ(SystemStats::pressureOfLevel(level), pressure) << level;
    EXPECT_EQ(pressureRawValue(Pressure::normal), "Normal");
    EXPECT_EQ(pressureRawValue(Pressure::elevated), "Elevated");
    EXPECT_EQ(pressureRawValue(Pressure::high), "High");
    EXPECT_EQ(pressureTitle(Pressure::normal), "Normal");
    EXPECT_EQ(pressureTitle(Pressure::elevated), "Elevated");
    EXPECT_EQ(pressureTitle(Pressure::high), "High");
}

TEST(SystemStats, ProcessorShareOverTheLastInterval)
{
    // The percentage is given apart from the times, so a share carried over can be told from one
    // worked out anew.
    const auto sample = [](double cpuSeconds, double aliveSeconds, double percent) {
        SystemStats stats;
        stats.selfCPUSeconds = cpuSeconds;
        stats.selfAliveSeconds = aliveSeconds;
        stats.selfCPUPercent = percent;
        stats.swapUsedBytes = static_cast<std::uint64_t>(aliveSeconds); // tells the samples apart
        return stats;
    };
    struct Case {
        const char* name;
        SystemStats stored;
        SystemStats fresh;
        double percent, cpuSeconds, aliveSeconds;
    };
    // The share is processor time gained over time gained. Row two: (11.5 - 10) / (130 - 100) = 5
    // %. Row three: 0.25 / 1 = 25 %, so exactly one second is enough. At 0.6 s the stored 7 % is
    // kept, with its 10 s and 100 s as the base. Where processor time falls from 10 to 9 the share
    // is 0 and the new sample becomes the base.
    const std::vector<Case> cases{
        {"no sample yet: the lifetime average", SystemStats{}, sample(3, 100, 3), 3, 3, 100},
        {"1.5 s of processor over 30 s", sample(10, 100, 10), sample(11.5, 130, 8.85), 5, 11.5, 130},
        {"exactly a second", sample(10, 100, 10), sample(10.25, 101, 10.1), 25, 10.25, 101},
        {"0.6 s later: measured from the older sample", sample(10, 100, 7), sample(10.5, 100.6, 10.4), 7, 10, 100},
        {"time went backwards: 0", sample(10, 100, 7), sample(9, 130, 6.9), 0, 9, 130},
    };
    for (const auto& c : cases) {
        const auto kept = SystemStats::keeping(c.stored, c.fresh);
        EXPECT_DOUBLE_EQ(kept.selfCPUPercent, c.percent) << c.name;
        EXPECT_DOUBLE_EQ(kept.selfCPUSeconds, c.cpuSeconds) << c.name;
        EXPECT_DOUBLE_EQ(kept.selfAliveSeconds, c.aliveSeconds) << c.name;
        EXPECT_EQ(kept.swapUsedBytes, c.fresh.swapUsedBytes) << c.name; // the other figures are the new sample's
    }
    // Two samples 0.6 s apart, then one 30 s after the first: measured against the first.
    const auto first = sample(10, 100, 10);
    // The middle sample comes too soon, so the base stays at 10 s and 100 s and the last one gives
    // 1.5 / 30 = 5 %. Had the base moved to the middle sample, 1.2 / 29.4 would give about 4.1 %.
    const auto kept = SystemStats::keeping(SystemStats::keeping(SystemStats{}, first), sample(10.3, 100.6, 9));
    EXPECT_DOUBLE_EQ(SystemStats::keeping(kept, sample(11.5, 130, 8)).selfCPUPercent, 5.0);
}

TEST(SystemStats, ASectionThatDoesNotFitIsRefusedWithItsReason)
{
    // Each text is well-formed JSON, so the parse below succeeds and the refusal comes from
    // parseSection.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"used beyond total", R"({"swap":{"total":1,"used":2}})"},
        {"swap without used", R"({"swap":{"total":1}})"},
        {"a page size of 3", R"({"pageSize":3})"},
        {"text as a level", R"({"pressureLevel":"high"})"},
        {"a start-up that is no date", R"({"bootTime":"yesterday"})"},
        {"a start without processor time", R"({"process":{"started":"2026-12-13T09:00:00Z"}})"},
        {"negative processor time", R"({"process":{"started":"2026-12-13T09:00:00Z","cpuSeconds":-1}})"},
        {"not an object", R"([1])"},
    };
    for (const auto& [name, text] : cases) {
        const auto section = nlohmann::json::parse(text);
        const auto parsed = Platform::SimulatedSystemInfo::parseSection(&section);
        ASSERT_FALSE(parsed.ok()) << name;
        EXPECT_FALSE(parsed.error().empty()) << name;
    }
    // Through a machine: logged, and every figure is missing.
    Support::ManualClock clock;
    // In place before the system is made from the section, or the logged reason would be missed.
    Support::ScopedMemoryLog log;
    const auto machine = Platform::Machine::simulated(Platform::SimulatedMachine::parse(
        R"({"format":"pelloran-machine","version":1,"name":"odd","system":{"pageSize":3,"pressureLevel":4}})").value());
    const auto system = Platform::SystemInfo::forMachine(machine, clock);
    // The level 4 is valid in itself; the page size of 3 discards the whole section and the level
    // with it.
    EXPECT_FALSE(system->memoryPressureLevel());
    EXPECT_TRUE(log.sink().contains("pageSize"));
}
