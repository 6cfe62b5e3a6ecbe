#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "DriveKit/health/LifeForecast.h"
#include "DriveKit/writes/Calendar.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/writesmodel/AppWrites.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Pelloran {

class DriveStore;

enum class WritesTab { today, perDay };

// What the "Writes by app" panels show at one drawing.
struct WritesPanelsInput {
    WritesRiver river;
    AppWrites::State state = AppWrites::State::unavailable;
    std::map<WritesRiver::Kind, double> rates;
    std::optional<DriveKit::LifeForecast> forecast;
    std::vector<Reading> rows; // the shown drive's hourly readings
    std::optional<WritesRiver::Kind> selected;
    WritesTab tab = WritesTab::today;
};

// The page's header, its three stat panels, the Today and Per day tabs and
// the tab's content: the river, the per-app list and the notes, or the chart
// of data written per day. `select` and `pickTab` report the person's picks.
class WritesPanels : public QWidget {
public:
    WritesPanels(const WritesPanelsInput& input, const DriveKit::Calendar& calendar, ColorScheme scheme,
                 std::function<void(const WritesRiver::Kind&)> select, std::function<void(WritesTab)> pickTab,
                 QWidget* parent = nullptr);
};

// The page over the writes record and the store: built again after every
// sample, on a change of drives or readings, and on a pick of stream or tab.
class WritesPage : public QWidget {
public:
    struct Services {
        DriveStore& store;
        AppWrites& writes;
        std::shared_ptr<WriteOwnerNames> names;
        std::function<Support::Date()> now;
        // The calendar days and hours are cut by (the user's, in the application).
        std::shared_ptr<const DriveKit::ZonedCalendar> calendar;
    };

    WritesPage(Services services, DriveSummary drive, ColorScheme scheme, QWidget* parent = nullptr);
    ~WritesPage() override;

    // The panels' input now.
    WritesPanelsInput input() const;

private:
    void rebuild();

    Services services_;
    DriveSummary drive_;
    ColorScheme scheme_;
    std::optional<WritesRiver::Kind> selected_;
    WritesTab tab_ = WritesTab::today;
    QWidget* panels_ = nullptr;
    std::uint64_t storeObserver_ = 0;
    AppWrites::ObserverId writesObserver_ = 0;
};

} // namespace Pelloran
