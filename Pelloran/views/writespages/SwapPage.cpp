/*
 * Shows how much memory swapping has written to the drive, with advice that depends on it.
 * SwapPanels lays out one fixed snapshot of the system figures and daily values and does not
 * update itself. SwapPage owns the link to the store: it builds the panels once, then observes the
 * store and swaps in a freshly built set when a field they depend on changes.
 */
#include "Pelloran/views/writespages/SwapPage.h"

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/historypage/DailyBars.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/DailySeries.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Pelloran/views/writespages/WritesPageParts.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"
#include "DriveKit/text/LocalFormat.h"
#include "Support/Numbers.h"

#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace Pelloran {

using WritesPageParts::qs;

// The share of all writes since startup that went to swap, as a whole percent from 0 to 100. For
// example 1 GB of 8 GB is 0.125, so 12.5, which rounds away from zero to 13. With nothing written
// yet it is 0, which avoids a division by zero, and a swap count above the total is capped at 100.
std::int64_t SwapPanels::swapPercent(const SystemStats& system)
{
    if (system.writtenSinceBootBytes == 0) return 0;
    const double share = std::min(1.0, static_cast<double>(system.swapOutBytesSinceBoot) /
                                           static_cast<double>(system.writtenSinceBootBytes));
    return static_cast<std::int64_t>(Support::Numbers::roundHalfAwayFromZero(share * 100));
}

std::string SwapPanels::subtitle(const SystemStats& system)
{
    // With no swap at all a Mac makes a swap file as it needs one; a Linux
    // computer (the host's rendering of the same key) has nowhere to write.
    if (system.swapTotalBytes == 0) {
        return text("Your Mac has no swap file yet. When it runs out of memory, macOS makes one on the SSD.");
    }
    return text("When your Mac runs out of memory, it writes to the SSD instead.");
}

// The filled part of the rail, from 0 to 1: 1 GB used of 4 GB gives 0.25. No swap at all gives an
// empty rail and not a division by zero.
double SwapPanels::fill(const SystemStats& system)
{
    if (system.swapTotalBytes == 0) return 0;
    return std::min(1.0, static_cast<double>(system.swapUsedBytes) / static_cast<double>(system.swapTotalBytes));
}

