/*
 * Turns a write history into the day's streams and formats their shares, times, byte counts and
 * rates. WritesRiver::make ranks the writers by bytes, keeps the leading ones and the system, and
 * adds up the others slot by slot, taking names from the caller's Namer. WriteOwnerNames can serve
 * as that Namer and remembers application names between calls. Clock texts use the zone that make
 * stores in the river, so they match the calendar that set the start of the day.
 */
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace Pelloran {

using DriveKit::WriteOwner;

std::optional<std::size_t> WritesRiver::Stream::peakSlot() const
{
    // Without the test of total, a row of zeros would report slot 0 as its peak.
    if (total == 0 || slots.empty()) return std::nullopt;
    // max_element gives the first of equal maxima.
    return static_cast<std::size_t>(std::max_element(slots.begin(), slots.end()) - slots.begin());
}

bool WritesRiver::streamOrder(const std::pair<WriteOwner, std::uint64_t>& first,
                              const std::pair<WriteOwner, std::uint64_t>& second)
{
    // std::sort may swap equal elements, so the key settles ties and equal writers don't trade
    // places between drawings.
    if (first.second != second.second) return first.second > second.second;
    return first.first.key() < second.first.key();
}

WritesRiver WritesRiver::make(const DriveKit::WriteHistory& history, Support::Date now,
                              const DriveKit::ZonedCalendar& calendar, const Namer& name)
{
    WritesRiver river;
    river.day = calendar.startOfDay(now);
    river.now = now;
    river.timeZone = calendar.zoneIdentifier();

    std::vector<std::pair<WriteOwner, std::uint64_t>> writers;
    for (const auto& [owner, bytes] : history.totals(river.day)) {
        if (bytes > 0) writers.emplace_back(owner, bytes);
    }
    std::sort(writers.begin(), writers.end(), streamOrder);

    // Capped at the number of writers, so the iterators below stay in range on a quiet day.
    const std::size_t own = std::min(writers.size(), ownStreams);
    std::vector<std::pair<WriteOwner, std::uint64_t>> kept(writers.begin(), writers.begin() + static_cast<std::ptrdiff_t>(own));
    std::vector<std::pair<WriteOwner, std::uint64_t>> rest(writers.begin() + static_cast<std::ptrdiff_t>(own), writers.end());
    // The system keeps a stream of its own however low it ranks.
    const auto system = std::find_if(rest.begin(), rest.end(), [](const auto& writer) {
        return writer.first.kind() == WriteOwner::Kind::system;
    });
    // A system ranked twelfth becomes the ninth kept stream, which leaves kept in descending
    // order. It is copied before erase invalidates the iterator.
    if (system != rest.end()) {
        kept.push_back(*system);
        rest.erase(system);
    }

    for (const auto& writer : writers) river.total += writer.second; // wraps at 2^64, as the history's sums do
    // Reads river.total by reference, so it may be called only once the loop above has finished
    // the sum.
    const auto shareOf = [&river](std::uint64_t bytes) {
        return river.total == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(river.total);
    };
    for (const auto& [owner, bytes] : kept) {
        river.streams.push_back(Stream{Kind::of(owner), name(owner), history.series(owner, river.day, now, calendar),
                                       bytes, shareOf(bytes)});
    }
    if (!rest.empty()) {
        Stream others{Kind::others(), text("Other apps"), {}, 0, 0};
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const auto series = history.series(rest[i].first, river.day, now, calendar);
            // The first series sets the length. The bounds in the loop below cut off a longer
            // series and let a shorter one add nothing past its end.
            if (i == 0) others.slots.assign(series.size(), 0);
            for (std::size_t slot = 0; slot < others.slots.size() && slot < series.size(); ++slot) {
                others.slots[slot] += series[slot];
            }
            others.total += rest[i].second;
        }
        others.share = shareOf(others.total);
        // Goes last whatever its size, so the front stream is a single writer, as the page model
        // expects.
        river.streams.push_back(std::move(others));
    }
    return river;
}

std::string WritesRiver::shareText(double share, const Support::Locale& locale)
{
    if (share > 0 && share < 0.005) return "<" + DriveKit::LocalFormat::percent(1, locale);
    // The negated test also sends NaN to 0 percent, along with zero and negative shares. From
    // 0.005 up the share is rounded, so 0.005 gives 1 and 0.126 gives 13.
    if (!(share >= 0.005)) return DriveKit::LocalFormat::percent(0, locale);
    const double rounded = Support::Numbers::roundHalfAwayFromZero(std::min(share, 1.0) * 100.0);
    return DriveKit::LocalFormat::percent(static_cast<std::int64_t>(rounded), locale);
}

std::string WritesRiver::clockTime(Support::Date date, const Support::Locale& locale) const
{
    return shortTimeText(date, TimeStyle{locale, timeZone});
}

std::string WritesRiver::hourText(Support::Date date, const Support::Locale& locale) const
{
    return Pelloran::hourText(date, TimeStyle{locale, timeZone});
}

std::string WriteOwnerNames::bundleName(const std::string& bundlePath)
{
    // Trailing slashes are dropped first, or the last component would be empty:
    // "/Applications/Mail.app/" gives "Mail".
    std::string_view path = bundlePath;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.size() >= 4) {
        std::string ending = name.substr(name.size() - 4);
        // The unsigned char parameter matters, because std::tolower is undefined for negative
        // values, which bytes of a UTF-8 name can be.
        std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ending == ".app") name.resize(name.size() - 4);
    }
    return name;
}

// Not const, because it fills names_. A copy, such as the one a std::function holds, fills its own
// map and not the original's.
std::string WriteOwnerNames::operator()(const WriteOwner& owner)
{
    switch (owner.kind()) {
    case WriteOwner::Kind::app: {
        const auto found = names_.find(owner.path());
        if (found != names_.end()) return found->second;
        std::optional<std::string> name = appName_ ? appName_(owner.path()) : std::nullopt;
        // An empty display name counts as none.
        if (!name || name->empty()) name = bundleName(owner.path());
        // The fallback name is stored too, so an application without a display name is not asked
        // about again.
        return names_.emplace(owner.path(), std::move(*name)).first->second;
    }
    case WriteOwner::Kind::tool: return owner.fileName().value_or(std::string());
    case WriteOwner::Kind::webPages: return text("Web pages");
    case WriteOwner::Kind::system: return text("macOS and system");
    }
    return {};
}

std::string writesByteText(std::uint64_t bytes, const Support::Locale& locale)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return DriveKit::HealthText::bytes(std::min(bytes, largest), locale);
}

std::string writesRateText(double bytesPerSecond, const Support::Locale& locale)
{
    // NaN needs its own test, since its comparison with 1000 is false.
    if (std::isnan(bytesPerSecond) || bytesPerSecond < 1000) return "\u2013";
    const double rounded = Support::Numbers::roundHalfAwayFromZero(bytesPerSecond);
    constexpr double limit = 18446744073709551615.0;
    // The literal for limit rounds to 2^64 as a double, so this test catches each rate the cast
    // could not hold, infinity included; casting one would be undefined.
    const auto bytes = rounded >= limit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(rounded);
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return DriveKit::HealthText::bytesPerSecond(std::min(bytes, largest), locale);
}

} // namespace Pelloran
