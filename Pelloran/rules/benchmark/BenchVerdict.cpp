/*
 * Turns the averaged sequential speeds into a level, a headline and a detail sentence, and
 * supplies the other benchmark texts and the finish animation. The constructor takes the faster
 * sequential test, divides it by the link's ceiling and picks level and wording from that ratio
 * and the spread of the runs. The static text helpers it uses can also be called alone. The
 * timeline functions depend only on the level and the time since the finish, and share the settle
 * curve, so any frame can be computed independently.
 */
#include "Pelloran/rules/benchmark/BenchVerdict.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/KeptWords.h"
#include "Support/Numbers.h"
#include "Support/TextDirection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Pelloran {

namespace {

using DriveKit::LocalFormat::count;

// A speed rounded half away from zero; 0 for what is not a finite number.
std::int64_t roundedSpeed(double mbps)
{
    return Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(mbps)).value_or(0);
}

// Widened to 64 bits to match the %lld in the texts. It is the fixed number of runs, not a count
// of the speeds in a BenchRuns.
std::int64_t runCount() { return Bench::runCount; }

// Keys for text(), not finished words: the static table is built once, while the lookup happens at
// each call and so follows the current language.
struct TestTexts {
    const char* name;
    const char* tileCaption;
    const char* shortName;
    const char* measuring;
};

const TestTexts& testTexts(int test)
{
    static const std::array<TestTexts, 4> table{{
        {"Sequential read", "benchmark.tile.seqRead", "Seq read", "Measuring sequential read."},
        {"Sequential write", "benchmark.tile.seqWrite", "Seq write", "Measuring sequential write."},
        {"Random 4K read", "benchmark.tile.randomRead", "Random read", "Measuring random 4K read."},
        {"Random 4K write", "benchmark.tile.randomWrite", "Random write", "Measuring random 4K write."},
    }};
    return table[static_cast<std::size_t>(test >= 0 && test <= 2 ? test : 3)];
}

// Two glow strengths: flash is the peak at 1.25 s, rest the level the glow rises to before it and
// falls back to after it.
struct FlashRest {
    double flash;
    double rest;
};

FlashRest flashRest(BenchVerdict::Level level)
{
    switch (level) {
    case BenchVerdict::Level::none: return {0.0, 0.0};
    case BenchVerdict::Level::gentle: return {0.35, 0.15};
    case BenchVerdict::Level::solid: return {0.7, 0.3};
    case BenchVerdict::Level::jackpot: return {1.0, 0.45};
    }
    return {0.0, 0.0};
}

// No link stays no link, which makes the sentence builders say "this connection" instead of naming
// one.
std::optional<std::string> linkToken(const std::optional<std::string>& link)
{
    if (!link) return std::nullopt;
    return DriveKit::LocalFormat::code(KeptWords::link(*link)); // a saved link, in this language
}

} // namespace

