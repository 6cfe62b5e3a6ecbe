/*
 * Draws a card as two cached layers with its children in between: the card paints the fill, and a
 * child widget of the same size paints the border on top. Each cache is handed just a size and a
 * painting routine, so a palette change must invalidate both explicitly. New children stack above
 * older ones, so the card raises the border again whenever a child is added or polished, and after
 * a resize.
 */
#include "Pelloran/views/kit/CardSurface.h"

#include "Pelloran/views/kit/Shapes.h"

#include <QtCore/QChildEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace Pelloran {

void paintCardFill(QPainter& painter, const QRectF& rect, const Palette& palette, double radius)
{
    if (rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, radius), palette.panel);
    painter.restore();
}

void paintCardBorder(QPainter& painter, const QRectF& rect, const Palette& palette, double radius)
{
    if (rect.isEmpty()) return;
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    edge.setColorAt(0, palette.edgeHi);
    edge.setColorAt(0.5, palette.edgeLo);
    edge.setColorAt(1, palette.edgeLo);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(edge), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // The pen is 1 wide and centred on its path, so a path 0.5 inside puts the stroke's outer edge
    // exactly on the rectangle.
    painter.drawPath(insetContinuousRoundedRect(rect, radius, 0.5));
    painter.restore();
}

// The border lies over the card's children: a transparent sibling of them,
// kept on top and out of the way of the pointer.
class CardSurface::Border : public QWidget {
public:
    explicit Border(CardSurface* card) : QWidget(card), card_(card)
    {
        // The overlay covers the whole card, so without this it would take the clicks meant for
        // the children beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void invalidate()
    {
        stroke_.invalidate();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF area(rect());
        stroke_.paint(painter, area.size(),
                      [&](QPainter& into) { paintCardBorder(into, area, card_->palette_, card_->radius_); });
    }

private:
    CardSurface* card_;
    PaintCache stroke_; // laid over a child's every frame
};

CardSurface::CardSurface(const Palette& palette, double radius, QWidget* parent)
    : QWidget(parent), palette_(palette), radius_(radius), border_(nullptr)
{
    // Creating the border sends the card a child event before this assignment is done. border_
    // must already be null at that point, because childEvent tests it before raising.
    border_ = new Border(this);
    border_->setGeometry(rect());
}

void CardSurface::setTheme(const Palette& palette)
{
    palette_ = palette;
    fill_.invalidate();
    update();
    border_->invalidate();
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area(rect());
    fill_.paint(painter, area.size(), [&](QPainter& into) { paintCardFill(into, area, palette_, radius_); });
}

void CardSurface::resizeEvent(QResizeEvent* event)
{
    border_->setGeometry(rect());
    border_->raise();
    QWidget::resizeEvent(event);
}

void CardSurface::childEvent(QChildEvent* event)
{
    // A child added later would otherwise stack above the border.
    if ((event->added() || event->polished()) && border_ && event->child() != border_) border_->raise();
    QWidget::childEvent(event);
}

} // namespace Pelloran
