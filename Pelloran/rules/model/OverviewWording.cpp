/*
 * Chooses and fills the sentences shown for a drive by testing its tier, shares and forecast
 * against fixed thresholds, mostly with early returns, so the order of the tests decides which
 * sentence wins. Nothing is read from a drive here: the caller passes in every figure, the current
 * time included. The forecast texts form a chain: the headline hands its range to the years
 * wording, which hands short ranges on to the months wording. Texts with a counted number go
 * through one helper that picks the plural form.
 */
#include "Pelloran/rules/model/OverviewWording.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/rules/model/KeptText.h"
#include "Pelloran/rules/model/TierName.h"
#include "Pelloran/rules/model/WholeNumber.h"
#include "Support/RelativeDateText.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Pelloran::OverviewWording {

namespace {

using DriveKit::LocalFormat::count;
using DriveKit::LocalFormat::percent;

// A plural text whose %lld is `n`, chosen by it.
std::string counted(std::string_view key, std::int64_t n, std::vector<Support::FormatArgument> arguments)
{
    // A negative `n` cast straight to unsigned would become a huge count, so it picks the plural
    // form as 0. Only the choice of form is clamped: the number shown is whatever stands in
    // `arguments`.
    return formattedPlural(key, static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)), arguments);
}

// NaN compares false with everything, so it would slip past the `<` tests that sort out short
// ranges. As 0 it lands in the shortest wording: two NaN ends give "Under a month".
double numberOrZero(double value) { return std::isnan(value) ? 0.0 : value; }

bool backUpFirst(Tier tier) { return tier == Tier::failing || tier == Tier::failed; }

} // namespace

Tip tip(Tier tier, std::int64_t swapPercent)
{
    // Tested before the swap share, so a failing drive with 60 % swap still gets the backup tip
    // and the forecast button.
    if (backUpFirst(tier)) return {text("Back up first."), text(" Everything else can wait."), text("See forecast \u2192"), false};
    if (swapPercent >= 25) {
        return {formatted("Swap caused %@ of writes since startup.", {percent(swapPercent)}),
                text(" Your Mac is using the SSD as extra memory. Quitting apps you aren\u2019t using cuts it."),
                text("See swap \u2192"), true};
    }
    // Only a healthy drive is told there is nothing to do. The other tiers that get here see the
    // same figure without that promise.
    const std::string detail =
        tier == Tier::healthy
            ? formatted(" Swap is %@ of what\u2019s been written since startup. Nothing to do.", {percent(swapPercent)})
            : formatted(" Swap is %@ of what\u2019s been written since startup.", {percent(swapPercent)});
    return {text("Your writes look normal."), detail, text("See forecast \u2192"), false};
}

std::string activityHeader(const std::string& link, std::optional<std::int64_t> ceilingMBps)
{
    if (!ceilingMBps || *ceilingMBps < 1) return link;
    return formattedFigure("%@ \u00B7 up to ~%@ MB/s", {link, count(*ceilingMBps)});
}

std::string pastReading(std::optional<std::int64_t> lifeLeft, std::string_view storedTier)
{
    // A known life left wins over the stored tier, which is then not even parsed.
    if (lifeLeft) return CommonWording::lifeLeft(*lifeLeft);
    const auto tier = tierFromRawValue(storedTier);
    if (!tier || *tier == Tier::limited) return text("not read");
    return tierName(*tier);
}

Advice advice(Tier tier)
{
    // Uses the same test as `tip`, so the card and this advice agree on which drives need a backup
    // first. Each other tier takes the second text.
    if (backUpFirst(tier)) {
        return {text("Back up first"),
                text("Copy anything important to another drive or start a Time Machine backup now. Then replace the "
                     "drive: for a Mac\u2019s internal SSD, contact Apple or an authorized service provider.")};
    }
    return {text("Plan ahead"), text("Make sure your backups are current. The drive still works, but its wear or errors "
                                     "are now worth acting on. Plan a replacement over the coming months.")};
}

std::string smartTooltip(DriveKit::SMARTStatus status, bool readOverUSB)
{
    // Comes first because without a status there is no verdict to explain, whichever way the drive
    // was read.
    if (status == DriveKit::SMARTStatus::notSupported) {
        return text("macOS doesn\u2019t report a S.M.A.R.T. status for this drive.");
    }
    if (readOverUSB) return text("The drive\u2019s own S.M.A.R.T. verdict, worked out from the data Pelloran read over USB.");
    return text("The drive\u2019s own S.M.A.R.T. verdict, as macOS reads it.");
}

