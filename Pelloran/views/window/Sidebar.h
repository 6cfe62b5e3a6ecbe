#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/Page.h"
#include "Pelloran/views/window/WindowModel.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace Pelloran {

class SidebarFooter;
class WindowChrome;

// The fill behind the sidebar column, by scheme alone.
QColor sidebarMaterial(ColorScheme scheme);

// The left column of the main window: the drives (standalone ones, then each
// RAID set under its label), the page groups Insights and Tools, and the
// footer. A click on a drive selects it; a click on a page row switches the
// page; each drive has a context menu (eject or mount again, a USB health
// read, check now). It measures its list and footer and reports the height
// it needs to the window's height fit.
class Sidebar : public QWidget {
public:
    static constexpr int sidebarWidth = 231;
    static constexpr int rowHeight = 32;

    // What a drive's context menu offers, in order.
    struct MenuItem {
        enum class Action { mountAgain, eject, usbCheck, checkNow };
        Action action;
        QString title;
        bool operator==(const MenuItem&) const = default;
    };

    Sidebar(WindowModel& model, ColorScheme scheme, double topPadding, WindowChrome& chrome,
            QWidget* parent = nullptr);

    Page page() const { return page_; }
    // The window's page changed (the sidebar follows it).
    void setPage(Page page);
    // The sidebar asks for a page (page rows, footer, a drive click away from About or Settings).
    void setPageRequest(std::function<void(Page)> request) { pageRequest_ = std::move(request); }
    void setColorScheme(ColorScheme scheme);

    // Builds the rows again from the model.
    void reload();

    // The pages the Insights group lists for the selection: all five with
    // none selected; for the computer's own disk (DriveSummary::isSystemDisk)
    // the overview, Swap and Writes by app, and Forecast and History when it
    // reports health data; for any other drive the overview alone.
    static std::vector<Page> insightPages(const std::optional<DriveSummary>& selected);
    std::vector<MenuItem> menuItems(const DriveSummary& drive) const;
    void perform(const MenuItem::Action action, const DriveSummary& drive);

    // A drive click: selects it and leaves About or Settings for the
    // overview, both with the snappy spring.
    void clickDrive(const DriveSummary& drive);

    // How far a row (by its name: a drive's row key, a page's raw value)
    // stands selected now: 0 plain, 1 selected or current, in between while
    // it changes; none for a row not listed.
    std::optional<double> rowEmphasis(const std::string& rowName) const;

    double listHeight() const { return listHeight_; }
    double footerHeight() const { return footerHeight_; }
    SidebarFooter* footer() const { return footer_; }
    QWidget* listColumn() const { return list_; }

    // Footer figures from the system sample and the benchmark tally.
    static std::uint64_t ownBytes(std::uint64_t selfWrittenBytes, std::uint64_t benchmarkBytes);
    static std::optional<double> cpuPercent(const SystemStats& system);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void go(Page page);
    void listMeasured(double height);
    void footerMeasured(double height);
    void publish();
    void addHeading(const char* key, bool first);
    void addDriveRow(const DriveSummary& drive, bool selected, std::optional<Motion::Spring> animation,
                     std::map<std::string, QAbstractButton*>& kept);
    void addPageRow(Page page, std::optional<Motion::Spring> animation,
                    std::map<std::string, QAbstractButton*>& kept);
    void updateFooter();
    void modelChanged();

    // What the list of the column shows: the drives with their eject marks,
    // the selection and the page. A change of the model that leaves all of it
    // as it was (a refresh that starts, a read that finds the same facts)
    // leaves the list as it stands and brings the footer's figures up to date.
    struct ListShown {
        std::vector<DriveSummary> drives;
        std::vector<bool> ejectMarks;
        std::optional<DriveSummary> selected;
        Page page = Page::overview;
        bool operator==(const ListShown&) const = default;
    };
    ListShown listShown() const;

    WindowModel& model_;
    ColorScheme scheme_;
    Palette palette_;
    double topPadding_;
    WindowChrome& chrome_;
    Page page_ = Page::overview;
    std::function<void(Page)> pageRequest_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    SidebarFooter* footer_ = nullptr;
    double listHeight_ = 0;
    double footerHeight_ = 0;
    // The rows that stay from one evaluation to the next, by name.
    std::map<std::string, QAbstractButton*> driveRows_;
    std::map<std::string, QAbstractButton*> pageRows_;
    // Whether the selection shown is another drive than the computer's own.
    std::optional<bool> shownExternal_;
    std::optional<ListShown> listShown_;
};

} // namespace Pelloran
