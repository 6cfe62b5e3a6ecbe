/*
 * Builds the page of recorded readings for one drive and keeps it current. takeInput turns raw
 * input into what is shown: the subtitle's drive, three fact texts, the trend series and the
 * table's row texts. rebuildFacts and rebuildContent then make widgets from those members and
 * never look at the raw rows. setInput compares the derived values before and after and rebuilds
 * only on a difference, while selectTab rebuilds the tab content alone. The layout, the facts row
 * and the slot have to exist before either rebuild runs.
 */
#include "Pelloran/views/historypage/HistoryPage.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/historypage/ChartPainting.h"
#include "Pelloran/views/historypage/TrendCharts.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/FittedLine.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

QWidget* factTile(const std::string& label, const std::string& value, const Palette& palette, QWidget* parent)
{
    auto* tile = new CardSurface(palette, 16, parent);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    column->addWidget(new PlainLine(captionText(label), captionFont(), palette.ink3, tile));
    // 34 pt, ultra-light, tabular digits, on one line that shrinks to 0.6 of its size before it is cut.
    column->addWidget(new FittedLine(toQString(value), Fonts::system(34, FontWeight::ultraLight), palette.ink,
                                     -1, 0.6, tile));
    // Takes up spare height below the value, so caption and value stay at the top when the row
    // makes the tile taller than its content.
    column->addStretch(1);
    return tile;
}

// The table of the latest readings: a header row of column titles, then one
// row per reading (or the first-reading line), each over a hairline.
class ReadingsTable : public QWidget {
public:
    // The first three columns start at fixed positions: the date at 0, the status at 170 + 8 = 178
    // and the life left at 170 + 120 + 16 = 306. The temperature has no column width; it is set
    // flush against the right edge.
    static constexpr double dateColumn = 170;
    static constexpr double statusColumn = 120;
    static constexpr double cellSpacing = 8;

