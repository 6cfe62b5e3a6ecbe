/*
 * Gathers one snapshot from the writes record and the drive store, and builds the whole page from
 * it. WritesPage owns what must outlive a drawing: the services, the picked stream and the picked
 * tab. Its input() turns these into a WritesPanelsInput, and rebuild() makes a fresh WritesPanels
 * from that and swaps it for the old one. WritesPanels holds no state of its own and hands picks
 * back through its two callbacks. Store changes, new samples and picks all end in rebuild(), and
 * picks reach it through a zero timer because they start inside a widget that is about to be
 * replaced.
 */
#include "Pelloran/views/writespages/WritesPage.h"

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/historypage/DailyBars.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/DailySeries.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Pelloran/views/writespages/WritesList.h"
#include "Pelloran/views/writespages/WritesPageParts.h"
#include "Pelloran/views/writespages/WritesRiverView.h"
#include "Pelloran/rules/writesmodel/WritesPageModel.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>

namespace Pelloran {

using WritesPageParts::qs;

// Lays out everything from `input` in one pass, from the header down. `select` is given to both
// the river and the list, so a click in either arrives at the page in the same way.
WritesPanels::WritesPanels(const WritesPanelsInput& input, const DriveKit::Calendar& calendar, ColorScheme scheme,
                           std::function<void(const WritesRiver::Kind&)> select, std::function<void(WritesTab)> pickTab,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName("writesPanels");
    const Palette palette(scheme);
    const auto& river = input.river;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new ScreenHead(qs(text("Writes by app")), qs(text("Which apps write to your Mac’s SSD today, and how much.")),
                                     nullptr, scheme, this));
    column->addSpacing(10);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    // The values shrink to half their size before they are cut: "Busiest"
    // names an app and its share, which a narrow window must not lose.
    constexpr double shrink = 0.5;
    stats->addWidget(WritesPageParts::stat(qs(text("Written today")), qs(writesByteText(river.total)), false, shrink, palette,
                                           this));
    stats->addWidget(WritesPageParts::stat(qs(text("Busiest")), qs(WritesPageModel::busiestText(river)), true, shrink, palette,
                                           this));
    stats->addWidget(WritesPageParts::stat(qs(text("Writing now")), qs(writesRateText(WritesPageModel::totalRate(input.rates))),
                                           false, shrink, palette, this));
    column->addLayout(stats);

    auto* tabs = new PageTabBar<WritesTab>(
        {{WritesTab::today, qs(text("writes.tab.today")), "water.waves"}, {WritesTab::perDay, qs(text("Per day")), "chart.bar"}},
        input.tab, palette, qs(text("Writes by app")), this);
    tabs->setObjectName("writesTabs");
    // The timer is tied to these panels: should they be destroyed before it fires, the pick is
    // dropped. It carries its own copies of `pickTab` and the tab, as the click's arguments are
    // gone by then.
    tabs->onSelect([this, pickTab](const WritesTab& tab) {
        // After the click has finished: the pick builds the page again.
        QTimer::singleShot(0, this, [pickTab, tab] { pickTab(tab); });
    });
    column->addSpacing(4);
    column->addWidget(tabs);
    column->addSpacing(2);

    // Just the picked tab's widgets are created, so the river and its animation timer don't exist
    // while the daily chart is shown.
    if (input.tab == WritesTab::today) {
        QBoxLayout* riverColumn = nullptr;
        auto* riverCard = WritesPageParts::card(palette, riverColumn, 20, 18, 10, this);
        riverCard->setObjectName("riverCard");
        // The notice is an extra line at the top of the card. What has been counted so far is
        // still drawn beneath it.
        if (input.state == AppWrites::State::helperFailed) {
            riverColumn->addWidget(new PlainLine(qs(text("Pelloran’s helper didn’t answer. It tries again in 30 seconds.")),
                                                 Fonts::system(11, FontWeight::regular), palette.orange, riverCard,
                                                 Qt::AlignRight));
        }
        // The colours are worked out once and given to both the river and the list, so a stream
        // looks the same in both.
        const auto colors = WritesPageParts::streamColors(river, scheme);
        // The list opens the row of the stream the model puts in focus, while the river receives
        // the raw selection. The two can differ, for instance when the model picks a focus
        // although nothing was selected. The pointer may be null, which leaves every row closed.
        const auto* focus = WritesPageModel::focus(river, input.selected);
        // A total of 0 means there is nothing to draw, so a sentence takes the river's place. The
        // list below has a test of its own, on the streams rather than on the total.
        if (river.total == 0) {
            auto* waiting = new PlainLine(
                qs(text("Pelloran counts what each app writes from now on. Today’s river fills in over the next minutes.")),
                Fonts::system(13, FontWeight::regular), palette.ink2, riverCard, Qt::AlignHCenter);
            waiting->setObjectName("riverWaiting");
            waiting->setMinimumHeight(120);
            // The sentence is long, and ignoring its width hint stops it from widening the card.
            // The minimum height keeps the card from collapsing to a single line.
            waiting->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            riverColumn->addWidget(waiting);
        } else {
            riverColumn->addWidget(new WritesRiverView({river, colors, input.rates, input.selected}, scheme, select, riverCard));
        }
        column->addWidget(riverCard);

        if (!river.streams.empty()) {
            QBoxLayout* listColumn = nullptr;
            auto* listCard = WritesPageParts::card(palette, listColumn, 12, 10, 0, this);
            // An empty optional stands for no focus. The list copies what its rows need, so these
            // temporaries may go once it is built.
            listColumn->addWidget(new WritesList({river, colors, input.rates, input.forecast,
                                                  focus ? std::optional(focus->kind) : std::nullopt},
                                                 scheme, select, listCard));
            column->addWidget(listCard);
        }

        QBoxLayout* notesColumn = nullptr;
        auto* notes = WritesPageParts::card(palette, notesColumn, 20, 18, 8, this);
        notesColumn->addWidget(WritesPageParts::capsLabel(qs(text("How Pelloran counts")), palette, notes));
        notesColumn->addWidget(new TextBlock(
            qs(text("macOS counts what each app writes from when it started, so Pelloran reads the counts every 30 seconds and "
                    "adds up the differences, from when Pelloran is running. An app’s count includes what it wrote to other "
                    "drives. Spotlight, Time Machine, swap and macOS’s other services are in “macOS and system”: the SSD’s own "
                    "count minus what the apps account for. Web pages run in processes Safari and other apps share, so they "
                    "have their own line.")),
            Fonts::system(12, FontWeight::regular), palette.ink2, 3, notes));
        column->addWidget(notes);
    } else {
        // The model decides from the same rows and calendar whether there is enough for a chart.
        // When there isn't, a sentence says what is awaited. The note on what the figures cover
        // follows in either case.
        if (DailySeries::hasWrittenDays(input.rows, calendar)) {
            column->addWidget(new PlainLine(qs(text("Data written per day")), Fonts::system(13, FontWeight::semibold),
                                            palette.ink, this));
            column->addWidget(new DailyBars(DailySeries::writtenPerDay(input.rows, 30, calendar), palette, this));
        } else {
            column->addWidget(new TextBlock(
                qs(text("A chart of data written per day appears after Pelloran has readings from three different days.")),
                Fonts::system(12, FontWeight::regular), palette.ink3, 0, this));
        }
        column->addWidget(new TextBlock(
            qs(text("Everything written to the SSD each day, apps and macOS together, from the SSD’s own count.")),
            Fonts::system(12, FontWeight::regular), palette.ink3, 0, this));
    }
    // The stretch takes the leftover height, so a short page keeps its panels at the top instead
    // of spreading them out.
    column->addStretch(1);
}