BenchVerdict::BenchVerdict(const BenchRuns& runs, std::optional<std::int64_t> ceilingMBps,
                           const std::optional<std::string>& link, std::optional<Support::Date> ranAt,
                           const TimeStyle& style)
{
    const double read = runs.average(BenchTest::sequentialRead);
    const double write = runs.average(BenchTest::sequentialWrite);
    // This comparison and the next must agree on which test wins: on a tie both averages are equal
    // and the read is named.
    bestTest = read < write ? BenchTest::sequentialWrite : BenchTest::sequentialRead;
    best = read <= write ? write : read;
    const auto spread = runs.spread();
    // Set before the early returns, so a benchmark without a result carries its note too.
    note = makeNote(ranAt, spread, style);

    // The negated test also catches a NaN average, which would otherwise slip through to the
    // ratio.
    if (!(best > 0)) {
        level = Level::none;
        headline = text("No result.");
        detail = text("The benchmark didn\u2019t measure anything.");
        return;
    }
    const std::string speed = speedText(roundedSpeed(best));
    // Without a usable ceiling there is nothing to divide by, so share stays empty and the level
    // is gentle whatever the speed.
    if (!ceilingMBps || *ceilingMBps < 1) {
        level = Level::gentle;
        headline = text("Benchmark done.");
        detail = plainSentence(bestTest, speed);
        return;
    }
    const double ratio = best / static_cast<double>(*ceilingMBps);
    share = ratio;
    // With a ceiling of 1,700, a best of 1,580 gives 0.93 and can be a jackpot, 1,200 gives 0.71
    // and is solid, and 900 gives 0.53 and is gentle. From 0.85 up, a spread of 30 or more lowers
    // the jackpot to solid; that is the same limit at which spreadNote calls the average rough.
    if (ratio < 0.85) {
        level = ratio >= 0.6 ? Level::solid : Level::gentle;
    } else {
        level = (!spread || *spread <= 29) ? Level::jackpot : Level::solid;
    }
    // Only the shown percent is capped: 1,720 of 1,700 reads 100%, while share keeps 1.01.
    const std::int64_t percent = std::min<std::int64_t>(100, roundedSpeed(ratio * 100));
    const std::string sentence =
        shareSentence(bestTest, speed, DriveKit::LocalFormat::percent(percent), *ceilingMBps, link);
    switch (level) {
    case Level::gentle:
        headline = text("Benchmark done.");
        detail = twoSentences(sentence, text("The drive sets the pace here, not the connection."));
        break;
    case Level::solid:
        headline = text("A solid run.");
        detail = sentence;
        break;
    case Level::jackpot:
        headline = text("Jackpot! Right up against the link\u2019s limit.");
        // From 0.98 up the sentence says "all of" the limit; between 0.85 and 0.98 a jackpot still
        // states its percent.
        detail = twoSentences(ratio >= 0.98 ? limitSentence(bestTest, speed, *ceilingMBps, link) : sentence,
                              text("The connection is the limit here, not the drive."));
        ribbon = text("Link maxed out");
        break;
    // Not reached, since a benchmark without a result has returned above; listed so the switch
    // covers the whole enum.
    case Level::none: break;
    }
}

std::optional<BenchVerdict::Level> BenchVerdict::levelFromRawValue(int rawValue)
{
    // The cast itself would accept any integer and yield a level without a name.
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<Level>(rawValue);
}

std::string BenchVerdict::announcement() const
{
    return formatted("Benchmark finished. %@ %@", {headline, detail});
}

std::string BenchVerdict::averageNote()
{
    // The count goes in twice: first to choose the plural form, then as the figure in the text.
    return formattedPlural("Average of %lld runs.", static_cast<std::uint64_t>(runCount()), {runCount()});
}

std::string BenchVerdict::spreadNote(int spreadPercent)
{
    const std::string percent = DriveKit::LocalFormat::percent(spreadPercent);
    // Must stay in step with the limit of 29 in the constructor and with runsNote, or the note
    // could call an average rough beside a jackpot.
    if (spreadPercent < 30) return formatted("Runs varied by up to %@.", {percent});
    return formatted("Runs varied by up to %@, so treat the average as rough.", {percent});
}

// Says in one sentence what averageNote and spreadNote say in two; makeNote uses those two
// instead.
std::string BenchVerdict::runsNote(int spreadPercent)
{
    const std::string percent = DriveKit::LocalFormat::percent(spreadPercent);
    const auto n = static_cast<std::uint64_t>(runCount());
    if (spreadPercent < 30) return formattedPlural("Average of %lld runs, varied by up to %@.", n, {runCount(), percent});
    return formattedPlural("Average of %lld runs, varied by up to %@, so treat the average as rough.", n,
                           {runCount(), percent});
}

std::string BenchVerdict::makeNote(std::optional<Support::Date> ranAt, std::optional<int> spreadPercent,
                                   const TimeStyle& style)
{
    // The order is fixed as time, average, spread. The average is always there, so the note is
    // never empty.
    std::vector<std::string> list;
    if (ranAt) list.push_back(formatted("Benchmarked %@.", {shortTimeText(*ranAt, style)}));
    list.push_back(averageNote());
    if (spreadPercent) list.push_back(spreadNote(*spreadPercent));
    return sentences(list);
}

std::string BenchVerdict::twoSentences(const std::string& first, const std::string& second)
{
    return formatted("benchmark.twoSentences", {first, second});
}

std::string BenchVerdict::sentences(const std::vector<std::string>& list)
{
    if (list.empty()) return {};
    std::string result = list.front();
    // Folds from the left, so three sentences become twoSentences(twoSentences(a, b), c), and the
    // catalog's pattern decides how neighbours are joined in each language.
    for (std::size_t i = 1; i < list.size(); ++i) result = twoSentences(result, list[i]);
    return result;
}

