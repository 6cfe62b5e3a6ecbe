#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/trends/HistoryFacts.h"
#include "Pelloran/rules/trends/TrendSeries.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Pelloran {

class LeavingSlot;
class ScreenHead;
class TrendCharts;

// The History page's two tabs, in tab-bar order; raw values "trends" and "readings".
enum class HistoryTab { trends, readings };
inline constexpr std::array<HistoryTab, 2> allHistoryTabs{HistoryTab::trends, HistoryTab::readings};
std::string_view rawValue(HistoryTab tab);
std::vector<PageTabItem<HistoryTab>> historyTabItems();

// What the page shows, taken afresh from the store and the settings each time it is built.
struct HistoryInput {
    DriveSummary drive;
    std::vector<Reading> rows; // the drive's readings in stored order, oldest first
    std::int64_t keepDays = 400;
    Support::Date now{};
};

// The History page of one drive: its header, three facts (recording since,
// the number of readings, the hottest temperature) and two tabs, the trend
// charts of up to `keepDays` days and a table of the latest readings. It
// keeps the chosen tab while new readings come in (`setInput`); a new page
// opens on Trends.
class HistoryPage : public QWidget {
public:
    HistoryPage(HistoryInput input, ColorScheme scheme, std::shared_ptr<const DriveKit::Calendar> calendar,
                QWidget* parent = nullptr);

    const DriveSummary& drive() const { return drive_; }
    // New readings, a new retention or a new summary of the drive: facts and tab content follow.
    void setInput(HistoryInput input);

    HistoryTab tab() const { return tab_; }
    // As a click on the tab would: the old content folds away, the new one is in place at once.
    void selectTab(HistoryTab tab);

    const TrendSeries& series() const { return *series_; }
    // The values of the three facts as shown.
    const std::array<std::string, 3>& factValues() const { return facts_; }
    // The rows of the readings table as shown, newest first.
    const std::vector<HistoryFacts::RowTexts>& tableRows() const { return table_; }
    // The panel of trend charts while the Trends tab shows it; none otherwise.
    TrendCharts* trendCharts() const;
    QWidget* tabContent() const;
    PageTabBar<HistoryTab>* tabBar() const { return tabBar_; }

    // The page area's width inside its padding: the main window lays a page out at its hint.
    QSize sizeHint() const override;

private:
    void takeInput(HistoryInput input);
    void rebuildFacts();
    void rebuildContent();
    QWidget* trendsTab();
    QWidget* readingsTab();

    ColorScheme scheme_;
    Palette palette_;
    std::shared_ptr<const DriveKit::Calendar> calendar_;
    DriveSummary drive_;
    std::shared_ptr<const TrendSeries> series_;
    std::array<std::string, 3> facts_;
    std::vector<HistoryFacts::RowTexts> table_;
    HistoryTab tab_ = HistoryTab::trends;

    ScreenHead* head_ = nullptr;
    QWidget* factsRow_ = nullptr;
    PageTabBar<HistoryTab>* tabBar_ = nullptr;
    LeavingSlot* slot_ = nullptr;
    QPointer<TrendCharts> charts_;
};

} // namespace Pelloran
