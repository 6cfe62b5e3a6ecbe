#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/PageTabBar.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Hovering.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/Symbols.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>

#include <cmath>

namespace Pelloran {

namespace Geometry = TabBarGeometry;

namespace {

QFont titleFont(bool medium)
{
    return Fonts::system(Geometry::titlePoints, medium ? FontWeight::medium : FontWeight::regular);
}

double iconSide() { return Symbols::side(Geometry::iconPoints); }

} // namespace

// One tab: a plain button that paints its icon and title; its whole padded
// rectangle takes clicks. It takes focus from the keyboard only, and shows
// the shared focus ring inside its rectangle while it has it; Space picks it.
// The left and right arrows move the focus along the bar's tabs and stop at
// its ends: they never leave the bar.
class PageTabBarBase::Button : public QAbstractButton {
public:
    Button(PageTabBarBase* bar, std::size_t index)
        : QAbstractButton(bar), bar_(bar), index_(index), hovering_(new Hovering(this, [this] { update(); }))
    {
        // Checked stands for selected, so screen readers say which tab is chosen.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        FocusRings::add(*this, [this] { return ring(); });
        connect(this, &QAbstractButton::clicked, this, [this] { bar_->tabPicked(index_); });
    }

    Hovering& hovering() { return *hovering_; }
    double hoverAmount() const { return hovering_->amount(); }

    // For pictures: the ring the keyboard's focus shows, drawn with the tab.
    void showFocus(bool shown)
    {
        if (shown == pictureFocus_) return;
        pictureFocus_ = shown;
        update();
    }

