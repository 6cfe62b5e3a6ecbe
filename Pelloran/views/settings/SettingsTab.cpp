/*
 * Maps tabs to and from the strings kept in the settings, and builds the tab bar's items. Both
 * reverse lookups walk allSettingsTabs and compare against the forward mapping, so a spelling is
 * written in one place only. A stored value is tried as a current raw value first, then as an
 * earlier capitalised one.
 */
#include "Pelloran/views/settings/SettingsTab.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

std::string_view rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return "general";
    case SettingsTab::checking: return "checking";
    case SettingsTab::notifications: return "notifications";
    case SettingsTab::drives: return "drives";
    case SettingsTab::data: return "data";
    }
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn when a new tab lacks its string.
    return "general";
}

namespace {

// What earlier builds stored: the tab's English title, capitalised.
std::string_view earlierValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return "General";
    case SettingsTab::checking: return "Checking";
    case SettingsTab::notifications: return "Notifications";
    case SettingsTab::drives: return "Drives";
    case SettingsTab::data: return "Data";
    }
    return "General";
}

std::optional<SettingsTab> fromEarlierValue(std::string_view text)
{
    for (const SettingsTab tab : allSettingsTabs) {
        if (earlierValue(tab) == text) return tab;
    }
    return std::nullopt;
}

} // namespace

std::optional<SettingsTab> settingsTabFromRawValue(std::string_view text)
{
    for (const SettingsTab tab : allSettingsTabs) {
        if (rawValue(tab) == text) return tab;
    }
    return std::nullopt;
}

SettingsTab settingsTabOrGeneral(const std::optional<std::string>& stored)
{
    if (!stored) return SettingsTab::general;
    if (const auto tab = settingsTabFromRawValue(*stored)) return *tab;
    // Matching is exact: "data" was found above, "Data" is found here, and "DATA" matches neither
    // and opens general.
    return fromEarlierValue(*stored).value_or(SettingsTab::general);
}

std::optional<std::string> migratedSettingsTabValue(const std::optional<std::string>& stored)
{
    // A current value yields none, so once "Data" has been replaced by "data", a second run asks
    // for no change.
    if (!stored || settingsTabFromRawValue(*stored)) return std::nullopt;
    if (const auto tab = fromEarlierValue(*stored)) return std::string(rawValue(*tab));
    return std::nullopt;
}

std::vector<PageTabItem<SettingsTab>> settingsTabItems()
{
    const auto item = [](SettingsTab tab, const char* key, const char* symbol) {
        return PageTabItem<SettingsTab>{tab, QString::fromStdString(text(key)), symbol};
    };
    // This order is written out separately from allSettingsTabs, so a new tab has to be added to
    // both.
    return {
        item(SettingsTab::general, "General", "gearshape"),
        item(SettingsTab::checking, "settings.tab.checking", "waveform.path.ecg"),
        item(SettingsTab::notifications, "Notifications", "bell"),
        item(SettingsTab::drives, "Drives", "externaldrive"),
        item(SettingsTab::data, "settings.tab.data", "chart.bar.xaxis"),
    };
}

} // namespace Pelloran
