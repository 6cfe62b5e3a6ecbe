#pragma once

#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace Platform {
class UserDefaults;
}

namespace Pelloran {

class LeavingSlot;
template <class ID>
class PageTabBar;

// What the Health data page asks of its host. Everything may be left empty.
struct HealthDataServices {
    // The settings the last chosen tab is kept in ("healthDataTab"); none: no tab is kept.
    Platform::UserDefaults* defaults = nullptr;
    // Whether the drive can be handed over for a health read or a surface
    // scan; asked afresh each time the page or its Diagnostics are built. None: never.
    std::function<bool(const DriveSummary&)> usbHandOverOffered;
    // The Diagnostics tab's cards for a drive: the self-test card (for a USB
    // drive whose ATA data is read live through the system's own driver) and
    // the surface-scan card (for a drive that can be scanned over the USB
    // hand-over). The features that run those tests build them; a card the
    // host gives no builder for is left out, and Diagnostics is offered only
    // when one of its cards can be shown.
    std::function<QWidget*(const DriveSummary&, QWidget* parent)> selfTestCard;
    std::function<QWidget*(const DriveSummary&, QWidget* parent)> surfaceScanCard;
    // Whether a self-test of the drive still has something to show (a test
    // followed, a result not yet closed, a failure text): its card stays,
    // also once the drive's data is no longer read live (it stopped
    // answering). None: only a live read shows the card.
    std::function<bool(const DriveSummary&)> selfTestHeld;
    // Whether a surface scan of the drive runs or its result is still kept:
    // its card stays, whatever the hand-over's switch says now (a drive
    // taken for its scan is not asked again until it is back). None: only
    // the switch offers the card.
    std::function<bool(const DriveSummary&)> scanHeld;
    // Hands one of those cards a newer value of its drive, which it follows
    // in place (a running test's globe goes on turning); none: the
    // Diagnostics tab is built again for every newer value.
    std::function<void(QWidget* card, const DriveSummary&)> followCard;
    // The header's button that shares the drive's Disk Health; none: no button.
    std::function<QWidget*(const DriveSummary&, QWidget* parent)> shareControl;
};

// The content of one tab, top to bottom: Summary has the drive information
// and, with indicators, the problem counts; Indicators the rated rows; the
// health log its numbered table (with the note on spare thresholds under an
// internal SSD's); Diagnostics its self-test and surface-scan cards.
QWidget* makeHealthDataTabContent(const DriveSummary& drive, HealthDataTab tab, ColorScheme scheme,
                                  const HealthDataServices& services, bool usbAvailable, bool entering,
                                  QWidget* parent = nullptr);

// The Health data page of one drive: everything it reports about itself, in
// up to four tabs. The header with the title and the line under it; the tab
// bar when the drive has more than one tab; the shown tab's content. It
// opens on the tab last chosen on any drive (kept in the settings) when the
// drive has it, else on Summary; choosing a tab keeps it. A new value of the
// drive redraws the shown tab in place when it changes what the tab shows
// (Diagnostics' cards follow it without being built again), and falls back
// to Summary when the shown tab has gone; a request to show the drive's
// diagnostics switches to them.
class HealthDataView : public QWidget {
public:
    // `tab`: the tab to open on, as given; none: the tab last chosen.
    HealthDataView(DriveSummary drive, std::optional<HealthDataTab> tab, ColorScheme scheme, HealthDataServices services,
                   QWidget* parent = nullptr);
    ~HealthDataView() override;

    const DriveSummary& drive() const { return drive_; }
    void setDrive(DriveSummary drive);
    // As a click on the tab in the tab bar: shows it and keeps it as the last chosen tab.
    void selectTab(HealthDataTab tab);
    // A request to show the drive's diagnostics: Diagnostics when the drive
    // has them, else Summary. The last chosen tab is left as it is.
    void showDiagnostics();

    // The tabs the drive has, as the page offers them now.
    std::vector<HealthDataTab> availableTabs() const;
    // The tab the page wants and the one it shows (the wanted one when the drive has it).
    HealthDataTab wantedTab() const { return tab_; }
    HealthDataTab shownTab() const;
    PageTabBar<HealthDataTab>* tabBar() const { return tabBar_; }
    QWidget* content() const;

    // The width the page is laid out for: the main window's page area inside its padding.
    static constexpr int contentWidth = 808;
    // The page asks for the whole page area, whatever its content's own widths.
    QSize sizeHint() const override;

private:
    // How new content takes the old one's place: entering while the old one
    // leaves (a new tab), or redrawn in place (a newer value of the drive).
    enum class Change { enter, inPlace };

    void rebuildTabBar();
    void showContent(Change change);
    // Leaves the shown content standing for a newer value of the drive when
    // it shows the same (Diagnostics: the same cards, each given the value).
    bool keepsContent(const DriveSummary& before);
    void tabChosen(HealthDataTab tab);

    DriveSummary drive_;
    HealthDataTab tab_;
    ColorScheme scheme_;
    HealthDataServices services_;
    std::vector<HealthDataTab> available_;
    HealthDataTab shown_ = HealthDataTab::summary;
    std::string logTitle_; // the log tab's title in the tab bar now
    QWidget* tabHolder_ = nullptr;
    PageTabBar<HealthDataTab>* tabBar_ = nullptr;
    LeavingSlot* slot_ = nullptr;
};

} // namespace Pelloran
