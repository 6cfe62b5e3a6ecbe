/*
 * Stacks the trend charts in one column, each under a title row with its legend and readout, and
 * keeps them on one hovered day. A chart reports the day under the pointer through its callback to
 * the panel, which hands that index back to every chart and rewrites every readout. This works
 * because all charts share one series, so an index means the same day in each. A kind without data
 * gets a title and a note instead of a chart, and hovering passes it by.
 */
#include "Pelloran/views/historypage/TrendCharts.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/historypage/ChartPainting.h"
#include "Pelloran/views/historypage/TrendChart.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HeaderRow.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/overview/PlainLine.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using TrendText::Chart;

enum class Swatch { solid, faint, dashed, meter };

// `word` is a key for text(), looked up when measured or painted, not the word to show.
struct LegendEntry {
    const char* word;
    Swatch swatch;
};

// Both the row's height and its painting read the legend from here, so a changed entry reaches the
// two together.
std::array<LegendEntry, 2> legend(Chart chart)
{
    switch (chart) {
    case Chart::temperature: return {{{"Daily high", Swatch::solid}, {"Daily low", Swatch::faint}}};
    case Chart::score: return {{{"Score", Swatch::solid}, {"Status", Swatch::meter}}};
    case Chart::life: return {{{"Life used", Swatch::solid}, {"Spare", Swatch::dashed}}};
    }
    return {};
}

// The enum's value is the index into `titles_` and `charts_`, so a new kind of chart needs room in
// both.
std::size_t slot(Chart chart) { return static_cast<std::size_t>(chart); }

// A legend mark drawn into its 14 × 7 box.
void paintSwatch(QPainter& painter, const QRectF& box, Swatch swatch, const Palette& palette)
{
    using ChartPainting::pen;
    const double w = box.width(), h = box.height();
    painter.save();
    painter.translate(box.topLeft());
    if (swatch == Swatch::meter) {
        for (int bar = 0; bar < 5; ++bar) {
            // Heights 2 to 6 stand on the box's bottom edge; the last bar covers x 12 to 14, just
            // filling the 14-pt width.
            const double height = bar + 2;
            painter.fillRect(QRectF(3 * bar, h - height, 2, height), palette.ink3);
        }
    } else {
        QPainterPath line;
        line.moveTo(0, h / 2);
        line.lineTo(w, h / 2);
        switch (swatch) {
        case Swatch::solid: painter.strokePath(line, pen(palette.ink, 1.75, Qt::FlatCap, Qt::MiterJoin)); break;
        case Swatch::faint: painter.strokePath(line, pen(withOpacity(palette.ink, 0.45), 1, Qt::FlatCap, Qt::MiterJoin)); break;
        // The dash is in points: 4 on and 3 off fit twice into the 14-pt box, enough to read as
        // dashed.
        case Swatch::dashed: painter.strokePath(line, pen(palette.ink, 1.75, Qt::FlatCap, Qt::MiterJoin, {4, 3})); break;
        case Swatch::meter: break;
        }
    }
    painter.restore();
}

} // namespace

// A chart's title row: its name at the leading edge, its legend and the
// readout line at the trailing edge, all on one baseline; without data the
// name alone.
class TrendCharts::TitleRow : public QWidget {
public:
    TitleRow(Chart chart, bool hasData, const Palette& palette, QWidget* parent)
        : QWidget(parent), chart_(chart), hasData_(hasData), palette_(palette),
          titleFont_(Fonts::mono()), legendFont_(Fonts::system(11, FontWeight::regular)),
          readoutFont_(Fonts::system(11.5, FontWeight::regular)),
          title_(ChartPainting::upper(TrendText::title(chart)))
    {
        Fonts::setTracking(titleFont_, 1.4);
        setObjectName("chartTitle");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Comes after the fonts, the title and `hasData_` are set, since the height is worked out
        // from them.
        fitHeight();
        // The legend is left to the eye; the name is read as plain text.
        setAccessibleName(QString::fromStdString(TrendText::title(chart)));
    }

