/*
 * Chooses the sentences under a drive's title. A notable finding comes first and replaces the
 * facts about life used and forecast, unless the tier is healthy. Without one, the facts present
 * are joined, and when there are none either, the line says why the drive could not be judged.
 * Optional sentences pass through joinSentences, which drops the absent ones.
 */
#include "Pelloran/rules/model/DriveLine.h"

#include "DriveKit/document/UnicodeText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

namespace {

using DriveKit::Finding;
using DriveKit::Verdict;

// The worst finding rated watch or worse; the first of equals.
const Finding* worstNotable(const std::vector<Finding>& findings)
{
    const Finding* worst = nullptr;
    for (const auto& finding : findings) {
        // Unknown is skipped by name, so its place in the verdict order can't make it count as the
        // worst.
        if (finding.verdict == Verdict::healthy || finding.verdict == Verdict::unknown) continue;
        // The strict comparison keeps the earlier finding on a tie. The pointer is into the
        // caller's list and lasts only as long as that list does.
        if (!worst || finding.verdict > worst->verdict) worst = &finding;
    }
    return worst;
}

} // namespace

std::string driveLine(Tier tier, std::optional<std::int64_t> lifeUsed, const std::optional<DriveKit::LifeForecast>& forecast,
                      const std::vector<DriveKit::Finding>& findings)
{
    if (const auto* worst = worstNotable(findings); worst && tier != Tier::healthy) {
        // Only the watch tier adds the backup advice; other tiers that get here show the finding's
        // message alone.
        if (tier == Tier::watch) return joinSentences({worst->message, text("Keep your backups current.")});
        return worst->message;
    }

    std::vector<std::optional<std::string>> collected;
    if (lifeUsed) {
        collected.emplace_back(formatted("It has used %@ of its rated life.", {DriveKit::LocalFormat::percent(*lifeUsed)}));
    }
    if (forecast) collected.emplace_back(forecastSentence(*forecast));

    // Checked before the empty case below, so a healthy drive with no facts still gets "Nothing to
    // do."
    if (tier == Tier::healthy) {
        collected.emplace_back(text("Nothing to do."));
        return joinSentences(collected);
    }
    if (!collected.empty()) return joinSentences(collected);

    // With no notable finding and no facts, the first unknown finding's own message goes ahead of
    // the general sentence.
    for (const auto& finding : findings) {
        if (finding.verdict == Verdict::unknown) return finding.message;
    }
    return text("Pelloran couldn't read this drive's health data.");
}

std::string lifeLeftLine(std::optional<std::int64_t> lifeLeft, bool healthy)
{
    std::optional<std::string> sentence;
    if (lifeLeft) sentence = formatted("It has %@ of its rated life left.", {DriveKit::LocalFormat::percent(*lifeLeft)});
    // An unhealthy drive gets its life left without the reassurance, or an empty line when that is
    // absent too.
    if (!healthy) return sentence.value_or(std::string());
    return joinSentences({sentence, text("Nothing to do.")});
}

std::string forecastSentence(const DriveKit::LifeForecast& forecast)
{
    // The default case mapping of the first character, whatever the language's own rules.
    return DriveKit::UnicodeText::uppercasingFirst(formatted("%@ at your current usage.", {forecast.leftPhrase()}));
}

std::string joinSentences(const std::vector<std::optional<std::string>>& sentences)
{
    std::vector<std::string> present;
    for (const auto& sentence : sentences) {
        if (sentence) present.push_back(*sentence);
    }
    return DriveKit::LocalFormat::sentences(present);
}

} // namespace Pelloran
