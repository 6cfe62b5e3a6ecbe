/*
 * Keeps each setting in a field that mirrors its key in the settings store. The constructor fills
 * the fields, setting aside stored values that cannot be used; from then on getters read the
 * fields alone. A setter updates the field, writes the key and then tells the observers, so an
 * observer that reads the setting back sees the new value. Opening at login is the exception: its
 * state is asked of the login item each time, and loginTick tells observers to ask again.
 */
#include "Pelloran/state/shell/Prefs.h"

#include "Support/Logger.h"

#include <algorithm>

namespace Pelloran {

using Platform::settingsLog;

namespace {

// A stored value as the log shows it: its JSON text, cut short.
std::string shown(const nlohmann::json& value)
{
    constexpr std::size_t longest = 80;
    // Text that is not valid UTF-8 would make dump throw by default; with replace, a damaged value
    // can still be logged.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > longest) text = text.substr(0, longest) + "…";
    return text;
}

// One overload for each type of fallback, so that storedOrDefault can log whichever it is given.
std::string shown(std::int64_t value) { return std::to_string(value); }
std::string shown(bool value) { return value ? "on" : "off"; }
std::string shown(Prefs::Appearance value) { return std::string(Prefs::rawValue(value)); }
std::string shown(const std::vector<std::string>& value) { return value.empty() ? "none" : shown(nlohmann::json(value)); }

// A stored number is used only when it is one of the values offered for its setting.
template <std::size_t count>
bool isOffered(const std::array<std::int64_t, count>& offered, std::int64_t value)
{
    return std::find(offered.begin(), offered.end(), value) != offered.end();
}

} // namespace

std::string_view Prefs::rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system: return "System";
    case Appearance::void_: return "Void";
    case Appearance::lab: return "Lab";
    }
    // Reached only by a value outside the enumerators, which is then written as the default theme.
    return "System";
}

std::optional<Prefs::Appearance> Prefs::appearanceFromRawValue(std::string_view text)
{
    // Searching through rawValue keeps the names in one place. The match is exact: "Void" is
    // found, "void" is not.
    for (Appearance appearance : allAppearances) {
        if (rawValue(appearance) == text) return appearance;
    }
    return std::nullopt;
}

nlohmann::json Prefs::registeredDefaults()
{
    // storedSwitch and storedChoice look their fallback up here with at(), which throws for a
    // missing key, so a new switch or number needs its entry. The fallback is not checked against
    // the offered values, so a number here must be one of them. hiddenDrives has no entry; its
    // fallback is the empty list given in the constructor.
    return nlohmann::json{
        {"appearance", "System"},    {"menuBarShowsScore", true}, {"showPlugCard", true},   {"autoCheckUSB", true},
        {"checkMinutes", 10},        {"keepDays", 400},           {"notifyWorse", true},    {"notifyChecked", false},
        {"notifyEjected", true},     {"notifyLowSpace", true},    {"lowSpacePercent", 10},  {"notifyHot", false},
    };
}

// Fills the fields directly, so no observer or applier runs. The theme that was read takes effect
// only when applyAppearance is called after an applier is installed.
Prefs::Prefs(Platform::UserDefaults& defaults, Platform::LoginItem& loginItem)
    : defaults_(defaults), loginItem_(loginItem)
{
    defaults_.registerDefaults(registeredDefaults());
    // A missing text becomes the empty one, which matches no theme name and so leads to the
    // fallback.
    const auto appearance = appearanceFromRawValue(defaults_.string("appearance").value_or(""));
    appearance_ = storedOrDefault("appearance", appearance, Appearance::system);
    menuBarShowsScore_ = storedSwitch("menuBarShowsScore");
    showPlugCard_ = storedSwitch("showPlugCard");
    autoCheckUSB_ = storedSwitch("autoCheckUSB");
    checkMinutes_ = storedChoice("checkMinutes", offeredCheckMinutes);
    hiddenDrives_ = storedOrDefault("hiddenDrives", defaults_.stringArray("hiddenDrives"), std::vector<std::string>{});
    keepDays_ = storedChoice("keepDays", offeredKeepDays);
    notifyWorse_ = storedSwitch("notifyWorse");
    notifyChecked_ = storedSwitch("notifyChecked");
    notifyEjected_ = storedSwitch("notifyEjected");
    notifyLowSpace_ = storedSwitch("notifyLowSpace");
    lowSpacePercent_ = storedChoice("lowSpacePercent", offeredLowSpacePercents);
    notifyHot_ = storedSwitch("notifyHot");
}

// The one rule for every stored setting: the usable value when there is one,
// else the default, with one log line when a stored value was set aside (no
// stored value at all is a first launch, and says nothing).
template <class Value>
Value Prefs::storedOrDefault(std::string_view key, std::optional<Value> usable, Value fallback) const
{
    if (usable) return std::move(*usable);
    if (defaults_.hasStoredValue(key)) {
        settingsLog().notice("\"{}\" holds {}, which is not a value pelloran offers for it; {} is used in its place",
                             key, shown(defaults_.object(key).value_or(nullptr)), shown(fallback));
    }
    return fallback;
}

bool Prefs::storedSwitch(std::string_view key) const
{
    return storedOrDefault(key, defaults_.readBoolean(key), registeredDefaults().at(std::string(key)).get<bool>());
}