    const std::string& readout() const { return readout_; }
    void setReadout(std::string readout)
    {
        if (readout == readout_) return;
        readout_ = std::move(readout);
        // Another text may be drawn in a taller or lower face, so the height is fitted again
        // before the repaint.
        fitHeight();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF titleMetrics(titleFont_), legendMetrics(legendFont_), readoutMetrics(readoutFont_);
        const double baseline = lines().first;

        // Placed left to right, then through Mirror: in a right-to-left
        // layout the name starts at the right and the readout ends at the left.
        painter.setFont(titleFont_);
        painter.setPen(palette_.ink3);
        const double titleWidth = titleMetrics.horizontalAdvance(title_);
        Mirror::drawText(painter, Mirror::textStart(*this, QPointF(0, baseline), titleWidth), title_);
        if (!hasData_) return;

        // From here `x` runs from the leading edge in left-to-right terms. Only the drawing calls
        // mirror it; mirroring `x` itself would turn the later additions the wrong way.
        double x = titleWidth + 14;
        painter.setFont(legendFont_);
        // The middle of the word's line, not its baseline, carries the swatch. With a baseline of
        // 12, an ascent of 11 and a height of 14 it is 12 − 11 + 7 = 8, and the 7-pt box spans 4.5
        // to 11.5.
        const double wordMiddle = baseline - legendMetrics.ascent() + legendMetrics.height() / 2;
        bool first = true;
        for (const LegendEntry& entry : legend(chart_)) {
            if (!first) x += 12;
            first = false;
            paintSwatch(painter, Mirror::rect(*this, QRectF(x, wordMiddle - 3.5, 14, 7)), entry.swatch, palette_);
            x += 14 + 5;
            const QString word = QString::fromStdString(text(entry.word));
            const double wordWidth = legendMetrics.horizontalAdvance(word);
            painter.setPen(palette_.ink3);
            painter.setFont(legendFont_);
            Mirror::drawText(painter, Mirror::textStart(*this, QPointF(x, baseline), wordWidth), word);
            x += wordWidth;
        }

        const QString readout = QString::fromStdString(readout_);
        painter.setFont(readoutFont_);
        painter.setPen(palette_.ink2);
        const double readoutWidth = Fonts::tabularWidth(readoutFont_, readout);
        // Ends at the trailing edge unless that would bring it within 8 pt of the legend. In a row
        // 600 wide a readout of 150 starts at 450; if the legend ends at 480 it starts at 488
        // instead.
        const QPointF readoutStart(std::max(width() - readoutWidth, x + 8), baseline);
        Fonts::drawTabular(painter, Mirror::textStart(*this, readoutStart, readoutWidth), Mirror::drawn(painter, readout));
    }

private:
    // The row's ascent and descent as its texts are drawn: a script Inter
    // lacks (Devanagari, Thai) comes in a taller face than the font's own.
    std::pair<double, double> lines() const
    {
        const QFontMetricsF titleMetrics(titleFont_);
        double ascent = titleMetrics.ascent();
        double descent = titleMetrics.descent();
        const auto take = [&](const Fonts::Line& line) {
            ascent = std::max(ascent, line.ascent);
            descent = std::max(descent, line.descent);
        };
        take(Fonts::line(titleFont_, title_));
        if (hasData_) {
            QString words;
            // Only the tallest ascent and descent count here, so the words can be measured as one
            // string.
            for (const LegendEntry& entry : legend(chart_)) words += QString::fromStdString(text(entry.word));
            take(Fonts::line(legendFont_, words.isEmpty() ? QStringLiteral("0") : words));
            // An empty readout is measured as "0", so the row has its font's line height before
            // the first text arrives.
            take(Fonts::line(readoutFont_, readout_.empty() ? QStringLiteral("0") : QString::fromStdString(readout_)));
        }
        return {ascent, descent};
    }

    void fitHeight()
    {
        const auto [ascent, descent] = lines();
        // Rounded up so that no part of a line is cut: 10.4 + 3.1 = 13.5 gives 14. The check below
        // leaves the layout alone while the height stays the same.
        const int tall = static_cast<int>(std::ceil(ascent + descent));
        if (minimumHeight() != tall || maximumHeight() != tall) setFixedHeight(tall);
    }