std::string forecastMonths(double lowMonths, double highMonths)
{
    const double low = numberOrZero(lowMonths), high = numberOrZero(highMonths);
    if (high < 1.0) return text("Under a month");
    const std::int64_t lo = wholeNumber(low), hi = wholeNumber(high);
    // A low end of 0 leaves no lower figure to name, so only the upper one is given. It is held at
    // 2 or more: a range of 0 to 1 reads "Under 2 months", and 0 to 5 reads "Under 5 months".
    if (lo <= 0) {
        const std::int64_t under = std::max<std::int64_t>(2, wholeNumberUp(high));
        return counted("Under %lld months", under, {under});
    }
    // The upper end picks the plural form, being the number next to the noun. The lower end goes
    // in as finished text for the %@.
    if (hi > lo) return counted("%@\u2013%lld months", hi, {count(lo), hi});
    // From here on the ends are equal or reversed, and the low end alone is named: 1 to 1 gives
    // "About a month", 6 to 6 gives "About 6 months".
    if (lo == 1) return text("About a month");
    return counted("About %lld months", lo, {lo});
}

std::string forecastYears(double lowYears, double highYears)
{
    const double low = numberOrZero(lowYears), high = numberOrZero(highYears);
    // Short ranges are said in months, where they still show a spread: 0.5 to 1.25 years becomes 6
    // to 15 and reads "6–15 months".
    if (low < 1.0 || high < 1.5) return forecastMonths(low * 12, high * 12);
    const std::int64_t lo = wholeNumber(low);
    // Figures stop at 20 years. A range of 25 to 40 reads "20+ years", and one of 3 to 25 reads
    // "3–20+ years" through the next test.
    if (lo >= 20) return counted("%lld+ years", 20, {std::int64_t{20}});
    if (high >= 20.0) return counted("%@\u2013%lld+ years", 20, {count(lo), std::int64_t{20}});
    const std::int64_t hi = wholeNumber(high);
    // Ends that come out as the same whole number would read as an empty range, so 3 to 3 becomes
    // "About 3 years".
    if (lo >= hi) return counted("About %lld years", lo, {lo});
    return counted("%@\u2013%lld years", hi, {count(lo), hi});
}

std::string forecastHeadline(const std::optional<DriveKit::LifeForecast>& forecast, std::optional<std::int64_t> lifeUsed,
                             Tier tier)
{
    if (forecast) return forecastYears(forecast->lowYears, forecast->highYears);
    // Both conditions are needed: a limited drive that does report wear goes on to the tests
    // below, so 40 % used gives "Not enough data yet" and 100 % gives "Past its rated endurance".
    if (!lifeUsed && tier == Tier::limited) return text("Not available");
    if (lifeUsed && *lifeUsed >= 100) return pastEndurance();
    return notEnoughData();
}

std::string forecastBasis(const std::optional<DriveKit::LifeForecast>& forecast, std::optional<std::int64_t> lifeUsed,
                          std::optional<std::int64_t> writeDays)
{
    if (forecast) {
        // Tested before the confidence, so a forecast built on a typical rating says so even when
        // its confidence is low.
        if (forecast->usesPrior) {
            if (writeDays) {
                return counted("Estimated from a typical rating for this capacity: the drive hasn\u2019t reported any "
                               "wear yet. The pace is from your last %lld days of writes.",
                               *writeDays, {*writeDays});
            }
            return text("Estimated from a typical rating for this capacity: the drive hasn\u2019t reported any wear yet.");
        }
        // Low confidence also outranks `writeDays`: the count of days is then left out even when
        // it is known.
        if (forecast->confidence == DriveKit::LifeForecast::Confidence::low) {
            return text("Estimated from lifetime averages. It sharpens after two weeks of history.");
        }
        if (writeDays) return counted("Estimated from your last %lld days of writes.", *writeDays, {*writeDays});
        return text("Estimated from your recent writes.");
    }
    // From here on there is no forecast, and the text gives the reason. A missing wear figure must
    // be ruled out before `lifeUsed` is read below.
    if (!lifeUsed) return text("This drive doesn\u2019t report its wear, so there\u2019s nothing to estimate from.");
    if (*lifeUsed >= 100) {
        return text("It has used all of its rated endurance. Many SSDs keep working well past it: keep your backups current.");
    }
    return text("Pelloran needs the drive\u2019s lifetime writes and a day of power-on time to estimate it.");
}