    ReadingsTable(std::vector<HistoryFacts::RowTexts> rows, const Palette& palette, QWidget* parent)
        : QWidget(parent), rows_(std::move(rows)), palette_(palette), headerFont_(Fonts::monospaced(10, FontWeight::medium)),
          rowFont_(Fonts::system(12.5, FontWeight::regular)), emptyFont_(Fonts::system(12.5, FontWeight::regular))
    {
        Fonts::setTracking(headerFont_, 1.2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The rows never change after construction, so the height is worked out once. New readings
        // arrive as a new table built by readingsTab.
        setFixedHeight(static_cast<int>(std::ceil(contentHeight())));
        setAccessibleName(toQString(text("Readings")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF header(headerFont_), row(rowFont_);
        // Header row and its line.
        painter.setFont(headerFont_);
        painter.setPen(palette_.ink3);
        const double headerBaseline = header.ascent();
        const auto title = [](const char* key) { return LanguageLook::capitals(toQString(text(key))); };
        painter.drawText(QPointF(0, headerBaseline), title("Date"));
        painter.drawText(QPointF(dateColumn + cellSpacing, headerBaseline), title("Status"));
        painter.drawText(QPointF(dateColumn + statusColumn + 2 * cellSpacing, headerBaseline), title("Life left"));
        const QString temperature = title("Temperature");
        painter.drawText(QPointF(width() - header.horizontalAdvance(temperature), headerBaseline), temperature);
        // y is the top of the next row throughout, and each hairline fills the last point above
        // it. These steps have to match contentHeight, or the last row is cut off or followed by a
        // blank strip.
        double y = header.height() + 10;
        painter.fillRect(QRectF(0, y - 1, width(), 1), palette_.hairline);

        if (rows_.empty()) {
            painter.setFont(emptyFont_);
            painter.setPen(palette_.ink2);
            painter.drawText(QPointF(0, y + 10 + QFontMetricsF(emptyFont_).ascent()),
                             toQString(text("The first reading is recorded right after launch.")));
            return;
        }
        painter.setFont(rowFont_);
        for (const auto& cells : rows_) {
            const double baseline = y + 9 + row.ascent();
            painter.setPen(palette_.ink2);
            Fonts::drawTabular(painter, QPointF(0, baseline), elided(cells.date, dateColumn));
            painter.setPen(palette_.ink);
            Fonts::drawTabular(painter, QPointF(dateColumn + cellSpacing, baseline), elided(cells.status, statusColumn));
            Fonts::drawTabular(painter, QPointF(dateColumn + statusColumn + 2 * cellSpacing, baseline), toQString(cells.lifeLeft));
            painter.setPen(palette_.ink2);
            const QString shown = toQString(cells.temperature);
            Fonts::drawTabular(painter, QPointF(width() - Fonts::tabularWidth(rowFont_, shown), baseline), shown);
            // The row advances by the same 9 pt above and below the text that contentHeight
            // counts.
            y += 9 + row.height() + 9;
            painter.fillRect(QRectF(0, y - 1, width(), 1), palette_.hairline);
        }
    }

private:
    // Adds up the steps of paintEvent without drawing. With line heights of 12 for the header and
    // 15 for the rows, five readings give 22 + 5 * 33 = 187, and the empty table gives 22 + 10 +
    // 15 + 10 = 57.
    double contentHeight() const
    {
        const double header = QFontMetricsF(headerFont_).height() + 10;
        if (rows_.empty()) return header + 10 + QFontMetricsF(emptyFont_).height() + 10;
        return header + static_cast<double>(rows_.size()) * (9 + QFontMetricsF(rowFont_).height() + 9);
    }

    // Cuts a text to its column, measured in the row font. Date and status go through here because
    // another column starts 8 pt after each of them.
    QString elided(const std::string& text, double width) const
    {
        return Mirror::elided(QFontMetricsF(rowFont_), toQString(text), width);
    }

    std::vector<HistoryFacts::RowTexts> rows_;
    Palette palette_;
    QFont headerFont_;
    QFont rowFont_;
    QFont emptyFont_;
};

// Depends on nothing but the drive's name, which is why setInput replaces the subtitle only when
// the name differs.
QString subtitle(const DriveSummary& drive)
{
    return toQString(formatted("Readings Pelloran has recorded for %@, at most hourly.", {drive.name}));
}

} // namespace

std::string_view rawValue(HistoryTab tab) { return tab == HistoryTab::trends ? "trends" : "readings"; }

std::vector<PageTabItem<HistoryTab>> historyTabItems()
{
    return {
        PageTabItem<HistoryTab>{HistoryTab::trends, toQString(text("Trends")), "chart.xyaxis.line"},
        PageTabItem<HistoryTab>{HistoryTab::readings, toQString(text("Readings")), "list.bullet"},
    };
}

HistoryPage::HistoryPage(HistoryInput input, ColorScheme scheme, std::shared_ptr<const DriveKit::Calendar> calendar,
                         QWidget* parent)
    : QWidget(parent), scheme_(scheme), palette_(scheme), calendar_(std::move(calendar))
{
    // Has to come first: the subtitle below reads drive_, and both rebuilds read the facts, the
    // series and the table set here.
    takeInput(std::move(input));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    head_ = new ScreenHead(toQString(text("History")), subtitle(drive_), nullptr, scheme_, this);
    head_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(head_);
    column->addSpacing(10);

    factsRow_ = new QWidget(this);
    auto* facts = new QHBoxLayout(factsRow_);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(10);
    column->addWidget(factsRow_);

    column->addSpacing(4);
    tabBar_ = new PageTabBar<HistoryTab>(historyTabItems(), tab_, palette_, toQString(text("History")), this);
    // The callback holds a bare pointer to the page; the bar is the page's child and so does not
    // outlive it.
    tabBar_->onSelect([this](const HistoryTab& picked) { selectTab(picked); });
    tabBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(tabBar_);
    column->addSpacing(2);

    slot_ = new LeavingSlot(this);
    column->addWidget(slot_);
    // Room the page is given beyond its content stays below it.
    column->addStretch(1);

    rebuildFacts();
    rebuildContent();
}

// Needs a calendar that is not null. The drive is moved out first because the hottest fact takes
// its current temperature as well as the rows; input.rows stays intact for the steps that follow.
// The order of the three facts is the order of the labels in rebuildFacts.
void HistoryPage::takeInput(HistoryInput input)
{
    drive_ = std::move(input.drive);
    // A new series is made instead of changing the old one, so a chart panel that is still on its
    // way out keeps drawing the data it was given.
    series_ = std::make_shared<const TrendSeries>(input.rows, input.keepDays, input.now, *calendar_);
    facts_ = {HistoryFacts::recordingSince(input.rows), HistoryFacts::readingCount(input.rows.size()),
              HistoryFacts::hottest(input.rows, drive_.temperatureC)};
    table_.clear();
    for (const Reading& reading : HistoryFacts::latestRows(input.rows)) table_.push_back(HistoryFacts::rowTexts(reading));
}

void HistoryPage::setInput(HistoryInput input)
{
    const std::string name = drive_.name;
    // This second owner keeps the old series alive after takeInput replaces series_, so the two
    // can be compared by value below.
    const auto series = series_;
    const auto facts = facts_;
    const auto table = table_;
    takeInput(std::move(input));
    if (drive_.name != name) head_->subBlock()->setText(subtitle(drive_));
    // A refresh that changes nothing shown leaves the page (and the day under the pointer) alone.
    if (*series == *series_ && facts == facts_ && table == table_) return;
    rebuildFacts();
    // The same tab shows the new readings at once: nothing leaves, and the
    // day under the pointer stays marked.
    const std::optional<std::size_t> hovered = charts_ ? charts_->hovered() : std::nullopt;
    // The old content is hidden before it is replaced; selectTab leaves out this step, and there
    // the old tab folds away in view. The hovered index has to be read before rebuildContent,
    // which points charts_ at the new panel or at none.
    if (QWidget* old = slot_->content()) old->hide();
    rebuildContent();
    if (charts_ && hovered) charts_->setHovered(hovered);
}

void HistoryPage::rebuildFacts()
{
    auto* row = static_cast<QHBoxLayout*>(factsRow_->layout());
    // takeAt hands over the layout item but not its widget, which stays a child of factsRow_. Both
    // therefore have to be released: the item at once, the tile when control returns to the event
    // loop. An empty row gives null and ends the loop.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const std::array<const char*, 3> labels{"Recording since", "Readings", "Hottest"};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        // Equal stretch factors let the three tiles share the width of the row.
        row->addWidget(factTile(text(labels[k]), facts_[k], palette_, factsRow_), 1);
    }
}

void HistoryPage::selectTab(HistoryTab tab)
{
    if (tab == tab_) return;
    // Stored before the bar is told, so if the bar reported this selection back, the call would
    // end at the check above.
    tab_ = tab;
    tabBar_->setSelection(tab);
    rebuildContent();
}

TrendCharts* HistoryPage::trendCharts() const { return charts_; }

QSize HistoryPage::sizeHint() const
{
    constexpr int width = MainWindow::pageAreaWidth - 2 * MainWindow::pageSide;
    // A layout whose height does not depend on its width makes heightForWidth return -1, so the
    // base class's hint is used then. The qualified call is needed, as a plain sizeHint() would
    // call this method again.
    return {width, hasHeightForWidth() ? heightForWidth(width) : QWidget::sizeHint().height()};
}

QWidget* HistoryPage::tabContent() const { return slot_->content(); }

void HistoryPage::rebuildContent()
{
    // The tab is built completely before setContent runs, so by the time the old content starts to
    // leave, charts_ already stands for the new tab.
    slot_->setContent(tab_ == HistoryTab::trends ? trendsTab() : readingsTab());
}

QWidget* HistoryPage::trendsTab()
{
    auto* holder = new QWidget();
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Cleared first because the return for too few days creates no charts. Otherwise charts_ would
    // go on naming the leaving panel until that is destroyed, and setInput would take its hovered
    // day from there.
    charts_ = nullptr;
    if (series_->readDayCount() < 2) {
        column->addWidget(new TextBlock(toQString(text("Charts appear after Pelloran has readings from two different days.")),
                                        Fonts::system(12, FontWeight::regular), palette_.ink3, 0, holder));
        return holder;
    }
    auto* card = new CardSurface(palette_, 16, holder);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 18, 20, 18);
    charts_ = new TrendCharts(series_, palette_, card);
    inside->addWidget(charts_);
    column->addWidget(card);
    return holder;
}

QWidget* HistoryPage::readingsTab()
{
    // The table has no charts, so trendCharts() gives null from here on, even while the old panel
    // is still folding away.
    charts_ = nullptr;
    auto* card = new CardSurface(palette_);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 18, 20, 18);
    inside->setSpacing(0);
    inside->addWidget(new ReadingsTable(table_, palette_, card));
    return card;
}

} // namespace Pelloran
