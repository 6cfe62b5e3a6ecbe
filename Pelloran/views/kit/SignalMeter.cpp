/*
 * Paints five bars coloured by a tier, with the tier's name after them if asked. Each bar keeps
 * the colour it leaves, the colour it goes to and how far it has come; the constructor, setTier
 * and setTheme write these, and painting only mixes them through barColor. The size hint and the
 * painting take the bars from MeterGeometry with the same scale and heights, so the space asked
 * for fits what is drawn.
 */
#include "Pelloran/views/kit/SignalMeter.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/MeterGeometry.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace Pelloran {

namespace {

constexpr double labelGap = 10;

// Five bars 3 wide with four gaps of 2: 23 at scale 1, 46 at scale 2. The label's start and the
// mirrored place of the bars count on this width, while each bar's own place comes from
// MeterGeometry, so the two must agree.
double barsWidth(double scale) { return (5 * 3 + 4 * 2) * scale; }

} // namespace

SignalMeter::SignalMeter(Tier tier, const QColor& signal, const Palette& palette, bool showsLabel, double scale,
                         std::vector<double> heights, QWidget* parent)
    : QWidget(parent), tier_(tier), signal_(signal), palette_(palette), showsLabel_(showsLabel), scale_(scale),
      heights_(std::move(heights))
{
    for (int index = 0; index < 5; ++index) {
        Bar& bar = bars_[static_cast<std::size_t>(index)];
        // With both ends equal and the progress at 1, a new meter shows its tier at once.
        bar.from = bar.to = targetColor(index);
        bar.progress = std::make_unique<AnimatedValue>(1, [this] { update(); });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateAccessibleName();
}

SignalMeter::~SignalMeter() = default;

void SignalMeter::setTier(Tier tier, const QColor& signal, bool animated)
{
    // Each bar sets off from the colour it shows now, even in the middle of a change.
    std::array<QColor, 5> shown;
    for (int index = 0; index < 5; ++index) shown[static_cast<std::size_t>(index)] = barColor(index);
    tier_ = tier;
    signal_ = signal;
    for (int index = 0; index < 5; ++index) {
        Bar& bar = bars_[static_cast<std::size_t>(index)];
        // targetColor reads the tier and the signal colour, so both are set before this loop.
        bar.to = targetColor(index);
        if (animated) {
            bar.from = shown[static_cast<std::size_t>(index)];
            // At 0 the bar shows exactly its starting colour, so nothing jumps while it waits for
            // its delay.
            bar.progress->set(0);
            bar.progress->animateTo(1, Motion::snappy, MeterGeometry::barDelaySeconds(index));
        } else {
            bar.from = bar.to;
            bar.progress->set(1);
        }
    }
    updateAccessibleName();
    // Another tier's name can have another width, which changes the size hint.
    updateGeometry();
    update();
}

void SignalMeter::setTheme(const Palette& palette)
{
    palette_ = palette;
    for (int index = 0; index < 5; ++index) {
        Bar& bar = bars_[static_cast<std::size_t>(index)];
        // A change still running ends here: both ends become the new target. Lit bars keep the
        // signal colour, and unlit ones take the new palette's faint ink.
        bar.from = bar.to = targetColor(index);
        bar.progress->set(1);
    }
    update();
}

QColor SignalMeter::targetColor(int index) const
{
    // With three lit bars, indexes 0 to 2 take the signal colour, 3 and 4 the faint ink.
    return index < MeterGeometry::litBars(tier_) ? signal_ : palette_.inkFaint;
}

QColor SignalMeter::barColor(int index) const
{
    // An index outside the five bars gives an invalid colour instead of reading past the array.
    if (index < 0 || index >= 5) return {};
    const Bar& bar = bars_[static_cast<std::size_t>(index)];
    return mixed(bar.from, bar.to, bar.progress->value());
}

QFont SignalMeter::labelFont() const
{
    QFont font = Fonts::monospaced(11 * scale_, FontWeight::semibold);
    Fonts::setTracking(font, 1.7 * scale_);
    return font;
}

QString SignalMeter::labelText() const { return LanguageLook::capitals(QString::fromStdString(name(tier_))); }

QSize SignalMeter::sizeHint() const
{
    const auto bars = MeterGeometry::bars(scale_, heights_);
    double width = barsWidth(scale_);
    // The first bar's lower edge stands for the height of the whole group, since the bars share
    // that edge.
    double height = bars[0].y + bars[0].height;
    if (showsLabel_) {
        const QFontMetricsF metrics(labelFont());
        width += labelGap * scale_ + metrics.horizontalAdvance(labelText());
        height = std::max(height, metrics.height());
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void SignalMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto bars = MeterGeometry::bars(scale_, heights_);
    // Bars and label share their bottom edge.
    const double bottom = height();
    // When the label is taller than the bars, this moves them down to the widget's lower edge.
    const double barsTop = bottom - (bars[0].y + bars[0].height);
    // The bars lead the label (at its right in a right-to-left layout) and
    // rise to the right in every language, as a signal does.
    const double barsLeft = Mirror::rect(*this, QRectF(0, 0, barsWidth(scale_), 1)).left();
    painter.setPen(Qt::NoPen);
    for (std::size_t index = 0; index < bars.size(); ++index) {
        const auto& bar = bars[index];
        painter.setBrush(barColor(static_cast<int>(index)));
        painter.drawRect(QRectF(barsLeft + bar.x, barsTop + bar.y, bar.width, bar.height));
    }
    if (!showsLabel_) return;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(palette_.ink);
    // Text is placed by its baseline, so it stands one descent above the bottom to keep letters
    // such as g inside the widget.
    const QPointF start(barsWidth(scale_) + labelGap * scale_, bottom - metrics.descent());
    painter.drawText(Mirror::textStart(*this, start, metrics.horizontalAdvance(labelText())), labelText());
}

void SignalMeter::updateAccessibleName()
{
    setAccessibleName(QString::fromStdString(
        formatted("%@, signal %lld of 5", {name(tier_), static_cast<std::int64_t>(MeterGeometry::litBars(tier_))})));
}

} // namespace Pelloran
