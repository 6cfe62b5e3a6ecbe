/*
 * Shows a row of page tabs with an underline that slides to the selected one. The buttons stand in
 * the same order as the tabs and paint from the bar's own tabs, selection and palette, while an
 * overlay above them draws the underline and hairline. Button frames, size hint and underline all
 * come from the same spans, measured from the titles. The selected title has a heavier font and so
 * may change width, which is why a change of selection lays out the whole row again.
 */
#include "Pelloran/kit/PageTabBar.h"

#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/Hovering.h"
#include "Pelloran/kit/Shapes.h"
#include "Pelloran/kit/Symbols.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>

#include <cmath>

namespace Pelloran {

namespace Geometry = TabBarGeometry;

namespace {

QFont titleFont(bool selected)
{
    return Fonts::system(Geometry::titlePoints, selected ? FontWeight::medium : FontWeight::regular);
}

double iconSide() { return Symbols::side(Geometry::iconPoints); }

} // namespace

// One tab: a plain button that paints its icon and title; its whole padded
// rectangle takes clicks.
class PageTabBarBase::Button : public QAbstractButton {
public:
    Button(PageTabBarBase* bar, std::size_t index)
        : QAbstractButton(bar), bar_(bar), index_(index), hovering_(new Hovering(this, [this] { update(); }))
    {
        // Checked stands for selected, so screen readers say which tab is chosen.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // The index is fixed for the button's life, so a new list of tabs needs new buttons.
        connect(this, &QAbstractButton::clicked, this, [this] { bar_->tabPicked(index_); });
    }

    Hovering& hovering() { return *hovering_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Tab& tab = bar_->tabs_[index_];
        // The selection is optional; with none, this is false for all tabs.
        const bool selected = bar_->selected_ == index_;
        const QColor color = Geometry::tabForeground(bar_->palette_, selected, hovering_->amount());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = iconSide();
        const double middle = height() / 2.0;
        Symbols::paint(painter, tab.icon, QRectF(Geometry::tabPadding, middle - side / 2, side, side), color);
        const QFont font = titleFont(selected);
        const QFontMetricsF metrics(font, painter.device());
        painter.setFont(font);
        painter.setPen(color);
        // Text is placed by its baseline, so the ascent is added to the top of the centred line:
        // with a height of 40, a line of 16 and an ascent of 12, the baseline is at 24.
        painter.drawText(QPointF(Geometry::tabPadding + side + Geometry::iconSpacing,
                                 middle - metrics.height() / 2 + metrics.ascent()),
                         tab.title);
    }

private:
    PageTabBarBase* bar_;
    std::size_t index_;
    Hovering* hovering_;
};

// Over the tabs: the selected tab's underline and the full-width hairline.
class PageTabBarBase::Overlay : public QWidget {
public:
    explicit Overlay(PageTabBarBase* bar) : QWidget(bar), bar_(bar)
    {
        // The overlay covers the whole bar and would otherwise take the clicks meant for the
        // buttons below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (const auto underline = bar_->underlineSpan()) {
            const QRectF rect(underline->x, Geometry::tabHeight - Geometry::underlineHeight, underline->width,
                              Geometry::underlineHeight);
            painter.fillPath(continuousRoundedRect(rect, Geometry::underlineRadius), bar_->palette_.violet);
        }
        // Painted after the underline, so it lies on top where the two meet.
        painter.fillRect(QRectF(0, height() - 1.0, width(), 1.0), bar_->palette_.hairline);
    }

private:
    PageTabBarBase* bar_;
};

PageTabBarBase::PageTabBarBase(const Palette& palette, const QString& label, QWidget* parent)
    : QWidget(parent), palette_(palette), overlay_(nullptr), slide_(1, [this] {
          // The overlay is null until the constructor's body creates it, so the callback checks
          // first.
          if (overlay_) overlay_->update();
      })
{
    overlay_ = new Overlay(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(Geometry::tabHeight));
    setAccessibleName(QString::fromStdString(formatted("%@ tabs", {label.toStdString()})));
}

PageTabBarBase::~PageTabBarBase() = default;

void PageTabBarBase::setTheme(const Palette& palette)
{
    palette_ = palette;
    for (Button* button : buttons_) button->update();
    overlay_->update();
}

