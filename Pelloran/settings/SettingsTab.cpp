/*
 * Ties each Settings tab to its stored word and to its item in the tab bar. The way back from a
 * word searches `allSettingsTabs` through `rawValue`, so a new tab has to be added to the array,
 * the switch and the item list alike.
 */
#include "Pelloran/settings/SettingsTab.h"

#include "Pelloran/catalog/PelloranText.h"

namespace Pelloran {

std::string_view rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return "General";
    case SettingsTab::checking: return "Checking";
    case SettingsTab::notifications: return "Notifications";
    case SettingsTab::drives: return "Drives";
    case SettingsTab::data: return "Data";
    }
    // Reached only by a value outside the enumerators, such as one from a cast.
    return "General";
}

std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text)
{
    for (const SettingsTab tab : allSettingsTabs) {
        // The match is exact: "general" in lower case finds no tab, and `settingsTabOrGeneral`
        // then falls back to general.
        if (rawValue(tab) == text) return tab;
    }
    return std::nullopt;
}

SettingsTab settingsTabOrGeneral(const std::optional<std::string>& stored)
{
    if (!stored) return SettingsTab::general;
    return settingsTabFromRawValue(*stored).value_or(SettingsTab::general);
}

std::vector<PageTabItem<SettingsTab>> settingsTabItems()
{
    const auto item = [](SettingsTab tab, const char* key, const char* symbol) {
        return PageTabItem<SettingsTab>{tab, QString::fromStdString(text(key)), symbol};
    };
    return {
        item(SettingsTab::general, "General", "gearshape"),
        item(SettingsTab::checking, "settings.tab.checking", "waveform.path.ecg"),
        item(SettingsTab::notifications, "Notifications", "bell"),
        item(SettingsTab::drives, "Drives", "externaldrive"),
        item(SettingsTab::data, "settings.tab.data", "chart.bar.xaxis"),
    };
}

} // namespace Pelloran
