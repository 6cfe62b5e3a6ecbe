/*
 * Words the answers about drives from localized sentences. Small functions each put one fact into
 * words; summary, allDrivesAnswer and attentionAnswer gather such sentences in a fixed order and
 * hand them to joined. A missing figure or forecast simply yields no sentence. Nothing is kept
 * between calls, and the time that ages are measured from is passed in by the caller.
 */
#include "Pelloran/state/intents/IntentWording.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/DriveLine.h"
#include "Support/ListText.h"
#include "Support/Locale.h"
#include "Support/RelativeDateText.h"
#include "Support/Wording.h"

#include <algorithm>
#include <chrono>

namespace Pelloran::IntentWording {

namespace {

// A forecast is said while the drive has rated life left to forecast.
bool saysForecast(const DriveSummary& drive) { return drive.forecast && (!drive.lifeUsed || *drive.lifeUsed <= 99); }

} // namespace

std::string tierName(Tier tier)
{
    switch (tier) {
    case Tier::healthy: return text("Healthy");
    case Tier::watch: return text("tier.watch");
    case Tier::warning: return text("Warning");
    case Tier::failing: return text("Failing");
    case Tier::failed: return text("Failed");
    // Limited leaves the switch for the shared return, which also catches a value outside the
    // enum.
    case Tier::limited: break;
    }
    return text("Limited info");
}

std::string verdict(const DriveSummary& drive)
{
    switch (drive.tier) {
    case Tier::healthy: return formatted("%@ is healthy.", {drive.name});
    case Tier::watch: return formatted("%@ is worth watching.", {drive.name});
    case Tier::warning: return formatted("%@ needs care.", {drive.name});
    case Tier::failing: return formatted("%@ needs attention.", {drive.name});
    case Tier::failed:
        // An unknown read-only state counts as not read-only, so the drive is then said to have
        // failed.
        if (drive.readOnly.value_or(false)) return formatted("%@ is read-only.", {drive.name});
        return formatted("%@ has failed.", {drive.name});
    case Tier::limited: break;
    }
    return formatted("%@ has limited health info.", {drive.name});
}

std::string lifeLeftSentence(std::int64_t lifeLeft)
{
    return formatted("%@ life left.", {DriveKit::LocalFormat::percent(lifeLeft)});
}

std::vector<std::string> figures(const DriveSummary& drive)
{
    std::vector<std::string> sentences;
    if (drive.score) sentences.push_back(formatted("Health score %lld.", {*drive.score}));
    if (drive.lifeLeft) sentences.push_back(lifeLeftSentence(*drive.lifeLeft));
    if (drive.temperatureC) sentences.push_back(formattedFigure("Temperature %lld °C.", {*drive.temperatureC}));
    return sentences;
}

std::string connectionSentence(const DriveSummary& drive)
{
    switch (drive.kind) {
    case DriveSummary::Kind::internalSSD: return text("Internal SSD.");
    case DriveSummary::Kind::thunderbolt: return text("Connected over Thunderbolt.");
    case DriveSummary::Kind::usb: return text("Connected over USB.");
    case DriveSummary::Kind::sdCard: return text("In the SD card slot.");
    case DriveSummary::Kind::other: break;
    }
    // A drive inside the computer (a Linux computer's own SATA, virtio or
    // eMMC disk, an internal SSD whose read failed) is not external.
    if (drive.isInsideComputer()) return text("Inside the computer.");
    return text("Connected externally.");
}

std::string relativeTime(Support::Date date, Support::Date now)
{
    // A date ahead of now, as after a clock change, is pulled back to now, so the text does not
    // speak of the future.
    return Support::RelativeDateText::namedInSentence(std::min(date, now), now, Support::Locale::current());
}

std::string checkedSentence(Support::Date checked, Support::Date now)
{
    // A check 59 s ago counts as just now, one 60 s ago does not. A date ahead gives a negative
    // difference and lands here too.
    if (now - checked < std::chrono::seconds(60)) return text("Checked just now.");
    return formatted("Checked %@.", {relativeTime(checked, now)});
}

std::string joined(const std::vector<std::string>& sentences)
{
    if (sentences.empty()) return {};
    std::string text = sentences.front();
    // The language's pattern sets how two sentences meet, so three are folded in pairs: the first
    // with the second, then that text with the third.
    for (std::size_t i = 1; i < sentences.size(); ++i) text = formatted("intents.twoSentences", {text, sentences[i]});
    return text;
}

std::string summary(const DriveCatalog::Item& item, bool live, Support::Date now)
{
    const auto& drive = item.drive;
    std::vector<std::string> sentences{verdict(drive)};
    for (auto& figure : figures(drive)) sentences.push_back(std::move(figure));
    // With 99% of the rated life used the forecast is still said, with 100% it is dropped; an
    // unknown figure does not hold it back.
    if (saysForecast(drive)) sentences.push_back(forecastSentence(*drive.forecast));
    if (item.connected) {
        sentences.push_back(connectionSentence(drive));
        sentences.push_back(checkedSentence(item.checked, now));
    } else if (live) {
        // Only a live catalog lets the answer say that the drive is not connected; without one, it
        // tells just when the drive was last seen.
        sentences.push_back(formatted("Not connected. Last seen %@.", {relativeTime(item.checked, now)}));
    } else {
        sentences.push_back(formatted("As Pelloran last saw it, %@.", {relativeTime(item.checked, now)}));
    }
    return joined(sentences);
}

std::string allDrivesAnswer(const std::vector<DriveCatalog::Item>& items)
{
    if (items.empty()) return text("Pelloran doesn’t show any drives yet.");
    std::vector<std::string> sentences;
    std::vector<std::string> awayNames;
    for (const auto& item : items) {
        if (item.connected) {
            sentences.push_back(verdict(item.drive));
        } else {
            awayNames.push_back(item.drive.name);
        }
    }
    // Drives not connected get no verdict, just one closing list of names: two connected and two
    // away make three sentences.
    if (!awayNames.empty()) {
        sentences.push_back(
            formatted("Not connected: %@.", {Support::ListText::standardAnd(awayNames, Support::Locale::current())}));
    }
    return joined(sentences);
}

std::string attentionLine(const DriveSummary& drive)
{
    if (drive.tier == Tier::failing || drive.tier == Tier::failed) return formatted("%@ needs attention.", {drive.name});
    return formatted("%@ needs a look.", {drive.name});
}

std::string attentionAnswer(const DriveCatalog& catalog)
{
    std::vector<std::string> lines;
    for (const auto& item : catalog.needingAttention()) lines.push_back(attentionLine(item.drive));
    // With a live catalog the answer needs no date, and an empty one reads as no drive needing
    // attention.
    if (catalog.live) return lines.empty() ? text("No drive needs attention.") : joined(lines);
    if (catalog.items.empty()) return text("Pelloran doesn’t show any drives yet.");
    // The empty check above makes front() valid. The newest check dates the whole answer: items
    // checked at 10:00 and 10:05 give 10:05.
    auto latest = catalog.items.front().checked;
    for (const auto& item : catalog.items) latest = std::max(latest, item.checked);
    const auto when = relativeTime(latest, catalog.now);
    if (lines.empty()) return formatted("No drive needed attention when Pelloran last looked, %@.", {when});
    // The date goes first, so that the lines after it read as what that look found.
    lines.insert(lines.begin(), formatted("Pelloran last looked %@.", {when}));
    return joined(lines);
}

} // namespace Pelloran::IntentWording