std::string BenchVerdict::shareSentence(int bestTest, const std::string& speed, const std::string& percent,
                                        std::int64_t ceilingMBps, const std::optional<std::string>& link)
{
    const std::string limit = speedText(ceilingMBps);
    const bool reads = bestTest == BenchTest::sequentialRead;
    // Each of the four variants is a whole sentence, so a translation can order its words freely.
    // The arguments must keep the order of the placeholders, with the link last.
    if (const auto token = linkToken(link)) {
        return formatted(reads ? "Sequential reads averaged %@: %@ of the ~%@ this %@ link can carry."
                               : "Sequential writes averaged %@: %@ of the ~%@ this %@ link can carry.",
                         {speed, percent, limit, *token});
    }
    return formatted(reads ? "Sequential reads averaged %@: %@ of the ~%@ this connection can carry."
                           : "Sequential writes averaged %@: %@ of the ~%@ this connection can carry.",
                     {speed, percent, limit});
}

// Same choice of variants as shareSentence, but without a percent, since the wording already
// claims the whole limit.
std::string BenchVerdict::limitSentence(int bestTest, const std::string& speed, std::int64_t ceilingMBps,
                                        const std::optional<std::string>& link)
{
    const std::string limit = speedText(ceilingMBps);
    const bool reads = bestTest == BenchTest::sequentialRead;
    if (const auto token = linkToken(link)) {
        return formatted(reads ? "Sequential reads averaged %@, all of the ~%@ this %@ link can carry."
                               : "Sequential writes averaged %@, all of the ~%@ this %@ link can carry.",
                         {speed, limit, *token});
    }
    return formatted(reads ? "Sequential reads averaged %@, all of the ~%@ this connection can carry."
                           : "Sequential writes averaged %@, all of the ~%@ this connection can carry.",
                     {speed, limit});
}

std::string BenchVerdict::plainSentence(int bestTest, const std::string& speed)
{
    const auto n = static_cast<std::uint64_t>(runCount());
    // The plural form follows the run count although the speed is the first argument, which is why
    // n is passed separately.
    return formattedPlural(bestTest == BenchTest::sequentialRead ? "Sequential reads averaged %@ over %lld runs."
                                                                 : "Sequential writes averaged %@ over %lld runs.",
                           n, {speed, runCount()});
}

std::string BenchVerdict::testName(int test) { return text(testTexts(test).name); }
std::string BenchVerdict::tileCaption(int test) { return text(testTexts(test).tileCaption); }
std::string BenchVerdict::shortName(int test) { return text(testTexts(test).shortName); }
std::string BenchVerdict::measuringText(int test) { return text(testTexts(test).measuring); }

