#include "DriveKit/text/HealthText.h"
#include "Pelloran/alerts/NotificationTexts.h"
#include "Pelloran/shell/Notifier.h"
#include "Pelloran/shell/Prefs.h"
#include "Pelloran/store/DriveStore.h"
#include "Platform/defaults/UserDefaults.h"

#include <chrono>
#include <map>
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

NotificationTexts::DriveFacts factsOf(const DriveSummary& drive)
{
    NotificationTexts::DriveFacts facts;
    facts.id = drive.id;
    facts.name = drive.name;
    facts.tier = drive.tier;
    facts.line = drive.line;
    facts.readOnly = drive.readOnly;
    facts.lifeLeft = drive.lifeLeft;
    if (drive.forecast) facts.forecast = drive.forecast->text();
    return facts;
}

bool wasDelivered(Notifier::Posted posted)
{
    return posted == Notifier::Posted::delivered || posted == Notifier::Posted::heldBack;
}

} // namespace

void DriveStore::postAlerts(const std::vector<DriveSummary>& drives)
{
    if (!env_.defaults || !env_.prefs) return;
    const auto remembered = rememberedTiers(*env_.defaults);
    const AlertPlan plan = AlertPlan::plan(drives, remembered, env_.prefs->lowSpacePercent());
    auto lastTiers = plan.lastTiers;

    for (const auto& alert : plan.alerts) {
        if (const auto* worse = std::get_if<AlertPlan::Worse>(&alert)) {
            // Switched off: the change is remembered and never told later.
            if (!env_.prefs->notifyWorse() || !env_.notifier) continue;
            const auto posted = env_.notifier->post(NotificationTexts::worseNote(factsOf(worse->drive), worse->from));
            // A note the system did not take leaves the former tier in the
            // memory, so the next refresh tries again instead of losing it.
            if (!wasDelivered(posted)) lastTiers[worse->drive.id] = std::string(rawValue(worse->from));
        } else if (const auto* hot = std::get_if<AlertPlan::Hot>(&alert)) {
            if (!env_.prefs->notifyHot() || !env_.notifier) continue;
            (void)env_.notifier->post(NotificationTexts::hotNote(hot->drive.id, hot->drive.name, hot->celsius));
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
    std::set<std::string_view> gone;
    for (const auto& [id, word] : lastTiers) gone.insert(id);
    for (const auto& drive : drives) gone.erase(drive.id);
    for (auto reading = readings().rbegin(); reading != readings().rend() && !gone.empty(); ++reading) {
        gone.erase(reading->driveID);
    }
    std::map<std::string, std::string> kept;
    for (auto& [id, word] : lastTiers) {
        if (gone.count(id) == 0) kept.emplace(id, std::move(word));
    }
    env_.defaults->set(lastTiersKey, nlohmann::json(kept));
}

void DriveStore::pruneAlertMemory(const std::vector<DriveSummary>& drives)
{
    // "notified.<id>" times older than the history's keep-days hold nothing
    // back any more (the longest interval is a day, keep-days at least one):
    // they go, so the settings do not grow with every drive and volume ever seen.
    (void)drives;
    const std::int64_t keepDays = env_.prefs->keepDaysInUse();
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
