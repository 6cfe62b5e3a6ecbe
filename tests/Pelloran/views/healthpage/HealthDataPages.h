/*
 * Builds sample drive summaries and opens dark-themed pages on them at a fixed width, with all
 * pages from one fixture sharing its settings store and services.
 */
#pragma once

#include "Pelloran/views/healthpage/HealthDataView.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Platform/defaults/UserDefaults.h"

#include <memory>
#include <optional>
#include <string>

// The drives the health data page tests show, and pages that open for them
// with their chosen tab kept in settings of their own.
namespace HealthDataPages {

using namespace Pelloran;

// Tests that frame the page add 64 for two margins of 32, giving a frame 872 wide.
inline constexpr int pageWidth = 808;

inline DriveSummary drive(DriveSummary::Kind kind, Tier tier = Tier::healthy)
{
    DriveSummary summary;
    summary.id = "S1";
    summary.bsdName = "disk4";
    summary.name = "Backup";
    summary.kind = kind;
    summary.tier = tier;
    summary.insight.general = {DriveSummary::Field{"Model", "Example SSD", "", "Model"}};
    return summary;
}

// One indicator and one log row are enough for the Indicators and Log tabs to join Summary;
// Diagnostics also needs a card from the services.
inline DriveSummary withEverything(DriveSummary::Kind kind)
{
    auto full = drive(kind);
    DriveInsight::Indicator row;
    row.label = "Life left";
    row.value = "97%";
    row.health = 97;
    row.status = DriveInsight::Indicator::Status::ok;
    full.insight.indicators = {row};
    full.healthLog = {DriveSummary::Field{"Critical warning", "0x00", "", "Critical warning"}};
    return full;
}

struct Pages {
    Platform::UserDefaults defaults{std::nullopt};
    HealthDataServices services;

    // The services point into this same object, so it must outlive its pages, and a copy would
    // still point at the first one's settings.
    Pages() { services.defaults = &defaults; }

    // Without a tab the saved one decides, falling back to Summary.
    std::unique_ptr<HealthDataView> open(const DriveSummary& shown, std::optional<HealthDataTab> tab = std::nullopt)
    {
        auto page = std::make_unique<HealthDataView>(shown, tab, ColorScheme::dark, services);
        page->setFixedWidth(pageWidth);
        return page;
    }
    std::optional<std::string> saved() const { return defaults.string(healthDataTabKey); }
};

} // namespace HealthDataPages