WritesPage::WritesPage(Services services, DriveSummary drive, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), drive_(std::move(drive)), scheme_(scheme)
{
    // Both defaults must be in place before the first rebuild(), because input() dereferences the
    // calendar and the names without a test. `now` has no default: the caller must supply it,
    // since calling an empty std::function throws.
    if (!services_.calendar) services_.calendar = std::make_shared<const DriveKit::ZonedCalendar>(DriveKit::ZonedCalendar::current());
    if (!services_.names) services_.names = std::make_shared<WriteOwnerNames>();
    setObjectName("writes");
    // As wide as the main window's page area within its margins.
    setFixedWidth(MainWindow::pageAreaWidth - 2 * MainWindow::pageSide);
    // The layout has to exist before rebuild(), which puts the panels into it through
    // replacePanels.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // The observers are registered after the first build and capture `this`, so the destructor has
    // to remove both. Of the store's fields, just the drives and the readings feed input(); the
    // others would cost a rebuild for nothing.
    storeObserver_ = services_.store.observe([this](DriveStore::Field field) {
        using Field = DriveStore::Field;
        if (field == Field::allDrives || field == Field::readings) rebuild();
    });
    // Every field of the writes record leads to a rebuild, because the river, the rates and the
    // state all come from it.
    writesObserver_ = services_.writes.observe([this](AppWrites::Field) { rebuild(); });
}

WritesPage::~WritesPage()
{
    // Both services are held by reference and may outlive the page. Without these removals their
    // next change would call into a destroyed page.
    services_.store.removeObserver(storeObserver_);
    services_.writes.removeObserver(writesObserver_);
}

// Takes a fresh snapshot and changes nothing in the page, so it can be called at any time after
// construction.
WritesPanelsInput WritesPage::input() const
{
    WritesPanelsInput input;
    // The time is read once, so the river and the rates describe the same moment even if the clock
    // moves on between the two calls.
    const Support::Date now = services_.now();
    input.river = WritesRiver::make(services_.writes.history(), now, *services_.calendar, *services_.names);
    input.state = services_.writes.state();
    input.rates = WritesPageModel::rates(input.river, services_.writes.latestAt(now));
    // The computer's own disk, or the page's drive when it has none that shows.
    const DriveSummary shown = services_.store.internalDrive().value_or(drive_);
    // Forecast and readings are taken from the same drive, so the gain in the list and the daily
    // chart can't end up describing different disks.
    input.forecast = shown.forecast;
    input.rows = services_.store.readings(shown);
    // Selection and tab come from the page's own members, which is how they survive the panels
    // being replaced at every sample.
    input.selected = selected_;
    input.tab = tab_;
    return input;
}

// Builds a complete new set of panels and swaps it in. Nothing is patched in place, so anything
// that should last from one sample to the next has to be kept in the page.
void WritesPage::rebuild()
{
    auto* panels = new WritesPanels(
        input(), *services_.calendar, scheme_,
        [this](const WritesRiver::Kind& kind) {
            // The pick is stored at once and just the redraw waits. If a sample causes a rebuild
            // in between, it already shows the new selection. The timer is tied to the page and is
            // dropped with it.
            selected_ = kind;
            // After the click has finished: the rebuild replaces the widget clicked.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        },
        [this](WritesTab tab) {
            // Picking the tab already shown does nothing. A real change may rebuild directly,
            // because WritesPanels has already put this call off until after the click.
            if (tab == tab_) return;
            tab_ = tab;
            rebuild();
        },
        this);
    WritesPageParts::replacePanels(*this, panels_, panels);
}

} // namespace Pelloran