std::string confidence(DriveKit::LifeForecast::Confidence confidence)
{
    using Confidence = DriveKit::LifeForecast::Confidence;
    // There is no default case, so a compiler can warn when a new level is added without a text.
    // `high` leaves the switch for the final return, which gives every path a result.
    switch (confidence) {
    case Confidence::low: return text("Low confidence");
    case Confidence::medium: return text("Medium confidence");
    case Confidence::high: break;
    }
    return text("High confidence");
}

// The parameter is called `level` here because one called `confidence` would hide the function of
// that name, which the body calls.
std::string confidenceLine(DriveKit::LifeForecast::Confidence level, std::int64_t readings)
{
    return counted("%@ \u00B7 %lld readings", readings, {confidence(level), readings});
}

std::string gain(double years)
{
    // The limit of 1.5 years is the one `whatIf` uses, so both name the same gain in the same
    // unit. Below it, 1.25 years becomes 15 months, and a gain of 0 or less is still shown as one
    // month.
    if (years >= 1.5) {
        const std::int64_t whole = wholeNumber(years);
        return counted("+%lld years", whole, {whole});
    }
    const std::int64_t months = std::max<std::int64_t>(1, wholeNumber(years * 12));
    return counted("+%lld months", months, {months});
}

std::string whatIf(std::int64_t percentLess, double gainYears)
{
    // Answers before the gain is looked at: otherwise the one-month minimum below would promise a
    // month for no change at all.
    if (percentLess < 1) return text("You keep writing like you do today.");
    if (gainYears >= 1.5) {
        const std::int64_t years = wholeNumber(gainYears);
        return counted("If you write %@ less, you\u2019d gain about %lld years.", years, {percent(percentLess), years});
    }
    const std::int64_t months = std::max<std::int64_t>(1, wholeNumber(gainYears * 12));
    return counted("If you write %@ less, you\u2019d gain about %lld months.", months, {percent(percentLess), months});
}

std::string lastCheck(std::optional<Support::Date> date, Support::Date now, std::optional<std::string_view> zone)
{
    if (!date) return "\u2014";
    // The difference is signed, so a date 30 seconds ahead gives -30 and passes this test too.
    if (now - *date < std::chrono::seconds(90)) return text("Just now");
    return Support::RelativeDateText::named(*date, now, Support::Locale::current(), zone);
}

std::string volumeCount(std::int64_t volumes, bool timeMachine)
{
    if (!timeMachine) return count(volumes);
    return formatted("%@ \u00B7 Time Machine", {count(volumes)});
}

Advice swapAdvice(std::int64_t swapPercent, SystemStats::Pressure pressure)
{
    // The same 25 % limit as in `tip`: a share that makes the tip open the Swap page also gets the
    // advice to cut swap there.
    if (swapPercent >= 25) {
        return {formatted("Swap is %@ of what your SSD has written since startup. ", {percent(swapPercent)}),
                text("Quitting apps you aren\u2019t using, or keeping fewer browser tabs and containers open, cuts it the "
                     "most.")};
    }
    switch (pressure) {
    case SystemStats::Pressure::normal:
        return {text("Swap is a small part of your writes. "),
                text("Your Mac has enough memory for what you run. Nothing to do.")};
    case SystemStats::Pressure::elevated:
        return {text("Swap is a small part of your writes so far. "),
                text("Memory is getting tight, so swap may grow. Quitting apps you aren\u2019t using keeps it down.")};
    // Leaves the switch for the final return, so a value outside the three levels would get the
    // high-pressure text as well.
    case SystemStats::Pressure::high: break;
    }
    return {text("Swap is a small part of your writes so far. "),
            text("Memory pressure is high, so your Mac is likely to swap more. Quit apps you aren\u2019t using.")};
}

std::string notEnoughData() { return keptText("Not enough data yet"); }
std::string pastEndurance() { return keptText("Past its rated endurance"); }
std::string ownWritesLabel() { return keptText("Pelloran (since it opened)"); }
std::string readingsNote() { return keptText("A reading is kept at most once an hour."); }

} // namespace Pelloran::OverviewWording