    Chart chart_;
    bool hasData_;
    Palette palette_;
    QFont titleFont_;
    QFont legendFont_;
    QFont readoutFont_;
    QString title_;
    // Stays empty in a row without data, because setHovered() skips those kinds.
    std::string readout_;
};

// One day with one value is enough, and a series without days has no data. The score chart also
// counts days that have a status but no score; temperature looks at the daily high alone.
bool TrendCharts::hasData(const TrendSeries& series, TrendText::Chart chart)
{
    const auto& days = series.days;
    return std::any_of(days.begin(), days.end(), [chart](const TrendSeries::Day& day) {
        switch (chart) {
        case Chart::temperature: return day.tempHigh.has_value();
        case Chart::score: return day.score.has_value() || day.tier.has_value();
        case Chart::life: return day.lifeUsed.has_value() || day.spare.has_value();
        }
        return false;
    });
}

TrendCharts::TrendCharts(std::shared_ptr<const TrendSeries> series, const Palette& palette, QWidget* parent)
    : QWidget(parent), series_(std::move(series)), palette_(palette)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The panel's head: "Trends" and, at the right on the same baseline, the range of days.
    auto* header = new HeaderRow(
        {QString::fromStdString(text("Trends")), Fonts::system(13, FontWeight::semibold), palette_.ink, std::nullopt},
        {QString::fromStdString(TrendText::range(*series_)), Fonts::system(12, FontWeight::regular), palette_.ink3, std::nullopt},
        this);
    header->setAccessibleName(header->title() + QStringLiteral(", ") + header->trailing());
    column->addWidget(header);
    column->addSpacing(14);

    bool anyData = false;
    for (const Chart chart : TrendText::allCharts) {
        const bool withData = hasData(*series_, chart);
        anyData = anyData || withData;
        auto* block = new QVBoxLayout();
        block->setSpacing(8);
        auto* title = new TitleRow(chart, withData, palette_, this);
        titles_[slot(chart)] = title;
        block->addWidget(title);
        if (withData) {
            auto* view = new TrendChart(chart, series_, palette_, this);
            // The chart only reports the day; the panel's setHovered() then sets it on all charts,
            // the reporting one included.
            view->onHover([this](std::optional<std::size_t> index) { setHovered(index); });
            charts_[slot(chart)] = view;
            block->addWidget(view);
        } else {
            block->addSpacing(6);
            block->addWidget(new PlainLine(QString::fromStdString(TrendText::noDataText(chart)),
                                           Fonts::system(12, FontWeight::regular), palette_.ink3, this));
            block->addSpacing(6);
        }
        column->addLayout(block);
        column->addSpacing(14);
    }
    // The date axis belongs to the charts above it, so a panel showing only notes goes without.
    if (anyData) {
        dates_ = new TrendDates(series_, palette_, this);
        column->addWidget(dates_);
    }
    // Must come after the loop: it fills the readouts of the rows just built with their text for
    // no hovered day.
    setHovered(std::nullopt);
}

// Pass none to clear the hover. For index 12, every chart marks day 12 and each readout is made
// from the same days with 12 as the shown one.
void TrendCharts::setHovered(std::optional<std::size_t> index)
{
    hovered_ = index;
    std::optional<std::int64_t> shown;
    if (index) shown = static_cast<std::int64_t>(*index);
    for (const Chart chart : TrendText::allCharts) {
        TrendChart* view = charts_[slot(chart)];
        if (!view) continue; // a kind without data has no chart and no readout
        view->setHovered(index);
        titles_[slot(chart)]->setReadout(TrendText::readout(chart, series_->days, shown));
    }
}

// Null for a kind without data, so callers must check.
TrendChart* TrendCharts::chart(TrendText::Chart chart) const { return charts_[slot(chart)]; }

// Every kind has a title row, so this needs no check; without data the text is empty.
std::string TrendCharts::readout(TrendText::Chart chart) const { return titles_[slot(chart)]->readout(); }

} // namespace Pelloran
