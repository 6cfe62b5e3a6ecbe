#pragma once

#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/LoginItem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// The user's settings of the application. Every setting lives in the
// application's settings store (Platform::UserDefaults, settings.json in the
// config folder) under its own key with a registered default; a stored value
// wins over the default. Assigning a setting writes its key every time;
// observers hear of a setting only when its value changed. One instance for
// the process, made by the application entry; main thread only.
//
// A stored value is used when it reads as its setting's type and is one the
// Settings page offers; any other (a hand-edited "ten", a 0 or a 99, a text
// where a list belongs) is set aside: the setting takes its default, one log
// line says so, and the file keeps the value until the setting is chosen
// again. So a value that could not be read never removes data. Assigned
// values are stored as given (Settings assigns only those it offers); a
// reader with limits of its own keeps them itself: the poller runs at most
// once a minute, an hourly round keeps at least a day of history, the
// widget's threshold is 10 outside 1 to 50.
class Prefs {
public:
    // The theme: follow the desktop, or always the dark (Void) or light (Lab) one.
    enum class Appearance { system, void_, lab }; // "void" is a keyword in C++
    static constexpr std::array<Appearance, 3> allAppearances{Appearance::system, Appearance::void_, Appearance::lab};
    static std::string_view rawValue(Appearance appearance);
    static std::optional<Appearance> appearanceFromRawValue(std::string_view text);

    enum class Setting {
        appearance,
        menuBarShowsScore,
        showPlugCard,
        autoCheckUSB,
        checkMinutes,
        hiddenDrives,
        keepDays,
        notifyWorse,
        notifyChecked,
        notifyEjected,
        notifyLowSpace,
        lowSpacePercent,
        notifyHot,
        loginTick,
        loginError,
    };

    // The values Settings offers for the settings that hold a number.
    static constexpr std::array<std::int64_t, 4> offeredCheckMinutes{5, 10, 30, 60};
    static constexpr std::array<std::int64_t, 3> offeredKeepDays{30, 90, 400};
    static constexpr std::array<std::int64_t, 4> offeredLowSpacePercents{5, 10, 15, 20};

    // The twelve registered defaults, by key.
    static nlohmann::json registeredDefaults();

    Prefs(Platform::UserDefaults& defaults, Platform::LoginItem& loginItem);
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    Platform::UserDefaults& defaults() { return defaults_; }

    Appearance appearance() const { return appearance_; }
    bool menuBarShowsScore() const { return menuBarShowsScore_; }
    bool showPlugCard() const { return showPlugCard_; }
    bool autoCheckUSB() const { return autoCheckUSB_; }
    std::int64_t checkMinutes() const { return checkMinutes_; }
    const std::vector<std::string>& hiddenDrives() const { return hiddenDrives_; }
    std::int64_t keepDays() const { return keepDays_; }
    bool notifyWorse() const { return notifyWorse_; }
    bool notifyChecked() const { return notifyChecked_; }
    bool notifyEjected() const { return notifyEjected_; }
    bool notifyLowSpace() const { return notifyLowSpace_; }
    std::int64_t lowSpacePercent() const { return lowSpacePercent_; }
    bool notifyHot() const { return notifyHot_; }
    std::int64_t loginTick() const { return loginTick_; }
    const std::optional<std::string>& loginError() const { return loginError_; }

    // Stores the appearance, writes its key and applies it.
    void setAppearance(Appearance appearance);
    void setMenuBarShowsScore(bool value);
    void setShowPlugCard(bool value);
    void setAutoCheckUSB(bool value);
    void setCheckMinutes(std::int64_t value);
    // Writes the key and calls the hidden-drives callback on every assignment.
    void setHiddenDrives(std::vector<std::string> value);
    void setKeepDays(std::int64_t value);
    void setNotifyWorse(bool value);
    void setNotifyChecked(bool value);
    void setNotifyEjected(bool value);
    void setNotifyLowSpace(bool value);
    void setLowSpacePercent(std::int64_t value);
    void setNotifyHot(bool value);

    // Called after every assignment of the hidden drives (the drive store publishes its files again).
    void setOnHiddenDrivesChange(std::function<void()> callback) { onHiddenDrivesChange_ = std::move(callback); }

    // Applies the appearance through the applier the application installs;
    // before one is installed it does nothing.
    void setAppearanceApplier(std::function<void(Appearance)> applier) { appearanceApplier_ = std::move(applier); }
    void applyAppearance() const;

    // Starts (true) or stops starting the application at login. A refusal
    // leaves its description in `loginError`; a success leaves `loginError`
    // as it was. Either way `loginTick` goes up by one.
    void setOpenAtLogin(bool on);
    bool opensAtLogin() const { return loginItem_.isEnabled(); }

    using ObserverId = std::uint64_t;
    ObserverId observe(std::function<void(Setting)> observer);
    void removeObserver(ObserverId id);

    // The keys of the hidden list that concern one drive (HiddenDrives::keysOf).
    struct DriveKeys {
        std::vector<std::string> hiding; // what it is hidden under, in order
        std::vector<std::string> held;   // every other key the list may hold for it
    };
    // The hidden list after hiding or showing a drive: every key of the drive
    // leaves the list (showing a drive again leaves nothing that would hide
    // it again once it shows another of its keys); when hiding, its hiding
    // keys are appended once each.
    static std::vector<std::string> hiddenList(const DriveKeys& drive, bool hide, const std::vector<std::string>& current);

private:
    template <class Value>
    Value storedOrDefault(std::string_view key, std::optional<Value> usable, Value fallback) const;
    bool storedSwitch(std::string_view key) const;
    template <std::size_t count>
    std::int64_t storedChoice(std::string_view key, const std::array<std::int64_t, count>& offered) const;
    void changed(Setting setting);
    void store(std::string_view key, bool value, bool& field, Setting setting);
    void store(std::string_view key, std::int64_t value, std::int64_t& field, Setting setting);

    Platform::UserDefaults& defaults_;
    Platform::LoginItem& loginItem_;
    Appearance appearance_ = Appearance::system;
    bool menuBarShowsScore_ = true;
    bool showPlugCard_ = true;
    bool autoCheckUSB_ = true;
    std::int64_t checkMinutes_ = 10;
    std::vector<std::string> hiddenDrives_;
    std::int64_t keepDays_ = 400;
    bool notifyWorse_ = true;
    bool notifyChecked_ = false;
    bool notifyEjected_ = true;
    bool notifyLowSpace_ = true;
    std::int64_t lowSpacePercent_ = 10;
    bool notifyHot_ = false;
    std::int64_t loginTick_ = 0;
    std::optional<std::string> loginError_;
    std::function<void()> onHiddenDrivesChange_;
    std::function<void(Appearance)> appearanceApplier_;
    std::map<ObserverId, std::function<void(Setting)>> observers_;
    ObserverId nextObserver_ = 1;
};

} // namespace Pelloran
