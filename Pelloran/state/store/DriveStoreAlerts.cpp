#include "DriveKit/text/HealthText.h"
#include "Pelloran/state/alerts/NotificationTexts.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/IsoDate.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Pelloran {

namespace {

// The remembered tiers, only when the stored value is a map of texts
// throughout; any other shape counts as no memory at all.
std::map<std::string, std::string> rememberedTiers(const Platform::UserDefaults& defaults)
{
    std::map<std::string, std::string> tiers;
    const auto stored = defaults.object(DriveStore::lastTiersKey);
    if (!stored || !stored->is_object()) return tiers;
    for (const auto& [id, word] : stored->items()) {
        if (!word.is_string()) return {};
        tiers.emplace(id, word.get<std::string>());
    }
    return tiers;
}

// When each kept "got worse" note was first tried; entries of another shape are left out.
std::map<std::string, Support::Date> rememberedRetries(const Platform::UserDefaults& defaults)
{
    std::map<std::string, Support::Date> retries;
    const auto stored = defaults.object(DriveStore::worseRetriesKey);
    if (!stored || !stored->is_object()) return retries;
    for (const auto& [id, value] : stored->items()) {
        if (!value.is_string()) continue;
        if (const auto date = Support::parseIsoDate(value.get<std::string>())) retries.emplace(id, *date);
    }
    return retries;
}

bool wasDelivered(Notifier::Posted posted)
{
    return posted == Notifier::Posted::delivered || posted == Notifier::Posted::heldBack;
}

} // namespace

void DriveStore::postAlerts(const std::vector<DriveSummary>& drives)
{
    if (!env_.defaults || !env_.prefs) return;
    auto remembered = rememberedTiers(*env_.defaults);
    auto retries = rememberedRetries(*env_.defaults);
    // A memory written when drives were kept by id: each listed drive takes
    // what its id held, so an upgrade neither loses a change nor tells one twice.
    const bool byID = !env_.defaults->hasStoredValue(alertsByDriveKey);
    if (byID && !drives.empty()) {
        remembered = AlertPlan::keyedByDrive(std::move(remembered), drives);
        retries = AlertPlan::keyedByDrive(std::move(retries), drives);
        std::vector<std::pair<std::string, std::string>> fromIDs;
        for (const auto& drive : drives) {
            if (const std::string key = SameDrive::memoryKey(drive); key != drive.id) fromIDs.emplace_back(drive.id, key);
        }
        moveNoteTimes(fromIDs);
    }
    // A drive's memory kept under an earlier form of its key, or in the port
    // it was in before, moves to its own key with its notes' times: each
    // drive keeps its own past while a twin comes and goes.
    std::vector<std::string> keys;
    keys.reserve(remembered.size());
    for (const auto& [key, word] : remembered) keys.push_back(key);
    const auto moves = AlertPlan::memoryMoves(keys, drives);
    remembered = AlertPlan::moving(std::move(remembered), moves);
    retries = AlertPlan::moving(std::move(retries), moves);
    moveNoteTimes(moves);
    const AlertPlan plan = AlertPlan::plan(drives, remembered, env_.prefs->lowSpacePercent());
    auto lastTiers = plan.lastTiers;
    const Support::Date now = env_.clock->now();
    std::map<std::string, Support::Date> keptRetries;

    for (const auto& alert : plan.alerts) {
        if (const auto* worse = std::get_if<AlertPlan::Worse>(&alert)) {
            // Switched off: the change is remembered and never told later.
            if (!env_.prefs->notifyWorse() || !env_.notifier) continue;
            const auto note = NotificationTexts::worseNote(NotificationTexts::factsOf(worse->drive, worse->key), worse->from);
            // A note kept for another try goes once its interval has passed
            // since the first: a change told days late is no news, only
            // noise. A first try dated ahead of now (the clock was set back)
            // starts the interval again.
            std::optional<Support::Date> firstTry;
            if (const auto kept = retries.find(worse->key); kept != retries.end() && kept->second <= now) {
                firstTry = kept->second;
            }
            if (firstTry && Support::secondsBetween(now, *firstTry) >= note.hours * 3600.0) continue;
            const auto posted = env_.notifier->post(note);
            // A note the system did not take leaves the former tier in the
            // memory, so the next refresh tries again instead of losing it.
            if (!wasDelivered(posted)) {
                lastTiers[worse->key] = std::string(rawValue(worse->from));
                keptRetries[worse->key] = firstTry.value_or(now);
            }
        } else if (const auto* hot = std::get_if<AlertPlan::Hot>(&alert)) {
            if (!env_.prefs->notifyHot() || !env_.notifier) continue;
            (void)env_.notifier->post(NotificationTexts::hotNote(hot->key, hot->drive.name, hot->celsius));
        } else if (const auto* low = std::get_if<AlertPlan::LowSpace>(&alert)) {
            if (!env_.prefs->notifyLowSpace() || !env_.notifier) continue;
            const auto freeText = DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(low->free, 0)));
            (void)env_.notifier->post(NotificationTexts::spaceNote(low->volume, freeText, low->percent, low->kind));
        }
    }

    pruneAlertMemory(drives);
    // The memory is pruned of drives gone longer than the history is kept:
    // a drive not listed stays while a reading of it does. The readings are
    // looked through only for the few drives not listed, and only until
    // each is found.
    // A drive's key is its serial (with its row where it has a USB key),
    // else its known key and its row: a reading keeps the serial as its
    // drive's id, and the row where that is more than the id.
    std::set<std::string_view> gone;
    for (const auto& [key, word] : lastTiers) gone.insert(key);
    for (const auto& drive : drives) gone.erase(SameDrive::memoryKey(drive));
    for (auto reading = readings().rbegin(); reading != readings().rend() && !gone.empty(); ++reading) {
        const std::string& row = reading->listKey ? reading->listKey->text() : reading->driveID;
        std::erase_if(gone, [&](std::string_view key) {
            return key == reading->driveID || SameDrive::rowOfMemoryKey(key) == std::string_view(row);
        });
    }
    std::map<std::string, std::string> kept;
    for (auto& [id, word] : lastTiers) {
        if (gone.count(id) == 0) kept.emplace(id, std::move(word));
    }
    env_.defaults->set(lastTiersKey, nlohmann::json(kept));
    if (byID && !drives.empty()) env_.defaults->set(alertsByDriveKey, true);
    if (keptRetries.empty()) {
        if (env_.defaults->hasStoredValue(worseRetriesKey)) env_.defaults->remove(worseRetriesKey);
    } else {
        nlohmann::json stored = nlohmann::json::object();
        for (const auto& [id, date] : keptRetries) stored[id] = Support::formatIsoDate(date);
        env_.defaults->set(worseRetriesKey, stored);
    }
}

