/*
 * Draws one bar per day on a shared baseline, with a text row above for the peak or the hovered
 * day and the end dates below. Painting and pointer lookup both take their geometry from barWidth
 * and the same gap, so the bar that lights up is the one under the pointer. A mouse move becomes
 * an index in pointerAt, which stores it in hovered_ and asks for a repaint; the readout texts and
 * the bar colours are then read from that index.
 */
#include "Pelloran/views/historypage/DailyBars.h"

#include "DriveKit/text/HealthText.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/rules/trends/DayText.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

constexpr double areaHeight = 120;
constexpr double barGap = 2;
constexpr double rowSpacing = 8;

QFont readoutFont() { return Fonts::system(11.5, FontWeight::regular); }
QFont dateFont() { return Fonts::monospaced(10.5, FontWeight::regular); }

double readoutHeight() { return std::ceil(QFontMetricsF(readoutFont()).height()); }
double dateHeight() { return std::ceil(QFontMetricsF(dateFont()).height()); }

// A bar with its top corners rounded (continuous) and its bottom square.
QPainterPath barShape(const QRectF& bar, double radius)
{
    // The rectangle is lengthened by the radius, so its lower rounded corners fall below the bar,
    // where the clip cuts them off. For a 30 pt bar with radius 4 the shape is 34 pt high and the
    // clip keeps the upper 30.
    QPainterPath rounded = continuousRoundedRect(QRectF(bar.x(), bar.y(), bar.width(), bar.height() + radius), radius);
    QPainterPath clip;
    clip.addRect(bar);
    return rounded.intersected(clip);
}

} // namespace

DailyBars::DailyBars(std::vector<DailySeries::Day> days, const Palette& palette, QWidget* parent)
    : QWidget(parent), days_(std::move(days)), palette_(palette)
{
    // Time runs left to right in every language, a right-to-left one too.
    setLayoutDirection(Qt::LeftToRight);
    // Without tracking, Qt reports moves only while a button is held, and plain hovering would
    // mark nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both text rows are already rounded up to whole points, so the cast to int cuts nothing off
    // the last row.
    setFixedHeight(static_cast<int>(readoutHeight() + rowSpacing + areaHeight + rowSpacing + dateHeight()));
    setAccessibleName(QString::fromStdString(formattedPlural("%lld days, peak %@", days_.size(),
                                                             {static_cast<std::int64_t>(days_.size()), amount(peak(days_))})));
}

std::uint64_t DailyBars::peak(const std::vector<DailySeries::Day>& days)
{
    std::uint64_t highest = 0;
    for (const auto& day : days) highest = std::max(highest, day.bytes);
    return highest;
}

std::string DailyBars::amount(std::uint64_t bytes) { return DriveKit::HealthText::bytes(bytes); }

double DailyBars::barWidth(double areaWidth, std::size_t count)
{
    // A count of 0 is taken as 1 to keep the division defined. 30 days in 400 pt leave 400 - 58 =
    // 342 pt for the bars, 11.4 pt each; 200 days would leave 0.01 pt each, so the 2 pt minimum
    // applies and the row grows to 798 pt.
    const double n = static_cast<double>(std::max<std::size_t>(count, 1));
    return std::max(2.0, (areaWidth - barGap * (n - 1)) / n);
}

double DailyBars::barHeight(std::uint64_t bytes, std::uint64_t peak)
{
    // A peak of 0 (nothing written on any day) scales by 1: every bar is then the 1-pt floor.
    return std::max(1.0, areaHeight * static_cast<double>(bytes) / static_cast<double>(std::max<std::uint64_t>(peak, 1)));
}

std::optional<std::size_t> DailyBars::barAt(double x, double areaWidth, std::size_t count)
{
    if (count == 0 || !std::isfinite(x)) return std::nullopt;
    // A slot is a bar plus the gap on its right. With 30 bars in 400 pt a slot is 13.4 pt, so x =
    // 12 lies in the gap after bar 0 and gives 0. The clamp runs before the cast because
    // converting a negative or too large double to an unsigned integer is undefined.
    const double index = std::trunc(x / (barWidth(areaWidth, count) + barGap));
    return static_cast<std::size_t>(std::clamp(index, 0.0, static_cast<double>(count - 1)));
}

QRectF DailyBars::barArea() const { return QRectF(0, readoutHeight() + rowSpacing, width(), areaHeight); }

void DailyBars::pointerAt(std::optional<QPointF> position)
{
    std::optional<std::size_t> index;
    const QRectF area = barArea();
    if (position && area.contains(*position)) index = barAt(position->x() - area.x(), area.width(), days_.size());
    // Moves within one bar's slot end here and cost no repaint.
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

std::string DailyBars::readoutLabel() const
{
    if (hovered_ && *hovered_ < days_.size()) {
        // Abbreviated weekday, month and day.
        return DayText::weekdayDayMonth(days_[*hovered_].day);
    }
    return text("Peak");
}

std::string DailyBars::readoutAmount() const
{
    if (hovered_ && *hovered_ < days_.size()) return amount(days_[*hovered_].bytes);
    return amount(peak(days_));
}

QSize DailyBars::sizeHint() const { return {400, height()}; }
QSize DailyBars::minimumSizeHint() const { return {60, height()}; }

void DailyBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The readout row.
    const QFont readout = readoutFont();
    const QFontMetricsF readoutMetrics(readout);
    painter.setFont(readout);
    painter.setPen(palette_.ink3);
    painter.drawText(QPointF(0, readoutMetrics.ascent()), QString::fromStdString(readoutLabel()));
    const QString shownAmount = QString::fromStdString(readoutAmount());
    painter.setPen(palette_.ink);
    Fonts::drawTabular(painter, QPointF(width() - Fonts::tabularWidth(readout, shownAmount), readoutMetrics.ascent()),
                       shownAmount);

    // The bars on their baseline; a row wider than the area runs past its trailing edge.
    const QRectF area = barArea();
    // The line takes the lowest point of the area and is drawn before the bars, so an empty day's
    // 1 pt bar covers it exactly.
    painter.fillRect(QRectF(area.x(), area.bottom() - 1, area.width(), 1), palette_.hairline);
    const double w = barWidth(area.width(), days_.size());
    const std::uint64_t top = peak(days_);
    for (std::size_t i = 0; i < days_.size(); ++i) {
        const double height = barHeight(days_[i].bytes, top);
        const QRectF bar(area.x() + static_cast<double>(i) * (w + barGap), area.bottom() - height, w, height);
        painter.fillPath(barShape(bar, cornerRadius(w)), hovered_ == i ? palette_.ink : withOpacity(palette_.ink, 0.55));
    }

    // The first and last dates.
    if (!days_.empty()) {
        const QFont dates = dateFont();
        const QFontMetricsF dateMetrics(dates);
        painter.setFont(dates);
        painter.setPen(palette_.ink3);
        const double baseline = area.bottom() + rowSpacing + dateMetrics.ascent();
        painter.drawText(QPointF(0, baseline), QString::fromStdString(DayText::dayMonth(days_.front().day)));
        const QString last = QString::fromStdString(DayText::dayMonth(days_.back().day));
        painter.drawText(QPointF(width() - dateMetrics.horizontalAdvance(last), baseline), last);
    }
}

void DailyBars::mouseMoveEvent(QMouseEvent* event) { pointerAt(event->position()); }

void DailyBars::leaveEvent(QEvent*) { pointerAt(std::nullopt); }

} // namespace Pelloran