template <std::size_t count>
std::int64_t Prefs::storedChoice(std::string_view key, const std::array<std::int64_t, count>& offered) const
{
    const auto read = defaults_.readInteger(key);
    // A number that is not offered is treated like one that could not be read: 7 for checkMinutes
    // gives 10, while 30 is kept.
    return storedOrDefault(key, read && isOffered(offered, *read) ? read : std::nullopt,
                           registeredDefaults().at(std::string(key)).get<std::int64_t>());
}

void Prefs::changed(Setting setting)
{
    // A copy: an observer may add or remove observers.
    const auto observers = observers_;
    // Observers run in the order they were added, since ids only grow and the map sorts by them.
    // One removed during the round is still called in it, from the copy.
    for (const auto& [id, observer] : observers) observer(setting);
}

// The key is written even when the field stays the same, because the file may hold something else.
// With a stored 99 for lowSpacePercent the field is 10; choosing 10 changes nothing for observers,
// but must still replace the 99.
void Prefs::store(std::string_view key, bool value, bool& field, Setting setting)
{
    const bool differs = field != value;
    field = value;
    defaults_.set(key, value);
    if (differs) changed(setting);
}

// The value is not checked against the offered ones here; one outside them would last until the
// next start, when the constructor sets it aside.
void Prefs::store(std::string_view key, std::int64_t value, std::int64_t& field, Setting setting)
{
    const bool differs = field != value;
    field = value;
    defaults_.set(key, value);
    if (differs) changed(setting);
}

// The applier runs on every call, even for the theme already in use, and after the observers have
// been told.
void Prefs::setAppearance(Appearance appearance)
{
    const bool differs = appearance_ != appearance;
    appearance_ = appearance;
    defaults_.set("appearance", std::string(rawValue(appearance)));
    if (differs) changed(Setting::appearance);
    applyAppearance();
}

// In each of these setters the key must be the one the constructor reads, and the field and the
// Setting must belong to it; a mismatch would still compile.
void Prefs::setMenuBarShowsScore(bool value) { store("menuBarShowsScore", value, menuBarShowsScore_, Setting::menuBarShowsScore); }
void Prefs::setShowPlugCard(bool value) { store("showPlugCard", value, showPlugCard_, Setting::showPlugCard); }
void Prefs::setAutoCheckUSB(bool value) { store("autoCheckUSB", value, autoCheckUSB_, Setting::autoCheckUSB); }
void Prefs::setCheckMinutes(std::int64_t value) { store("checkMinutes", value, checkMinutes_, Setting::checkMinutes); }
void Prefs::setKeepDays(std::int64_t value) { store("keepDays", value, keepDays_, Setting::keepDays); }
void Prefs::setNotifyWorse(bool value) { store("notifyWorse", value, notifyWorse_, Setting::notifyWorse); }
void Prefs::setNotifyChecked(bool value) { store("notifyChecked", value, notifyChecked_, Setting::notifyChecked); }
void Prefs::setNotifyEjected(bool value) { store("notifyEjected", value, notifyEjected_, Setting::notifyEjected); }
void Prefs::setNotifyLowSpace(bool value) { store("notifyLowSpace", value, notifyLowSpace_, Setting::notifyLowSpace); }
void Prefs::setLowSpacePercent(std::int64_t value) { store("lowSpacePercent", value, lowSpacePercent_, Setting::lowSpacePercent); }
void Prefs::setNotifyHot(bool value) { store("notifyHot", value, notifyHot_, Setting::notifyHot); }

void Prefs::setHiddenDrives(std::vector<std::string> value)
{
    // Compared before the move, which leaves the argument unspecified; for the same reason the key
    // is written from the field.
    const bool differs = hiddenDrives_ != value;
    hiddenDrives_ = std::move(value);
    defaults_.set("hiddenDrives", hiddenDrives_);
    if (differs) changed(Setting::hiddenDrives);
    if (onHiddenDrivesChange_) onHiddenDrivesChange_();
}

void Prefs::applyAppearance() const
{
    if (appearanceApplier_) appearanceApplier_(appearance_);
}

void Prefs::setOpenAtLogin(bool on)
{
    const auto done = loginItem_.setEnabled(on);
    // An empty loginError_ differs from any text, so the first refusal is always reported; a
    // repeat with the same text only raises the tick.
    if (!done.ok() && loginError_ != done.error()) {
        loginError_ = done.error();
        changed(Setting::loginError);
    }
    ++loginTick_;
    changed(Setting::loginTick);
}

Prefs::ObserverId Prefs::observe(std::function<void(Setting)> observer)
{
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void Prefs::removeObserver(ObserverId id) { observers_.erase(id); }

// Works on copies and stores nothing. With hiding {A, B}, held {C} and a current list {X, C, A},
// both cases first reduce the list to {X}; hiding then gives {X, A, B}. Entries of other drives
// keep their order.
std::vector<std::string> Prefs::hiddenList(const DriveKeys& drive, bool hide, const std::vector<std::string>& current)
{
    const auto holds = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::vector<std::string> result;
    for (const auto& entry : current) {
        if (!holds(drive.hiding, entry) && !holds(drive.held, entry)) result.push_back(entry);
    }
    if (!hide) return result;
    for (const auto& key : drive.hiding) {
        // The drive's old entries are already gone, so this check matters when hiding itself names
        // a key twice.
        if (std::find(result.begin(), result.end(), key) == result.end()) result.push_back(key);
    }
    return result;
}

} // namespace Pelloran
