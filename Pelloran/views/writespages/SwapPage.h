#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DailySeries.h"
#include "Pelloran/rules/model/SystemStats.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelloran {

class DriveStore;

// The "Swap" page's panels: swap written since start-up and its share of
// all writes, the memory pressure, the swap in use now with its fill, swap
// written per day (from two days of readings on) and what to do about it.
class SwapPanels : public QWidget {
public:
    SwapPanels(const SystemStats& system, std::vector<DailySeries::Day> swapDays, ColorScheme scheme,
               QWidget* parent = nullptr);

    // The share of everything written since start-up that was swap, a whole percent 0…100.
    static std::int64_t swapPercent(const SystemStats& system);
    // The line under the title: where memory goes when it runs out, which
    // depends on whether the computer has swap.
    static std::string subtitle(const SystemStats& system);
    // The rail's fill: swap in use over the swap there is, 0 without swap.
    static double fill(const SystemStats& system);
};

// The page over the store: its panels built again whenever the system
// figures (every 30 s) or the readings change.
class SwapPage : public QWidget {
public:
    // `calendar` cuts the days (none: the user's).
    SwapPage(DriveStore& store, ColorScheme scheme, std::shared_ptr<const DriveKit::Calendar> calendar = {},
             QWidget* parent = nullptr);
    ~SwapPage() override;

    // The swap per day of the computer's own disk, the last 14 days.
    static std::vector<DailySeries::Day> swapDays(const DriveStore& store, const DriveKit::Calendar& calendar);

private:
    void rebuild();

    DriveStore& store_;
    ColorScheme scheme_;
    std::shared_ptr<const DriveKit::Calendar> calendar_;
    QWidget* panels_ = nullptr;
    std::uint64_t observer_ = 0;
};

} // namespace Pelloran
