#pragma once

#include "Pelloran/views/kit/PageTabBar.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace Pelloran {

// The tabs of the Settings page, in tab-bar order. The raw values, stored
// under "settingsTab", are the cases' own words: "general", "checking",
// "notifications", "drives", "data".
enum class SettingsTab { general, checking, notifications, drives, data };

// The settings key of the last tab chosen.
inline constexpr const char* settingsTabKey = "settingsTab";

inline constexpr std::array<SettingsTab, 5> allSettingsTabs{SettingsTab::general, SettingsTab::checking,
                                                            SettingsTab::notifications, SettingsTab::drives,
                                                            SettingsTab::data};

std::string_view rawValue(SettingsTab tab);
// The tab whose raw value is exactly the text; none for any other.
std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text);
// The tab a stored "settingsTab" value opens: general when absent or unknown.
// Earlier builds stored the capitalised titles ("Data"); those still open
// their tab.
SettingsTab settingsTabOrGeneral(const std::optional<std::string>& stored);
// The value to store in place of a capitalised one written by an earlier
// build; none when the stored value needs no change (absent, current, or
// naming no tab, which is left as it is).
std::optional<std::string> migratedSettingsTabValue(const std::optional<std::string>& stored);

// The five items of the Settings tab bar, titles localised.
std::vector<PageTabItem<SettingsTab>> settingsTabItems();

} // namespace Pelloran