SwapPanels::SwapPanels(const SystemStats& system, std::vector<DailySeries::Day> swapDays, ColorScheme scheme,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName("swapPanels");
    const Palette palette(scheme);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* head = new ScreenHead(qs(text("Swap")), qs(subtitle(system)), nullptr, scheme, this);
    column->addWidget(head);
    column->addSpacing(10);

    // Worked out once, so that the tile and the advice further down rest on the same number.
    const std::int64_t percent = swapPercent(system);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // The values shrink to 0.6 of their size before they are cut.
    constexpr double shrink = 0.6;
    tiles->addWidget(WritesPageParts::stat(qs(text("Swap since startup")), qs(writesByteText(system.swapOutBytesSinceBoot)),
                                           false, shrink, palette, this));
    tiles->addWidget(WritesPageParts::stat(qs(text("Share of all writes")), qs(DriveKit::LocalFormat::percent(percent)), false,
                                           shrink, palette, this));
    tiles->addWidget(WritesPageParts::stat(qs(text("Memory pressure")), qs(pressureTitle(system.pressure)), false, shrink,
                                           palette, this));
    column->addLayout(tiles);

    QBoxLayout* swapColumn = nullptr;
    // The card hands back its inner layout through swapColumn, which is null until this call, so
    // rows can be added only after it.
    auto* swapCard = WritesPageParts::card(palette, swapColumn, 20, 18, 12, this);
    auto* inUse = new QHBoxLayout;
    inUse->addWidget(new PlainLine(qs(text("Swap file in use now")), Fonts::system(13, FontWeight::semibold), palette.ink, swapCard));
    inUse->addStretch(1);
    inUse->addWidget(new PlainLine(qs(writesByteText(system.swapUsedBytes)), Fonts::system(13, FontWeight::regular),
                                   palette.ink2, swapCard, Qt::AlignRight));
    swapColumn->addLayout(inUse);
    swapColumn->addWidget(new Rail(fill(system), palette, false, swapCard));
    // A daily chart needs at least two days to compare; with none or one the card explains the
    // wait.
    if (swapDays.size() < 2) {
        swapColumn->addWidget(new TextBlock(
            qs(text("Pelloran records swap every hour, so a 14-day chart fills in here over the next days.")),
            Fonts::system(12, FontWeight::regular), palette.ink3, 0, swapCard));
    } else {
        swapColumn->addSpacing(6);
        swapColumn->addWidget(new PlainLine(qs(text("Swap written per day")), Fonts::system(13, FontWeight::semibold),
                                            palette.ink, swapCard));
        // The days are moved into the chart, so swapDays must not be read after this line.
        swapColumn->addWidget(new DailyBars(std::move(swapDays), palette, swapCard));
    }
    column->addWidget(swapCard);

    QBoxLayout* adviceColumn = nullptr;
    auto* adviceCard = WritesPageParts::card(palette, adviceColumn, 20, 18, 12, this);
    adviceColumn->addWidget(WritesPageParts::capsLabel(qs(text("What to do")), palette, adviceCard));
    const auto advice = OverviewWording::swapAdvice(percent, system.pressure);
    adviceColumn->addWidget(new LeadParagraph(qs(advice.title), qs(advice.text), Fonts::system(14, FontWeight::semibold),
                                              Fonts::system(14, FontWeight::regular), palette.ink, 4, adviceCard));
    column->addWidget(adviceCard);
    // Takes up spare height, so the cards stay at the top and are not stretched apart.
    column->addStretch(1);
}

SwapPage::SwapPage(DriveStore& store, ColorScheme scheme, std::shared_ptr<const DriveKit::Calendar> calendar, QWidget* parent)
    : QWidget(parent), store_(store), scheme_(scheme), calendar_(std::move(calendar))
{
    // A caller may pass no calendar and gets the current zone's. This has to happen before the
    // first rebuild, which dereferences calendar_.
    if (!calendar_) calendar_ = std::make_shared<const DriveKit::ZonedCalendar>(DriveKit::ZonedCalendar::current());
    setObjectName("swap");
    // As wide as the main window's page area within its margins.
    setFixedWidth(MainWindow::pageAreaWidth - 2 * MainWindow::pageSide);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // The first build is done by hand above; from here on the store's notices drive it. The
    // callback captures this page, so the store must outlive the page, whose destructor takes the
    // observer off again.
    observer_ = store_.observe([this](DriveStore::Field field) {
        using Field = DriveStore::Field;
        // The system figures feed the tiles, the rail and the advice; the readings feed the chart;
        // and a change in the drive list can change which drive is the internal one. Other fields
        // don't touch this page and cause no rebuild.
        if (field == Field::system || field == Field::readings || field == Field::allDrives) rebuild();
    });
}

SwapPage::~SwapPage() { store_.removeObserver(observer_); }

// The chart is built from the internal drive's readings alone. Without such a drive, swapPerDay is
// given an empty list. The 14 days match the span named in the card's waiting text, so change both
// together.
std::vector<DailySeries::Day> SwapPage::swapDays(const DriveStore& store, const DriveKit::Calendar& calendar)
{
    const auto internal = store.internalDrive();
    const auto readings = internal ? store.readings(*internal) : std::vector<Reading>{};
    return DailySeries::swapPerDay(readings, 14, calendar);
}

void SwapPage::rebuild()
{
    // The new set is complete before replacePanels is given it along with panels_, the member that
    // keeps track of the set on show.
    auto* panels = new SwapPanels(store_.system(), swapDays(store_, *calendar_), scheme_, this);
    WritesPageParts::replacePanels(*this, panels_, panels);
}

} // namespace Pelloran
