/*
 * Builds the panels and the daily bar chart of a page in one shared style. stat() is put together
 * from card() and capsLabel(), streamColors() gives the kinds of a river their colours for a light
 * or dark scheme, and replacePanels() swaps a newly built widget into a page. DailyBars keeps its
 * own list of days and works out the whole chart from it at each paint, so it follows the widget's
 * current size.
 */
#include "Pelloran/writespages/WritesLook.h"

#include "Pelloran/kit/CardSurface.h"
#include "Pelloran/kit/Fonts.h"
#include "Pelloran/overview/PlainLine.h"
#include "Pelloran/shell/AppLanguage.h"
#include "Pelloran/writesmodel/WritesPageModel.h"
#include "Support/Locale.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace WritesLook {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Gives 0 when the current language does not allow letter spacing, so callers can pass the spacing
// they want, positive or negative, without testing the language themselves.
double tracking(double points) { return allowsTracking(Support::Localization::language()) ? points : 0; }

QWidget* capsLabel(const QString& text, const Palette& palette, QWidget* parent)
{
    return new PlainLine(text.toUpper(), Fonts::mono(), palette.ink3, parent, Qt::AlignLeft, tracking(1.4));
}

// Hands the new layout back through `column`, whatever the pointer held before. The surface owns
// that layout. `left` also sets the right margin and `top` the bottom one.
CardSurface* card(const Palette& palette, QBoxLayout*& column, int left, int top, int spacing, QWidget* parent)
{
    auto* surface = new CardSurface(palette, 16, parent);
    column = new QVBoxLayout(surface);
    column->setContentsMargins(left, top, left, top);
    column->setSpacing(spacing);
    return surface;
}

CardSurface* stat(const QString& label, const QString& value, bool compact, const Palette& palette, QWidget* parent)
{
    QBoxLayout* column = nullptr;
    auto* surface = card(palette, column, 20, 18, 8, parent);
    column->addWidget(capsLabel(label, palette, surface));
    // The stretch takes the spare height when a neighbour makes the panel taller, keeping the
    // label at the top and the value at the bottom.
    column->addStretch(1);
    QFont font = compact ? Fonts::system(24, FontWeight::light) : Fonts::system(40, FontWeight::ultraLight);
    column->addWidget(new PlainLine(value, font, palette.ink, surface, Qt::AlignLeft, tracking(compact ? -0.5 : -1.4)));
    // The panels of a row share its width and take the tallest one's height.
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return surface;
}

// Merges the ramp's colours with two fixed palette colours, one for the system and one for the
// others.
std::map<WritesRiver::Kind, QColor> streamColors(const WritesRiver& river, ColorScheme scheme)
{
    const Palette palette(scheme);
    const auto& ramp = scheme == ColorScheme::dark ? WritesPageModel::darkRamp() : WritesPageModel::lightRamp();
    std::map<WritesRiver::Kind, QColor> colors;
    for (const auto& [kind, rgb] : WritesPageModel::rampColors(river, ramp)) {
        colors.emplace(kind, QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                                              static_cast<float>(rgb.blue)));
    }
    // Assignment, unlike the emplace above, replaces a colour the ramp may have given this kind,
    // so these two lines must come after the loop.
    colors[WritesRiver::Kind::of(DriveKit::WriteOwner::system())] = palette.context;
    colors[WritesRiver::Kind::others()] = palette.ink3;
    return colors;
}

// The page must already have a layout. `shown` is the caller's own pointer: null on the first
// call, then updated to the new widget so that it does not keep pointing at the one being deleted.
void replacePanels(QWidget& page, QWidget*& shown, QWidget* built)
{
    if (shown) {
        page.layout()->replaceWidget(shown, built);
        // deleteLater() waits for the event loop, so the old widget is hidden first and does not
        // linger over the new one.
        shown->hide();
        shown->deleteLater();
    } else {
        page.layout()->addWidget(built);
    }
    shown = built;
}

} // namespace WritesLook

DailyBars::DailyBars(std::vector<DailySeries::Day> days, const Palette& palette, QWidget* parent)
    : QWidget(parent), days_(std::move(days)), palette_(palette)
{
    setMinimumHeight(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DailyBars::paintEvent(QPaintEvent*)
{
    // The slot width below divides by the number of days, so an empty list has to leave here.
    if (days_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont caption = Fonts::mono();
    const double top = 20;
    const double bottom = height() - 20.0;
    const double slot = width() / static_cast<double>(days_.size());
    // A bar fills 62% of its slot, held between 2 and 28: 30 days across 300 give slots of 10 and
    // bars of 6.2, while 3 days would give 62 and are cut to 28.
    const double barWidth = std::max(2.0, std::min(28.0, slot * 0.62));
    std::uint64_t largest = 0;
    std::size_t busiest = 0;
    for (std::size_t i = 0; i < days_.size(); ++i) {
        // The strict comparison lets the earliest day win a tie. If no day has any bytes,
        // `largest` stays 0, which the code below tests before dividing and before drawing a
        // caption.
        if (days_[i].bytes > largest) {
            largest = days_[i].bytes;
            busiest = i;
        }
    }
    painter.setPen(QPen(palette_.hairline, 1));
    // The half pixel centres the one-pixel line on a pixel row, so antialiasing does not smear it
    // over two.
    painter.drawLine(QPointF(0, bottom + 0.5), QPointF(width(), bottom + 0.5));
    for (std::size_t i = 0; i < days_.size(); ++i) {
        const double fraction = largest == 0 ? 0 : static_cast<double>(days_[i].bytes) / static_cast<double>(largest);
        // A day with any writes gets at least 2, so it stays visible beside a huge one. In a
        // widget 130 high the tallest bar is 90, and a day at 1% of it would be 0.9 but is drawn
        // as 2.
        const double height = std::max(fraction * (bottom - top), days_[i].bytes > 0 ? 2.0 : 0.0);
        const double x = slot * (static_cast<double>(i) + 0.5) - barWidth / 2;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, bottom - height, barWidth, height), 3, 3);
        painter.fillPath(bar, i == busiest ? palette_.violet : withOpacity(palette_.violet, 0.55));
        painter.setFont(caption);
        painter.setPen(palette_.ink3);
        // Dates go under the first, middle and last bars, such as 0, 3 and 6 of 7. The single
        // condition keeps a one-day chart from drawing its date twice.
        if (i == 0 || i + 1 == days_.size() || i == days_.size() / 2) {
            // The day of the month, read at the day's noon so no zone offset moves it to the next.
            const QDateTime date = QDateTime::fromSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::seconds>(days_[i].day.time_since_epoch()).count() + 12 * 3600);
            painter.drawText(QRectF(x - 20, bottom + 4, barWidth + 40, 14), Qt::AlignHCenter | Qt::AlignTop,
                             QLocale().toString(date.date(), QStringLiteral("d MMM")));
        }
        // The amount sits in a box ending 3 above the busiest bar. That bar reaches y = 20, so the
        // box spans 3 to 17 and fits the margin kept at the top.
        if (i == busiest && largest > 0) {
            painter.setPen(palette_.ink2);
            painter.drawText(QRectF(x - 60, bottom - height - 17, barWidth + 120, 14), Qt::AlignHCenter | Qt::AlignBottom,
                             WritesLook::qs(writesByteText(days_[i].bytes)));
        }
    }
}

} // namespace Pelloran
