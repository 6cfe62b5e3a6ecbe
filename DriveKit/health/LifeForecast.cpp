/*
 * Estimates how many years a drive has left and puts the estimate into words. bootstrap() projects
 * a low and a high figure from wear, bytes written and hours; span() reduces them to a kind with
 * whole counts, and worded() fills the matching text, so the four wordings of one forecast always
 * describe the same range. The JSON functions store and restore the unrounded figures, with the
 * confidence as its name.
 */
#include "DriveKit/health/LifeForecast.h"
#include "Support/Hash.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Support/JsonReader.h"
#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DriveKit {

namespace {

using Kind = LifeForecast::Span::Kind;

// A rounded figure as a count; out-of-range figures are held at the limits.
std::int64_t heldCount(double rounded)
{
    if (const auto count = Support::Numbers::checkedInt64(rounded)) return *count;
    return rounded > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t rounded(double value) { return heldCount(Support::Numbers::roundHalfAwayFromZero(value)); }
std::int64_t roundedUp(double value) { return heldCount(std::ceil(value)); }

// The four keys of one span: text, headline, leftPhrase, leftSentence.
struct Keys {
    std::string_view text;
    std::string_view headline;
    std::string_view leftPhrase;
    std::string_view leftSentence;
};

// Within one kind the four forms take the same placeholders in the same order, because worded()
// builds a single argument list per kind whichever form is asked for.
Keys keysOf(Kind kind)
{
    switch (kind) {
    case Kind::years:
        return {"%@–%lld years", "%@–%lld years", "%@–%lld years left", "%@–%lld years left at your current usage."};
    case Kind::aboutYears:
        return {"about %lld years", "About %lld years", "about %lld years left",
                "About %lld years left at your current usage."};
    case Kind::yearsToTwentyPlus:
        return {"%@–%lld+ years", "%@–%lld+ years", "%@–%lld+ years left",
                "%@–%lld+ years left at your current usage."};
    case Kind::months:
        return {"%@–%lld months", "%@–%lld months", "%@–%lld months left",
                "%@–%lld months left at your current usage."};
    case Kind::aboutMonths:
        return {"about %lld months", "About %lld months", "about %lld months left",
                "About %lld months left at your current usage."};
    case Kind::underMonths:
        return {"under %lld months", "Under %lld months", "under %lld months left",
                "Under %lld months left at your current usage."};
    case Kind::twentyPlusYears:
        return {"%lld+ years", "%lld+ years", "more than %lld years left",
                "More than %lld years left at your current usage."};
    case Kind::aboutAMonth:
        return {"about a month", "About a month", "about a month left", "About a month left at your current usage."};
    case Kind::underAMonth:
        break;
    }
    // Serves underAMonth, and any value outside the enumerators.
    return {"under a month", "Under a month", "under a month left", "Under a month left at your current usage."};
}

// Fills one key for the span: "%@" takes the low end as a locale integer,
// "%lld" the high end, the single count or 20, which also picks the plural form.
std::string worded(const LifeForecast::Span& span, std::string_view Keys::*form)
{
    constexpr std::int64_t twenty = 20;
    const std::string_view key = keysOf(span.kind).*form;
    const auto plural = [&](std::int64_t n, std::vector<Support::FormatArgument> arguments) {
        // The plural count is unsigned; a negative number cast directly would become a huge one.
        return formattedPlural(key, static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)), arguments);
    };
    switch (span.kind) {
    case Kind::years:
    case Kind::months: return plural(span.high, {LocalFormat::count(span.low), span.high});
    case Kind::yearsToTwentyPlus: return plural(twenty, {LocalFormat::count(span.low), twenty});
    case Kind::twentyPlusYears: return plural(twenty, {twenty});
    case Kind::aboutYears:
    case Kind::aboutMonths:
    case Kind::underMonths: return plural(span.low, {span.low});
    case Kind::aboutAMonth:
    case Kind::underAMonth: break;
    }
    return DriveKit::text(key);
}

} // namespace

// Example: 10 % used, 100 TB written and 8,760 hours (365 days), if that meets the minimum. One
// percent costs 10 TB, so the remaining 90 % lasts 9 years at the same daily rate. The factor is
// 1.05, giving 9 × 0.8 / 1.05 ≈ 6.9 and 9 × 1.25 × 1.05 ≈ 11.8, worded as 7–12 years.
std::optional<LifeForecast> LifeForecast::bootstrap(std::int64_t percentageUsed, std::uint64_t writtenBytes,
                                                    std::uint64_t powerOnHours, std::int64_t capacityBytes)
{
    // No writes means no daily rate to project, and at 100 % or more no rated life remains to
    // divide up.
    if (writtenBytes == 0 || powerOnHours < minimumPowerOnHours || percentageUsed > 99) return std::nullopt;

    const double used = static_cast<double>(percentageUsed);
    const double written = static_cast<double>(writtenBytes);
    // Without measured wear, assume an endurance of 600 full-capacity writes.
    const double bytesPerPercent =
        percentageUsed > 0 ? written / used : static_cast<double>(std::max<std::int64_t>(capacityBytes, 1)) * 600.0 / 100.0;
    const double bytesPerDay = written / (static_cast<double>(powerOnHours) / 24.0);
    if (!(bytesPerDay > 0)) return std::nullopt;

    const double yearsLeft = bytesPerPercent * (100.0 - used) / bytesPerDay / 365.0;
    // Few percent of measured wear give a wide range, much wear a narrow one.
    const double factor = percentageUsed < 1 ? 1.5 : 1.0 + 0.5 * (1.0 / used);
    return LifeForecast{yearsLeft * 0.8 / factor, yearsLeft * 1.25 * factor, Confidence::low, percentageUsed < 1};
}