void PageTabBarBase::setTabs(std::vector<Tab> tabs, std::optional<std::size_t> selected)
{
    // The old buttons go before the tabs are replaced, so none is left to paint with an index into
    // the wrong list.
    for (Button* button : buttons_) delete button;
    buttons_.clear();
    tabs_ = std::move(tabs);
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        auto* button = new Button(this, index);
        button->setAccessibleName(tabs_[index].title);
        buttons_.push_back(button);
    }
    // New child widgets are stacked above older ones, so the overlay has to be brought back to the
    // top.
    overlay_->raise();
    // An index past the end counts as no selection.
    selected_ = selected && *selected < tabs_.size() ? selected : std::nullopt;
    // A span from the old tabs means nothing among the new ones, so the underline appears in place
    // without a slide.
    slideFrom_.reset();
    slide_.set(1);
    relayout();
}

void PageTabBarBase::selectIndex(std::optional<std::size_t> index, bool animated)
{
    if (index && *index >= tabs_.size()) index.reset();
    // Must be read before the selection changes. In the middle of a slide it gives the underline's
    // present position, so a second pick carries on from there.
    const auto from = underlineSpan();
    selected_ = index;
    relayout();
    // A slide needs both a start and an end; when the selection appears or goes away, the
    // underline does so at once.
    if (animated && from && index) {
        slideFrom_ = from;
        // The jump to 0 is needed: after an earlier slide both value and target are 1, and
        // animateTo would return without moving.
        slide_.set(0);
        slide_.animateTo(1, Motion::snappy);
    } else {
        slideFrom_.reset();
        slide_.set(1);
    }
    overlay_->update();
}

std::vector<double> PageTabBarBase::contentWidths() const
{
    std::vector<double> widths;
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        // Each title is measured in the font it is painted with, so the widths depend on the
        // selection.
        const QFontMetricsF metrics(titleFont(selected_ == index));
        widths.push_back(iconSide() + Geometry::iconSpacing + metrics.horizontalAdvance(tabs_[index].title));
    }
    return widths;
}

std::vector<Geometry::Span> PageTabBarBase::spans() const { return Geometry::tabSpans(contentWidths()); }

std::optional<Geometry::Span> PageTabBarBase::underlineSpan() const
{
    // The target is worked out on each call, so a slide under way heads for the layout as it is
    // now.
    const auto target = Geometry::underline(spans(), selected_);
    if (!target) return std::nullopt;
    if (!slideFrom_) return target;
    return Geometry::between(*slideFrom_, *target, slide_.value());
}

QWidget* PageTabBarBase::tabButton(std::size_t index) const
{
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

void PageTabBarBase::showHovered(std::size_t index, bool hovered)
{
    // An index past the end is ignored.
    if (index < buttons_.size()) buttons_[index]->hovering().setHovering(hovered, false);
}

QSize PageTabBarBase::sizeHint() const
{
    const auto all = spans();
    // The right edge of the last tab is the width of the row; the hint rounds it up so that no
    // fraction is cut off, 210.4 becoming 211.
    const double width = all.empty() ? 0 : all.back().x + all.back().width;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(Geometry::tabHeight));
}

// A width of 0 lets a layout make the bar narrower than its tabs. They keep their size, and those
// beyond the edge are clipped.
QSize PageTabBarBase::minimumSizeHint() const { return QSize(0, static_cast<int>(Geometry::tabHeight)); }

void PageTabBarBase::relayout()
{
    // Needs one button for each tab, since the spans are read by button index.
    const auto all = spans();
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        // Whole pixels for the buttons' frames; the painted underline keeps the exact span.
        const int left = static_cast<int>(std::floor(all[index].x));
        // A span from 10.4 to 30.7 gives a frame from 10 to 31, so neighbouring frames may overlap
        // by a pixel.
        const int right = static_cast<int>(std::ceil(all[index].x + all[index].width));
        buttons_[index]->setGeometry(left, 0, right - left, static_cast<int>(Geometry::tabHeight));
        // A click toggles a checkable button by itself, so the mark is set again from the bar's
        // selection.
        buttons_[index]->setChecked(selected_ == index);
        buttons_[index]->update();
    }
    overlay_->setGeometry(rect());
    // Tells the parent layout that the size hint may have changed with the titles or the
    // selection.
    updateGeometry();
}

void PageTabBarBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button frames do not depend on the bar's width, but the overlay has to follow it for the
    // hairline to reach the edge.
    relayout();
}

} // namespace Pelloran
