/*
 * Puts each relative time a language can say into each translated text that takes one, so a test
 * can read the finished sentences. The times come from a fixed moment, which keeps the results the
 * same from run to run. The frames are found by their English keys in the language's catalogs.
 */
#include "RelativeTimeFrames.h"

#include "Support/IsoDate.h"
#include "Support/RelativeDateText.h"

#include <algorithm>
#include <regex>
#include <set>

namespace TestSupport {

const std::vector<std::string>& relativeTimeFrames()
{
    // These must equal the catalog keys character for character; a key that differs simply finds
    // no entry.
    static const std::vector<std::string> keys{
        // The widget (under a drive's name, the large widget's list, its settings' drive list).
        "Last seen %@",
        "Not connected · last seen %@",
        "As of %@",
        "as of %@",
        // The scripting actions' answers.
        "Checked %@.",
        "Not connected. Last seen %@.",
        "As Pelloran last saw it, %@.",
        "Pelloran last looked %@.",
        "No drive needed attention when Pelloran last looked, %@.",
        // The menu-bar panel's line under its title.
        "%lld drives · checked %@",
    };
    return keys;
}

std::vector<std::string> relativeTimeForms(const std::string& language)
{
    using namespace std::chrono;
    const auto now = *Support::parseIsoDate("2026-06-17T12:00:00Z");
    // Splitting the moment into day and time of day lets the calendar steps below change the date
    // and keep noon.
    const sys_days today = floor<days>(now);
    const year_month_day date{today};
    const auto timeOfDay = now - today;
    // Months and years are stepped on the calendar: one month back is 17 May at 12:00. Subtracting
    // them from the time itself would use an average length and shift the hour.
    const auto sameTimeOn = [&](year_month_day day) { return Support::Date(sys_days(day) + timeOfDay); };
    const Support::Date readings[] = {
        now,
        now - hours(3),
        now - days(1),
        now - days(2),
        now - days(7),
        sameTimeOn(date - months(1)),
        sameTimeOn(date - years(1)),
    };
    const Support::Locale locale{language};
    std::vector<std::string> forms;
    for (const auto reading : readings) {
        auto form = Support::RelativeDateText::namedInSentence(reading, now, locale, "UTC");
        // Readings that give the same words are kept once, in the order of the readings.
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
    }
    return forms;
}

// The result points into `bundle`, which must outlive it. A language the bundle lacks gives an
// empty list.
std::vector<FilledFrame> filledRelativeTimeFrames(const BundleSources& bundle, const std::string& language)
{
    std::vector<FilledFrame> filled;
    const auto found = bundle.languages.find(language);
    if (found == bundle.languages.end()) return filled;
    const std::set<std::string> frames(relativeTimeFrames().begin(), relativeTimeFrames().end());
    const auto times = relativeTimeForms(language);
    // Matches "%@" and "%1$@" alike; a count such as "%lld" stays in the sentence.
    static const std::regex stringPlaceholder(R"(%(\d+\$)?@)");
    for (const auto& file : found->second.files) {
        for (const auto& entry : file.entries) {
            // An entry with a context is skipped even if its key is a frame's.
            if (entry.context || !frames.contains(entry.key)) continue;
            for (const auto& frame : entry.forms) {
                for (const auto& time : times) {
                    // A literal time: "$" in it stands for itself, not for a match.
                    std::string escaped;
                    for (const char c : time) {
                        // In a replacement text "$$" stands for one "$", so each one is doubled.
                        if (c == '$') escaped += '$';
                        escaped += c;
                    }
                    filled.push_back({&file, &entry, frame, time, std::regex_replace(frame, stringPlaceholder, escaped)});
                }
            }
        }
    }
    return filled;
}

} // namespace TestSupport