std::string BenchVerdict::tileSubcaption(int test)
{
    // The same size as Bench::testFileBytes, written out here; a change there has to be repeated,
    // or the tile names the wrong size.
    if (test < 2) return formatted("%@, start to end", {DriveKit::HealthText::bytes(1'000'000'000)});
    return formatted("%@ blocks, scattered", {DriveKit::HealthText::inUnit("bytecount.KB", count(4))});
}

// The figure and its unit never part at a line's end ("~450 / MB/s").
std::string BenchVerdict::speedText(std::int64_t mbps)
{
    return Support::TextDirection::figureWithUnit(count(mbps), DriveKit::HealthText::speedUnit(),
                                                  Support::Locale::current());
}

std::string BenchVerdict::tileSpeed(double mbps)
{
    // At 9.95 one decimal would round up to 10.0, so whole numbers start there: 9.94 shows 9.9 and
    // 9.95 shows 10. NaN fails both comparisons and ends as 0 below.
    if (mbps > 0 && mbps < 9.95) return DriveKit::LocalFormat::decimal(mbps, 1);
    return count(std::max<std::int64_t>(0, roundedSpeed(mbps)));
}

std::string BenchVerdict::dialAccessibilityValue(int test, std::optional<std::int64_t> ceilingMBps, double mbps)
{
    const std::int64_t speed = roundedSpeed(mbps);
    // Clamped before the conversion, because a negative speed would turn into a huge unsigned
    // count when the plural form is chosen.
    const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(0, speed));
    if (!ceilingMBps) return formattedPlural("%@, %lld megabytes per second", n, {testName(test), speed});
    return formattedPlural("%@, %lld megabytes per second. The link tops out near %@.", n,
                           {testName(test), speed, count(*ceilingMBps)});
}

std::string BenchVerdict::listItemAccessibilityLabel(int test, ListState state)
{
    switch (state) {
    case ListState::done: return formatted("%@, done", {testName(test)});
    case ListState::measuring: return formatted("%@, measuring", {testName(test)});
    // Leaves the switch for the return below, which also serves any value outside the enum.
    case ListState::next: break;
    }
    return formatted("%@, next", {testName(test)});
}

double BenchVerdict::dialMaximum(double value)
{
    // The power of ten at or below the value, with values under 1 treated as 1 so the logarithm
    // never goes negative. For 1,580 the decade is 1,000 and the first step that fits is 2.0,
    // giving 2,000; for 850 no step up to 8.0 fits, so the result is 1,000.
    const double decade = std::pow(10.0, std::floor(std::log10(std::max(value, 1.0))));
    for (const double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0}) {
        // The small tolerance keeps a value that sits on a step, such as 1,200, from jumping to
        // the next one through floating-point error.
        if (value - 1e-9 <= decade * m) return decade * m;
    }
    return decade * 10;
}

int BenchVerdict::stepIndex(int run, int test)
{
    const auto found = std::find(Bench::order.begin(), Bench::order.end(), test);
    // The place in the running order, not the test index: the sequential read of run 1 gives 1 × 4
    // + 1 = 5, because the write goes first. An unknown test counts as place 0.
    const int place = found == Bench::order.end() ? 0 : static_cast<int>(found - Bench::order.begin());
    return run * 4 + place;
}

double BenchVerdict::settle(double x)
{
    if (!(x > 0)) return 0;
    if (x >= 1) return 1;
    constexpr double tau = 2 * std::numbers::pi;
    // The divisor is the numerator's value at x = 1, so the curve meets the fixed 1 above without
    // a jump. It starts flat and never overshoots; halfway, at x = 0.5, it has already reached
    // about 0.83.
    return (1 - (1 + tau * x) * std::exp(-tau * x)) / 0.986399068534425;
}

double BenchVerdict::glow(Level level, double t)
{
    const auto [flash, rest] = flashRest(level);
    // The glow climbs to rest by 1.25 s, jumps to flash at that instant and sinks back to rest by
    // 2.15 s. A jackpot goes from 0.45 to 1.0 and is at about 0.54 at 1.7 s.
    if (t < 1.25) return rest * settle(t / 1.25);
    return rest + (flash - rest) * (1 - settle((t - 1.25) / 0.9));
}

std::optional<BenchVerdict::Ring> BenchVerdict::ring(Level level, double t)
{
    // The ring lives exactly as long as the glow's fall from flash to rest, so the two windows
    // must change together. The negated range also gives no ring for a NaN time.
    if (level == Level::none || !(t >= 1.25 && t < 2.15)) return std::nullopt;
    const double p = (t - 1.25) / 0.9;
    const double strength = level == Level::gentle ? 0.35 : 0.6;
    // The ring grows from 0.92 to 1.22 along the settle curve while its opacity fades linearly to
    // 0: at 1.7 s a jackpot's ring has scale 1.17 and opacity 0.3.
    return Ring{0.92 + 0.3 * settle(p), (1 - p) * strength};
}

BenchVerdict::Ribbon BenchVerdict::ribbonMotion(Level level, double t)
{
    if (level != Level::jackpot) return Ribbon{};
    Ribbon ribbon;
    // Runs from 0 at 1.15 s to 1 at 1.5 s; halfway, at 1.325 s, the scale is already about 0.99
    // because settle moves fastest early on.
    ribbon.appear = std::clamp((t - 1.15) / (1.5 - 1.15), 0.0, 1.0);
    if (ribbon.appear <= 0) ribbon.scale = 0.94;
    else if (ribbon.appear >= 1) ribbon.scale = 1.0;
    else ribbon.scale = 0.94 + 0.06 * settle(ribbon.appear);
    const double shine = (t - 1.6) / 1.1;
    // The shine crosses once, from 1.6 s to 2.7 s. Outside that time it stays absent instead of
    // being clamped, so no shine rests at either edge.
    if (shine >= 0 && shine <= 1) ribbon.shine = shine;
    return ribbon;
}

} // namespace Pelloran
