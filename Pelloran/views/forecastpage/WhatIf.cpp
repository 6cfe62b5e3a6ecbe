#include "Pelloran/views/forecastpage/WhatIf.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HeaderRow.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/rules/trends/ForecastFigures.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

constexpr double trackHeight = 22;
constexpr double thumbWidth = 2;

} // namespace

// The segments and the thumb with its percent over it; takes the pointer
// and the keyboard. Laid out from the leading edge: in a right-to-left
// layout the segments light from the right and the thumb starts there.
class WhatIf::Track : public QWidget {
public:
    Track(WhatIf& owner, const Palette& palette, QWidget* parent)
        : QWidget(parent), owner_(owner), palette_(palette), labelFont_(Fonts::monospaced(10.5, FontWeight::semibold)),
          thumb_(owner.value_, [this] {
              update();
              owner_.update(); // the thumb's percent is drawn over the track
          })
    {
        setFocusPolicy(Qt::StrongFocus);
        FocusRings::add(*this, [this] { return focusRing(QRectF(rect()), 6, palette_); });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(trackHeight));
        setAccessibleName(toQString(text("Write less by")));
    }

    // The value changed: the thumb slides to its step along the quick spring.
    void follow(double value, bool stepChanged)
    {
        if (stepChanged && !RenderRun::active()) thumb_.animateTo(value, Motion::snappy);
        else if (!thumb_.isAnimating()) thumb_.set(value);
        setAccessibleDescription(toQString(formattedPlural("%lld percent", static_cast<std::uint64_t>(WhatIfSteps::percent(value)),
                                                    {static_cast<std::int64_t>(WhatIfSteps::percent(value))})));
        update();
    }

    double thumbValue() const { return thumb_.value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Mirror::mirrorShapes(painter, *this);
        const int lit = WhatIfSteps::step(owner_.value_);
        const auto segments = WhatIfSteps::segments(width());
        for (int i = 0; i < WhatIfSteps::segmentCount; ++i) {
            const QRectF segment(segments[static_cast<std::size_t>(i)].x, 8, segments[static_cast<std::size_t>(i)].width, 6);
            if (i < lit) {
                QLinearGradient fill(segment.topLeft(), segment.topRight());
                fill.setColorAt(0, withOpacity(palette_.ink, 0.45));
                fill.setColorAt(1, palette_.ink);
                painter.fillRect(segment, fill);
            } else {
                painter.fillRect(segment, palette_.inkFaint);
            }
        }
        const double x = WhatIfSteps::thumbX(thumb_.value(), width());
        painter.fillRect(QRectF(x, 0, thumbWidth, trackHeight), palette_.ink);
    }

    void mousePressEvent(QMouseEvent* event) override { owner_.dragTo(event->position().x()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton) owner_.dragTo(event->position().x());
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
            owner_.arrow(event->key() == Qt::Key_Right);
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    WhatIf& owner_;
    Palette palette_;
    QFont labelFont_;
    AnimatedValue thumb_;
};

// The tick labels: 0 %, 20 %, 40 % and "60 % less", spread across the width
// from the leading edge.
class WhatIf::Ticks : public QWidget {
public:
    Ticks(const Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette), font_(Fonts::monospaced(10.5, FontWeight::regular))
    {
        setObjectName("ticks");
        for (const int percent : {0, 20, 40}) labels_.push_back(toQString(DriveKit::LocalFormat::percent(percent)));
        labels_.push_back(toQString(formatted("%@ less", {DriveKit::LocalFormat::percent(60)})));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font_).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font_);
        painter.setPen(palette_.ink3);
        const QFontMetricsF metrics(font_);
        double total = 0;
        for (const QString& label : labels_) total += metrics.horizontalAdvance(label);
        // Equal flexible space after every label but the last.
        const double space = std::max((width() - total) / static_cast<double>(labels_.size() - 1), 0.0);
        double x = 0;
        for (const QString& label : labels_) {
            const double labelWidth = metrics.horizontalAdvance(label);
            painter.drawText(Mirror::textStart(*this, QPointF(x, metrics.ascent()), labelWidth), Mirror::drawn(painter, label));
            x += labelWidth + space;
        }
    }

