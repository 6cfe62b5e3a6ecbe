#pragma once

#include "Support/IsoDate.h"
#include "Support/Locale.h"

#include <optional>
#include <string>
#include <string_view>

// A date said relative to now, the way a locale says it (ICU's relative date
// formatter): "5 minutes ago", "Yesterday", "Last week", "In 2 hours".
namespace Support::RelativeDateText {

// The date against `now`, in the largest calendar unit in which the two
// differ (years, months, weeks, days, hours, minutes, seconds: whole units
// elapsed, counted in the calendar of the time zone), with the locale's own
// words where it has them ("yesterday", "last week"), units written out in
// full, capitalised to begin a sentence. The zone is an ICU identifier
// ("Europe/Berlin"); without one, or with one ICU does not know, this
// computer's zone. No difference at all gives the locale's "now".
std::string named(Date date, Date now, const Locale& locale, std::optional<std::string_view> zone = std::nullopt);

// The same words as they stand inside a sentence ("Last seen yesterday",
// "As of 3 hours ago"): capitalised only where the locale always capitalises.
std::string namedInSentence(Date date, Date now, const Locale& locale,
                            std::optional<std::string_view> zone = std::nullopt);

} // namespace Support::RelativeDateText
