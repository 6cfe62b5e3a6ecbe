/*
 * Carries one widget's settings between the forms they are needed in: titles and parameter lists
 * for the settings, a WidgetChoice for building the entry, and JSON for storage. toJson() and
 * fromJson() share their keys, so a stored intent can be read back, with defaults standing in for
 * what cannot be read. DriveQuery turns listed drives into the DriveEntity values an intent holds.
 * Its entities() and defaultResult() overloads that take sources fetch the list once and pass it
 * to the overloads that take a list.
 */
#include "PelloranWidget/DriveWidgetIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <algorithm>

namespace Pelloran {

std::string DriveWidgetIntent::title() { return text("Drive health"); }

std::string DriveWidgetIntent::parameterTitle(Parameter parameter)
{
    switch (parameter) {
    case Parameter::drive: return text("Drive");
    case Parameter::stat: return text("Stat");
    case Parameter::first: return text("First stat");
    case Parameter::second: return text("Second stat");
    case Parameter::third: return text("Third stat");
    case Parameter::fullColor: return text("Allow in full color");
    }
    // Each enumerator returns above; this is reached only by a value cast from outside the enum.
    return {};
}

// Any family other than small gets the three-stat form, so extra large is treated like medium and
// large.
std::vector<DriveWidgetIntent::Parameter> DriveWidgetIntent::parameterSummary(WidgetFamily family)
{
    if (family == WidgetFamily::systemSmall) return {Parameter::drive, Parameter::stat, Parameter::fullColor};
    return {Parameter::drive, Parameter::first, Parameter::second, Parameter::third, Parameter::fullColor};
}

// Copies both the single stat and the three stats whatever the widget's size, since the intent
// does not know its family. The drive's detail line is left out, and without a drive the key and
// name keep WidgetChoice's defaults.
WidgetChoice DriveWidgetIntent::choice() const
{
    WidgetChoice made;
    if (drive) {
        made.driveKey = drive->id;
        made.driveName = drive->name;
    }
    made.stat = stat;
    made.stats = {first, second, third};
    made.fullColor = fullColor;
    return made;
}

// The keys must match those in fromJson(), which would quietly fall back to defaults for a key
// renamed here alone.
nlohmann::json DriveWidgetIntent::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    if (drive) {
        json["drive"] = {{"id", drive->id}, {"name", drive->name}, {"detail", drive->detail}};
    } else {
        // Null is not an object, so fromJson() reads it back as no drive chosen.
        json["drive"] = nullptr;
    }
    json["stat"] = std::string(rawValue(stat));
    json["first"] = std::string(rawValue(first));
    json["second"] = std::string(rawValue(second));
    json["third"] = std::string(rawValue(third));
    json["fullColor"] = fullColor;
    return json;
}

namespace {

// Leaves `into` as it was when the key is absent, the value is not a string or the string names no
// stat. The caller must therefore pass a field that already holds its default: with "first" stored
// as 7, `first` stays at temperature.
void readStat(const nlohmann::json& json, const char* key, WidgetStat& into)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return;
    if (const auto stat = widgetStatFromRawValue(found->get<std::string>())) into = *stat;
}

// The fallback covers an absent or non-string value; a stored empty string is returned as it is.
// `json` must be an object for the lookup by key, which fromJson() checks before calling.
std::string textOr(const nlohmann::json& json, const char* key, std::string fallback)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return fallback;
    return found->get<std::string>();
}

} // namespace

// Starts from an intent with its defaults and overwrites just the parameters that read well, so
// one bad value does not cost the others. Anything but an object yields the defaults unchanged.
DriveWidgetIntent DriveWidgetIntent::fromJson(const nlohmann::json& json)
{
    DriveWidgetIntent intent;
    if (!json.is_object()) return intent;
    if (const auto drive = json.find("drive"); drive != json.end() && drive->is_object()) {
        // The id is read first because it decides whether there is a drive, and it also serves as
        // the name when none is stored: {"id": "x"} becomes a drive with id and name "x" and an
        // empty detail.
        const std::string id = textOr(*drive, "id", "");
        // An empty key names no drive: the widget then shows the computer's own.
        if (!id.empty()) intent.drive = DriveEntity{id, textOr(*drive, "name", id), textOr(*drive, "detail", "")};
    }
    readStat(json, "stat", intent.stat);
    readStat(json, "first", intent.first);
    readStat(json, "second", intent.second);
    readStat(json, "third", intent.third);
    if (const auto full = json.find("fullColor"); full != json.end() && full->is_boolean()) intent.fullColor = full->get<bool>();
    return intent;
}

std::string statSettingTitle(WidgetStat stat)
{
    switch (stat) {
    case WidgetStat::healthScore: return text("Health score");
    case WidgetStat::lifeLeft: return text("Life left");
    case WidgetStat::temperature: return text("Temperature");
    case WidgetStat::freeSpace: return text("Free space");
    case WidgetStat::dataWritten: return text("Data written");
    case WidgetStat::powerOnHours: return text("Power-on time");
    case WidgetStat::speedCeiling: return text("Speed ceiling");
    case WidgetStat::smartStatus: return text("S.M.A.R.T. status");
    case WidgetStat::forecast: return text("Forecast");
    case WidgetStat::volumes: return text("Free space per volume");
    }
    return {};
}

// Volumes is the one stat with a line under its title, because choosing it replaces the other
// stats rather than adding to them.
std::optional<std::string> statSettingSubtitle(WidgetStat stat)
{
    if (stat == WidgetStat::volumes) return text("A bar for each volume, in place of the other stats");
    return std::nullopt;
}

namespace DriveQuery {

DriveEntity entity(const WidgetTimeline::DriveChoice& choice) { return {choice.key, choice.name, choice.detail}; }

std::vector<DriveEntity> entities(const std::vector<std::string>& identifiers,
                                  const std::vector<WidgetTimeline::DriveChoice>& choices)
{
    std::vector<DriveEntity> found;
    found.reserve(identifiers.size());
    for (const auto& identifier : identifiers) {
        const auto match = std::find_if(choices.begin(), choices.end(),
                                        [&](const WidgetTimeline::DriveChoice& choice) { return choice.key == identifier; });
        if (match != choices.end()) {
            found.push_back(entity(*match));
        } else {
            // The identifier is kept as the id, so the same drive is matched again once it is back
            // in the list.
            found.push_back({identifier, text("Drive not connected"), text("Not connected")});
        }
    }
    return found;
}

std::vector<DriveEntity> entities(const std::vector<std::string>& identifiers, const WidgetTimeline::Sources& sources)
{
    return entities(identifiers, WidgetTimeline::driveChoices(sources));
}

std::vector<DriveEntity> suggestedEntities(const WidgetTimeline::Sources& sources)
{
    std::vector<DriveEntity> suggested;
    for (const auto& choice : WidgetTimeline::driveChoices(sources)) suggested.push_back(entity(choice));
    return suggested;
}

// Takes the first choice flagged isMac. An empty list, or one without such a drive, gives no
// default.
std::optional<DriveEntity> defaultResult(const std::vector<WidgetTimeline::DriveChoice>& choices)
{
    const auto own = std::find_if(choices.begin(), choices.end(),
                                  [](const WidgetTimeline::DriveChoice& choice) { return choice.isMac; });
    if (own == choices.end()) return std::nullopt;
    return entity(*own);
}

std::optional<DriveEntity> defaultResult(const WidgetTimeline::Sources& sources)
{
    return defaultResult(WidgetTimeline::driveChoices(sources));
}

} // namespace DriveQuery

} // namespace Pelloran