    FocusRing ring() const
    {
        const auto ring = Geometry::focusRing(width());
        FocusRing shared = focusRingAlong(QRectF(ring.x, ring.y, ring.width, ring.height), ring.radius, bar_->palette_);
        shared.width = Geometry::focusRingLine;
        return shared;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Tab& tab = bar_->tabs_[index_];
        const double selected = bar_->selectedAmount(index_);
        const QColor color = bar_->tabForeground(index_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = iconSide();
        const double middle = height() / 2.0;
        if (pictureFocus_) FocusRings::paint(painter, ring());
        // The symbol leads the title; the title reads the right way.
        Mirror::mirrorShapes(painter, *this);
        Symbols::paint(painter, tab.icon, QRectF(Geometry::tabPadding, middle - side / 2, side, side), color);
        // The title's weight moves from regular to medium as the tab is
        // selected: the two weights cross-fade, each centred on the title's
        // place (whose width moves between theirs), so they part least.
        const double left = Geometry::tabPadding + side + Geometry::iconSpacing;
        const QFontMetricsF regular(titleFont(false), painter.device());
        const QFontMetricsF medium(titleFont(true), painter.device());
        const double titleWidth = Geometry::blendedWidth(regular.horizontalAdvance(tab.title),
                                                         medium.horizontalAdvance(tab.title), selected);
        for (const bool isMedium : {false, true}) {
            const double share = isMedium ? selected : 1 - selected;
            if (share <= 0) continue;
            const QFontMetricsF& metrics = isMedium ? medium : regular;
            painter.setOpacity(share);
            painter.setFont(titleFont(isMedium));
            painter.setPen(color);
            Mirror::drawText(painter,
                             QPointF(left + (titleWidth - metrics.horizontalAdvance(tab.title)) / 2,
                                     middle - metrics.height() / 2 + metrics.ascent()),
                             tab.title);
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Towards the arrow on screen: in a right-to-left bar the next tab lies to the left.
            const bool towardsEnd = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
            const std::size_t count = bar_->buttons_.size();
            if (towardsEnd && index_ + 1 < count) bar_->buttons_[index_ + 1]->setFocus(Qt::TabFocusReason);
            if (!towardsEnd && index_ > 0) bar_->buttons_[index_ - 1]->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Not the bar's: the page around it may scroll.
            event->ignore();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

private:
    PageTabBarBase* bar_;
    std::size_t index_;
    Hovering* hovering_;
    bool pictureFocus_ = false;
};

// Over the tabs: the selected tab's underline and the full-width hairline.
class PageTabBarBase::Overlay : public QWidget {
public:
    explicit Overlay(PageTabBarBase* bar) : QWidget(bar), bar_(bar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (const auto underline = bar_->underlineSpan()) {
            const QRectF rect = Mirror::rect(*bar_, QRectF(underline->x, Geometry::tabHeight - Geometry::underlineHeight,
                                                            underline->width, Geometry::underlineHeight));
            painter.fillPath(continuousRoundedRect(rect, Geometry::underlineRadius), bar_->palette_.violet);
        }
        painter.fillRect(QRectF(0, height() - 1.0, width(), 1.0), bar_->palette_.hairline);
    }

private:
    PageTabBarBase* bar_;
};

PageTabBarBase::PageTabBarBase(const Palette& palette, const QString& label, QWidget* parent)
    : QWidget(parent), palette_(palette), overlay_(nullptr), slide_(1, [this] {
          // The tabs' widths follow their titles' weights, so the row moves too.
          if (overlay_) relayout();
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
    for (Button* button : buttons_) {
        button->update();
        FocusRings::moved(*button);
    }
    overlay_->update();
}

void PageTabBarBase::setTabs(std::vector<Tab> tabs, std::optional<std::size_t> selected)
{
    for (Button* button : buttons_) delete button;
    buttons_.clear();
    tabs_ = std::move(tabs);
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        auto* button = new Button(this, index);
        button->setAccessibleName(tabs_[index].title);
        buttons_.push_back(button);
    }
    overlay_->raise();
    selected_ = selected && *selected < tabs_.size() ? selected : std::nullopt;
    previous_.reset();
    slideFrom_.reset();
    moving_ = false;
    slide_.set(1);
    relayout();
}

void PageTabBarBase::selectIndex(std::optional<std::size_t> index, bool animated)
{
    if (index && *index >= tabs_.size()) index.reset();
    const auto from = underlineSpan();
    // Taken over mid-move, the tab that was gaining the selection is the one that loses it now.
    const auto previous = selected_;
    selected_ = index;
    if (animated && previous != index) {
        previous_ = previous;
        slideFrom_ = index ? from : std::nullopt;
        moving_ = true;
        slide_.set(0);
        slide_.animateTo(1, Motion::snappy);
    } else if (!animated) {
        previous_.reset();
        slideFrom_.reset();
        moving_ = false;
        slide_.set(1);
    }
    relayout();
    overlay_->update();
}

double PageTabBarBase::transition() const { return moving_ ? slide_.value() : 1; }

double PageTabBarBase::selectedAmount(std::size_t index) const
{
    return Geometry::selectedAmount(index, previous_, selected_, transition());
}

QColor PageTabBarBase::tabForeground(std::size_t index) const
{
    const double hover = index < buttons_.size() ? buttons_[index]->hoverAmount() : 0;
    return Geometry::tabForeground(palette_, selectedAmount(index), hover);
}

std::vector<double> PageTabBarBase::contentWidths() const
{
    std::vector<double> widths;
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        const double regular = QFontMetricsF(titleFont(false)).horizontalAdvance(tabs_[index].title);
        const double medium = QFontMetricsF(titleFont(true)).horizontalAdvance(tabs_[index].title);
        widths.push_back(iconSide() + Geometry::iconSpacing +
                         Geometry::blendedWidth(regular, medium, selectedAmount(index)));
    }
    return widths;
}

std::vector<Geometry::Span> PageTabBarBase::spans() const { return Geometry::tabSpans(contentWidths()); }

std::optional<Geometry::Span> PageTabBarBase::underlineSpan() const
{
    const auto target = Geometry::underline(spans(), selected_);
    if (!target) return std::nullopt;
    if (!slideFrom_) return target;
    return Geometry::between(*slideFrom_, *target, transition());
}

QWidget* PageTabBarBase::tabButton(std::size_t index) const
{
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

void PageTabBarBase::showHovered(std::size_t index, bool hovered)
{
    if (index < buttons_.size()) buttons_[index]->hovering().setHovering(hovered, false);
}

void PageTabBarBase::showFocused(std::size_t index, bool focused)
{
    if (index < buttons_.size()) buttons_[index]->showFocus(focused);
}

QSize PageTabBarBase::sizeHint() const
{
    const auto all = spans();
    const double width = all.empty() ? 0 : all.back().x + all.back().width;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(Geometry::tabHeight));
}

QSize PageTabBarBase::minimumSizeHint() const { return QSize(0, static_cast<int>(Geometry::tabHeight)); }

void PageTabBarBase::relayout()
{
    const auto all = spans();
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        // Whole pixels for the buttons' frames; the painted underline keeps the exact span.
        const int left = static_cast<int>(std::floor(all[index].x));
        const int right = static_cast<int>(std::ceil(all[index].x + all[index].width));
        // The first tab sits at the leading edge: at the right in a right-to-left layout.
        buttons_[index]->setGeometry(Mirror::rect(*this, QRect(left, 0, right - left, static_cast<int>(Geometry::tabHeight))));
        buttons_[index]->setChecked(selected_ == index);
        buttons_[index]->update();
    }
    overlay_->setGeometry(rect());
    updateGeometry();
}

void PageTabBarBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace Pelloran
