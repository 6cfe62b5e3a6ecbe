#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/window/Page.h"
#include "Pelloran/views/window/WindowModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace Pelloran {

class Leaving;
class Sidebar;
class WindowBackground;
class WindowButtons;
class WindowChrome;
class WindowOnScreenRoot;

// The application's main window: 1120 pt wide, without system chrome, the
// sidebar of drives and pages on the left, one page beside it over a
// background tinted with the selected drive's health, its own window
// buttons in the top-left corner, and a height that follows its content.
// It shows the page for the drive the store has selected, switches pages when
// the rest of the application asks for one (the store's request counters),
// and falls back to the overview when the selected drive cannot show the page.
class MainWindow : public QWidget {
public:
    static constexpr int windowWidth = 1120;
    static constexpr int defaultHeight = 800;
    static constexpr int sidebarTopPadding = 46;
    static constexpr int pageAreaWidth = 888; // 1120 − 231 − 1
    static constexpr int pageTop = 30;
    static constexpr int pageSide = 40;
    static constexpr int pageBottom = 40;

    // Builds the view of a page for the selected drive; none: the page is not
    // built yet and the page area stays empty.
    using PageFactory = std::function<QWidget*(Page page, const DriveSummary& drive, QWidget* parent)>;
    // Builds the view of a page that belongs to no drive (About, Settings),
    // shown whether or not a drive is selected; none: the drive's factory
    // builds it while a drive is selected.
    using DrivelessPageFactory = std::function<QWidget*(Page page, QWidget* parent)>;

    // `page`: the page to open on; without one the "--page" launch argument
    // names it, else the overview.
    MainWindow(WindowModel& model, ColorScheme scheme, std::optional<Page> page = std::nullopt,
               const std::vector<std::string>& arguments = {}, WindowChrome* chrome = nullptr,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the page area shows: the selected drive's row key ("-" without
    // one), "-", the page's raw value.
    static std::string contentKey(const std::optional<DriveSummary>& selected, Page page);
    std::string contentKey() const;

    Page page() const { return page_; }
    // Switches the page (the sidebar, the overview's links and the requests
    // do). The views that follow it animate with the open transaction's
    // spring, if any (a click opens one with the snappy spring).
    void setPage(Page page);
    void setColorScheme(ColorScheme scheme);
    ColorScheme colorScheme() const { return scheme_; }
    void setPageFactory(PageFactory factory);
    void setDrivelessPageFactory(DrivelessPageFactory factory);

    Sidebar* sidebar() const { return sidebar_; }
    WindowButtons* windowButtons() const { return buttons_; }
    WindowBackground* background() const { return background_; }
    QWidget* pageView() const { return pageView_; }
    // The page view being replaced, on its way out; none once it has gone.
    Leaving* leavingPage() const;
    // Whether the window can be seen (not hidden, not minimised, not covered),
    // as its on-screen root last reported: what every view in it, and the
    // store's live sampling, go by.
    bool onScreen() const;
    // The "Looking for drives…" line, shown while no drive is visible on a
    // page of a drive (About and Settings show without one).
    QLabel* lookingLabel() const { return looking_; }

    // A measured height of the page shown for a content key; reports for
    // another key (a page being replaced) are ignored.
    void pageMeasured(const std::string& key, double height);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modelChanged();
    void rebuildPage();
    void measurePage();
    void layOut();

    WindowModel& model_;
    ColorScheme scheme_;
    Page page_;
    WindowChrome& chrome_;
    PageFactory factory_;
    DrivelessPageFactory drivelessFactory_;
    WindowModel::Requests requests_;
    std::optional<std::vector<Page>> offered_; // the Insights pages of the selected drive; none without one
    std::string shownKey_;

    WindowBackground* background_;
    QWidget* sidebarBacking_;
    Sidebar* sidebar_;
    QWidget* pageHolder_;   // the scroller or, in a render run, the page area itself
    QWidget* pageArea_;     // 888 pt wide, padded 30/40/40/40
    QPointer<QWidget> pageView_;
    QPointer<Leaving> leaving_;
    QLabel* looking_;
    WindowButtons* buttons_;
    WindowOnScreenRoot* onScreen_;
};

} // namespace Pelloran