void DriveStore::moveNoteTimes(const std::vector<std::pair<std::string, std::string>>& keyMoves)
{
    std::vector<std::pair<std::string, std::string>> moves; // identity before → identity now
    for (const auto& [from, to] : keyMoves) {
        moves.emplace_back("hot." + from, "hot." + to);
        for (const Tier tier : allTiers) {
            const std::string word(rawValue(tier));
            moves.emplace_back("worse." + from + "." + word, "worse." + to + "." + word);
        }
    }
    std::set<std::string> moved;
    for (const auto& [before, now] : moves) {
        const auto when = env_.defaults->date(Notifier::timeKey(before));
        if (!when) continue;
        if (!env_.defaults->hasStoredValue(Notifier::timeKey(now))) env_.defaults->setDate(Notifier::timeKey(now), *when);
        moved.insert(before);
    }
    for (const auto& before : moved) env_.defaults->remove(Notifier::timeKey(before));
}

void DriveStore::pruneAlertMemory(const std::vector<DriveSummary>& drives)
{
    // "notified.<id>" times older than the history's keep-days hold nothing
    // back any more (the longest interval is a day, keep-days at least one):
    // they go, so the settings do not grow with every drive and volume ever seen.
    (void)drives;
    const std::int64_t keepDays = env_.prefs->keepDays();
    const Support::Date cutOff = env_.clock->now() - std::chrono::hours(24) * keepDays;
    const auto stored = env_.defaults->storedValues();
    if (!stored.is_object()) return;
    std::vector<std::string> stale;
    for (const auto& [key, value] : stored.items()) {
        if (key.rfind("notified.", 0) != 0) continue;
        const auto when = env_.defaults->date(key);
        if (!when || *when < cutOff) stale.push_back(key);
    }
    for (const auto& key : stale) env_.defaults->remove(key);
}

} // namespace Pelloran
