#pragma once

#include "Pelloran/rules/benchmark/BenchRuns.h"
#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The judgement of a finished benchmark against the most its drive's link can
// carry, with every text the benchmark shows. Pure functions of their inputs
// (and the current language, locale and zone): callable from any thread,
// worked out wherever it is shown, never stored.
struct BenchVerdict {
    enum class Level : int { none = 0, gentle = 1, solid = 2, jackpot = 3 };

    Level level = Level::none;
    std::string headline;
    std::string detail;
    std::optional<std::string> ribbon; // only a jackpot has one
    int bestTest = BenchTest::sequentialRead; // the faster sequential test; ties go to the read
    double best = 0;                    // its average, MB/s
    std::optional<double> share;        // best / ceiling, unclamped; absent without a ceiling or a result
    std::string note;

    // ceilingMBps below 1 counts as none; link is used only inside the detail sentence.
    BenchVerdict(const BenchRuns& runs, std::optional<std::int64_t> ceilingMBps, const std::optional<std::string>& link,
                 std::optional<Support::Date> ranAt, const TimeStyle& style = TimeStyle::current());

    bool operator==(const BenchVerdict&) const = default;

    // The level whose raw value this is; nothing outside 0…3.
    static std::optional<Level> levelFromRawValue(int rawValue);

    // "Benchmark finished. <headline> <detail>", spoken as a benchmark finishes.
    std::string announcement() const;

    // Notes.
    static std::string averageNote();
    static std::string spreadNote(int spreadPercent);
    static std::string runsNote(int spreadPercent);
    static std::string makeNote(std::optional<Support::Date> ranAt, std::optional<int> spreadPercent,
                                const TimeStyle& style = TimeStyle::current());
    static std::string twoSentences(const std::string& first, const std::string& second);
    static std::string sentences(const std::vector<std::string>& list);

    // Detail sentences; speed, percent and limit are finished texts ("1,580 MB/s", "94%").
    static std::string shareSentence(int bestTest, const std::string& speed, const std::string& percent,
                                     std::int64_t ceilingMBps, const std::optional<std::string>& link);
    static std::string limitSentence(int bestTest, const std::string& speed, std::int64_t ceilingMBps,
                                     const std::optional<std::string>& link);
    static std::string plainSentence(int bestTest, const std::string& speed);

    // Test names; every index other than 0, 1 and 2 is the random 4K write.
    static std::string testName(int test);
    static std::string tileCaption(int test);
    static std::string shortName(int test);
    static std::string measuringText(int test);
    static std::string tileSubcaption(int test);

    // "1,580 MB/s": the integer in the locale, the unit verbatim.
    static std::string speedText(std::int64_t mbps);
    // The number alone for a tile: one decimal below 9.95, else a whole number (0 for 0 and below).
    static std::string tileSpeed(double mbps);

    // VoiceOver texts.
    static std::string dialAccessibilityValue(int test, std::optional<std::int64_t> ceilingMBps, double mbps);
    enum class ListState : int { done = 0, measuring = 1, next = 2 };
    static std::string listItemAccessibilityLabel(int test, ListState state);

    // The top of the speed dial's scale for a value: a round number at or above it.
    static double dialMaximum(double value);
    // run × 4 + the test's place in the running order.
    static int stepIndex(int run, int test);

    // The settle curve of the finish timelines: a critically damped approach
    // from 0 at x ≤ 0 to exactly 1 at x ≥ 1.
    static double settle(double x);

    // Timelines on the finish clock t (seconds since the benchmark finished).
    struct Ring {
        double scale = 1;
        double opacity = 0;
        bool operator==(const Ring&) const = default;
    };
    struct Ribbon {
        double appear = 0;
        double scale = 1;
        std::optional<double> shine;
        bool operator==(const Ribbon&) const = default;
    };
    static double glow(Level level, double t);
    static std::optional<Ring> ring(Level level, double t);
    static Ribbon ribbonMotion(Level level, double t);
};

} // namespace Pelloran
