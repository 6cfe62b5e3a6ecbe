/*
 * Flattens one catalog item into the record that scripts and people read. The constructor copies
 * the drive's fields and has IntentWording write the sentence, so subtitle and toJson only arrange
 * values already held. An id that no drive answers to gets a placeholder record of the same shape.
 */
#include "Pelloran/state/intents/DriveHealthEntity.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/intents/IntentWording.h"

#include <nlohmann/json.hpp>

namespace Pelloran {

// The id set here is the known key, which several drives can share; DriveCatalog::entity replaces
// it with the naming key. needsAttention is computed from the tier member, so tier must stay
// declared before it.
DriveHealthEntity::DriveHealthEntity(const DriveCatalog::Item& item, bool live, Support::Date now)
    : id(item.drive.knownKey()),
      name(item.drive.name),
      tier(item.drive.tier),
      score(item.drive.score),
      lifeLeft(item.drive.lifeLeft),
      temperature(item.drive.temperatureC),
      connection(item.drive.connectionLine()),
      lastCheck(item.checked),
      isConnected(item.connected),
      needsAttention(tier == Tier::watch || tier == Tier::warning || tier == Tier::failing || tier == Tier::failed),
      summary(IntentWording::summary(item, live, now))
{
    const auto& drive = item.drive;
    // A lifeUsed of 99 keeps the forecast, 100 leaves it empty; a drive that reports no lifeUsed
    // keeps it too.
    if (drive.forecast && (!drive.lifeUsed || *drive.lifeUsed <= 99)) forecast = drive.forecast->text();
}

DriveHealthEntity DriveHealthEntity::placeholder(std::string id)
{
    // Fields not set below keep their defaults: no score, no last check, not connected,
    // needsAttention false.
    DriveHealthEntity entity;
    entity.id = std::move(id);
    entity.name = text("Unknown drive");
    entity.tier = Tier::limited;
    entity.connection = text("Not connected");
    entity.summary = text("Pelloran doesn’t know that drive. Choose one of the drives Pelloran shows.");
    return entity;
}

std::string DriveHealthEntity::subtitle() const
{
    const auto state = isConnected ? IntentWording::tierName(tier) : text("Not connected");
    return formatted("intents.entitySubtitle", {state, connection});
}

nlohmann::json DriveHealthEntity::toJson() const
{
    const auto optional = [](const auto& value) { return value ? nlohmann::json(*value) : nlohmann::json(nullptr); };
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id;
    json["name"] = name;
    json["tier"] = std::string(rawValue(tier));
    json["score"] = optional(score);
    json["lifeLeft"] = optional(lifeLeft);
    json["temperature"] = optional(temperature);
    json["forecast"] = optional(forecast);
    json["connection"] = connection;
    json["lastCheck"] = lastCheck ? nlohmann::json(Support::formatIsoDate(*lastCheck)) : nlohmann::json(nullptr);
    json["isConnected"] = isConnected;
    json["needsAttention"] = needsAttention;
    json["summary"] = summary;
    return json;
}

} // namespace Pelloran