// Chooses months or years first, then a range, a single count or an open end. Counts are filled
// only for kinds that need them; worded() supplies the 20 itself.
LifeForecast::Span LifeForecast::span() const
{
    // Comparisons with NaN are false, so without this a NaN would slip past the limits below.
    const double low = std::isnan(lowYears) ? 0.0 : lowYears;
    const double high = std::isnan(highYears) ? 0.0 : highYears;

    // Short forecasts are worded in months, where rounding to years would lose too much: 0.5 to
    // 1.2 years becomes 6 to 14 months.
    if (low < 1 || high < 1.5) {
        if (high * 12 < 1) return {Kind::underAMonth};
        const std::int64_t lo = rounded(low * 12);
        const std::int64_t hi = rounded(high * 12);
        if (lo >= 1 && hi >= 1 && lo < hi) return {Kind::months, lo, hi};
        // Here the two ends round to the same month or stand in reverse, so only the low one is
        // shown.
        if (lo >= 1) return lo == 1 ? Span{Kind::aboutAMonth} : Span{Kind::aboutMonths, lo};
        // The low end rounded to no month at all. The high end is rounded up so that the limit
        // holds: 0.2 years is 2.4 months, worded as under 3. The floor of 2 avoids "under 1
        // months".
        return {Kind::underMonths, std::max<std::int64_t>(roundedUp(high * 12), 2)};
    }
    const std::int64_t lo = rounded(low);
    // Tested before the high end, so a range never starts at 20: a low of 19.5 rounds to 20 and
    // gives the open-ended wording.
    if (lo > 19) return {Kind::twentyPlusYears};
    // Compares the unrounded figure: 19.7 still gives a range ending in 20, while 20.0 gives 20+.
    if (high >= 20) return {Kind::yearsToTwentyPlus, lo};
    const std::int64_t hi = rounded(high);
    // Ends that round alike become one count: 4.6 and 5.3 give about 5 years.
    if (lo >= hi) return {Kind::aboutYears, lo};
    return {Kind::years, lo, hi};
}

std::string LifeForecast::text() const { return worded(span(), &Keys::text); }
std::string LifeForecast::headline() const { return worded(span(), &Keys::headline); }
std::string LifeForecast::leftPhrase() const { return worded(span(), &Keys::leftPhrase); }
std::string LifeForecast::leftSentence() const { return worded(span(), &Keys::leftSentence); }

nlohmann::json LifeForecast::toJson() const
{
    // JSON has no NaN or infinity (they would be written as null and the file
    // could not be read back): NaN is stored as 0, as the wording treats it,
    // and an infinity as the largest finite number of its sign.
    return nlohmann::json{{"lowYears", Support::Numbers::finite(lowYears)},
                          {"highYears", Support::Numbers::finite(highYears)},
                          {"confidence", forecastConfidenceRawValue(confidence)},
                          {"usesPrior", usesPrior}};
}

Support::Result<LifeForecast, std::string> LifeForecast::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("a life forecast is not an object"));
    Support::JsonReader reader(json, "life forecast");
    LifeForecast forecast;
    forecast.lowYears = reader.number("lowYears");
    forecast.highYears = reader.number("highYears");
    const auto confidence = reader.string("confidence");
    forecast.usesPrior = reader.boolean("usesPrior");
    // The reader is checked once after the four reads, before a value is used.
    if (!reader.ok()) return Support::failure(reader.error());
    // A number too large for a double reads as infinite, which could never be written back.
    if (!std::isfinite(forecast.lowYears) || !std::isfinite(forecast.highYears)) {
        return Support::failure(std::string("life forecast: the years are out of range"));
    }
    const auto decoded = forecastConfidenceFromRawValue(confidence);
    // An unknown name is an error rather than a default, so a damaged entry is not taken for a
    // low-confidence forecast.
    if (!decoded) return Support::failure("life forecast: no confidence is called \"" + confidence + "\"");
    forecast.confidence = *decoded;
    return forecast;
}

// These names are what toJson() stores; renaming one makes fromJson() reject forecasts saved
// earlier.
std::string_view forecastConfidenceRawValue(LifeForecast::Confidence confidence)
{
    switch (confidence) {
    case LifeForecast::Confidence::low: return "low";
    case LifeForecast::Confidence::medium: return "medium";
    case LifeForecast::Confidence::high: return "high";
    }
    return "low";
}

std::optional<LifeForecast::Confidence> forecastConfidenceFromRawValue(std::string_view rawValue)
{
    // A new confidence has to be listed here as well as in the switch, or stored forecasts that
    // use it cannot be read.
    for (const auto confidence :
         {LifeForecast::Confidence::low, LifeForecast::Confidence::medium, LifeForecast::Confidence::high}) {
        if (forecastConfidenceRawValue(confidence) == rawValue) return confidence;
    }
    return std::nullopt;
}

} // namespace DriveKit

// Unordered containers need equal forecasts to hash alike, so a field that equality ignores must
// not be added here.
std::size_t std::hash<DriveKit::LifeForecast>::operator()(const DriveKit::LifeForecast& forecast) const noexcept
{
    return Support::hashValues(forecast.lowYears, forecast.highYears, forecast.confidence, forecast.usesPrior);
}
