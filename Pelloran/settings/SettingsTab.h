#pragma once

#include "Pelloran/kit/PageTabBar.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace Pelloran {

// The tabs of the Settings page, in tab-bar order. The raw values are the
// capitalised English words stored under "settingsTab".
enum class SettingsTab { general, checking, notifications, drives, data };

inline constexpr std::array<SettingsTab, 5> allSettingsTabs{SettingsTab::general, SettingsTab::checking,
                                                            SettingsTab::notifications, SettingsTab::drives,
                                                            SettingsTab::data};

std::string_view rawValue(SettingsTab tab);
// The tab whose raw value is exactly the text; none for any other.
std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text);
// The tab a stored "settingsTab" value opens: general when absent or unknown.
SettingsTab settingsTabOrGeneral(const std::optional<std::string>& stored);

// The five items of the Settings tab bar, titles localised.
std::vector<PageTabItem<SettingsTab>> settingsTabItems();

} // namespace Pelloran