private:
    Palette palette_;
    QFont font_;
    std::vector<QString> labels_;
};

WhatIf::WhatIf(double value, double gain, const Palette& palette, QWidget* parent)
    : QWidget(parent), value_(value), gain_(gain), palette_(palette)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    // "What if you wrote less?" and, on the same baseline at the right, the gain.
    header_ = new HeaderRow({captionText(text("What if you wrote less?")), captionFont(), palette_.ink3, std::nullopt},
                            {QString(), Fonts::system(22, FontWeight::light), palette_.ink, -0.44},
                            this);
    column->addWidget(header_);
    column->addSpacing(26);
    // The thumb's percent stands 18 pt over the track's top.
    track_ = new Track(*this, palette_, this);
    column->addWidget(track_);
    column->addSpacing(8);
    column->addWidget(new Ticks(palette_, this));
    column->addSpacing(12);
    sentence_ = new TextBlock(QString(), Fonts::system(13.5, FontWeight::regular), palette_.ink2, 0, this);
    column->addWidget(sentence_);
    refresh();
    track_->follow(value_, false);
}

void WhatIf::setValue(double value, double gain)
{
    const bool stepChanged = WhatIfSteps::step(value) != WhatIfSteps::step(value_);
    value_ = value;
    gain_ = gain;
    refresh();
    track_->follow(value_, stepChanged);
    update();
}

void WhatIf::write(double value)
{
    if (value == value_) return;
    if (write_) write_(value);
    else setValue(value, gain_);
}

// The pointer's x measured from the track's leading edge.
void WhatIf::dragTo(double x) { write(WhatIfSteps::dragValue(Mirror::x(*track_, x), track_->width())); }

// The key on the leading side lowers the value, the other raises it: in a
// right-to-left layout the right arrow lowers it.
bool WhatIf::arrow(bool right)
{
    const bool raise = right != Mirror::isRightToLeft(*track_);
    write(raise ? WhatIfSteps::increment(value_) : WhatIfSteps::decrement(value_));
    return true;
}

std::string WhatIf::gainText() const
{
    return WhatIfSteps::step(value_) != 0 ? OverviewWording::gain(gain_) : text("Today’s pace");
}

std::string WhatIf::thumbLabel() const { return DriveKit::LocalFormat::percent(WhatIfSteps::percent(value_)); }

std::string WhatIf::sentence() const { return OverviewWording::whatIf(WhatIfSteps::percent(value_), gain_); }

QWidget* WhatIf::track() const { return track_; }

double WhatIf::thumbX() const
{
    const double fromLeading = WhatIfSteps::thumbX(track_->thumbValue(), track_->width());
    return Mirror::isRightToLeft(*track_) ? track_->width() - fromLeading - thumbWidth : fromLeading;
}

void WhatIf::refresh()
{
    header_->setTrailing(toQString(gainText()));
    sentence_->setText(toQString(sentence()));
}

void WhatIf::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The hairline over the top edge, across the full width.
    painter.fillRect(QRectF(0, 0, width(), 1), palette_.hairline);
    // The thumb's percent, over the track's top, moving with the thumb.
    const QFont font = Fonts::monospaced(10.5, FontWeight::semibold);
    const QFontMetricsF metrics(font);
    const QString label = toQString(thumbLabel());
    const QPointF trackAt = track_->geometry().topLeft();
    const double centre = trackAt.x() + thumbX() + thumbWidth / 2;
    painter.setFont(font);
    painter.setPen(palette_.ink);
    // Centred on the thumb, its top 18 pt over the track's, and kept inside
    // the slider at either end of the track rather than cut off.
    const double labelWidth = metrics.horizontalAdvance(label);
    const double left = std::clamp(centre - labelWidth / 2, 0.0, std::max(width() - labelWidth, 0.0));
    painter.drawText(QPointF(left, trackAt.y() - 18 + metrics.ascent()), Mirror::drawn(painter, label));
}

} // namespace Pelloran
