/*
 * Lays out a symbol, a title above its advice and an optional button in one row, and paints the
 * tinted box behind them. The box and symbol colours come from look(), worked out from tone_ and
 * scheme_ at each call, so no stored look can go stale. The child widgets keep the colours they
 * were handed, so a change of scheme has to pass new ones to each of them as well as repaint the
 * box.
 */
#include "Pelloran/views/kit/NoticeCallout.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace Pelloran {

void paintCalloutBox(QPainter& painter, const QRectF& rect, const CalloutLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, calloutCornerRadius), look.fill);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.border, 1));
    // A pen 1 wide covers half a unit on each side of its path, so an inset of 0.5 keeps the whole
    // line inside the rectangle.
    painter.drawPath(insetContinuousRoundedRect(rect, calloutCornerRadius, 0.5));
    painter.restore();
}

// The notice's symbol, 15 pt in a frame 20 pt wide; not read by screen readers.
class NoticeCallout::Symbol : public QWidget {
public:
    Symbol(QString name, QColor color, QWidget* parent) : QWidget(parent), name_(std::move(name)), color_(color)
    {
        setFixedWidth(20);
        // Rounded up, as a widget's height is whole: a fraction cut off here could clip the
        // symbol.
        setMinimumHeight(static_cast<int>(std::ceil(Symbols::side(15))));
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double side = Symbols::side(15);
        const QRectF square(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        Symbols::paint(painter, name_.toStdString(), square, color_);
    }

public:
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

private:
    QString name_;
    QColor color_;
};

NoticeCallout::NoticeCallout(const QString& title, const QString& advice, const QString& symbol, Tone tone,
                             const std::optional<QString>& actionLabel, std::function<void()> action,
                             ColorScheme scheme, QWidget* parent)
    : WrappedHeightWidget(parent), tone_(tone), scheme_(scheme), symbolName_(symbol)
{
    const Palette palette(scheme);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    // look() reads tone_ and scheme_, which the initialiser list has already set by now.
    symbol_ = new Symbol(symbol, look().accent, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    title_ = new TextBlock(title, Fonts::system(13, FontWeight::semibold), palette.ink, 0, this);
    advice_ = new TextBlock(advice, Fonts::system(12, FontWeight::regular), palette.ink2, 1.5, this);
    column->addWidget(title_);
    column->addWidget(advice_);
    row->addLayout(column, 1);

    // The flexible space of at least 8 pt between the texts and the button;
    // the texts' column takes what the row has left, so the button sits trailing.
    row->addSpacing(8);
    if (actionLabel) {
        button_ = new StyledButton(*actionLabel, ButtonStyle::secondary, false, scheme, this);
        // The button's connection owns the action from here on; an empty function is allowed and
        // makes the click do nothing.
        connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
        row->addWidget(button_, 0, Qt::AlignVCenter);
    }
    setAccessibleName(title);
    setAccessibleDescription(advice);
}

void NoticeCallout::setColorScheme(ColorScheme scheme)
{
    // Stored before anything else, since the look() call below and the next paint both take their
    // colours from it.
    scheme_ = scheme;
    const Palette palette(scheme);
    symbol_->setColor(look().accent);
    title_->setColor(palette.ink);
    advice_->setColor(palette.ink2);
    // A callout built without an action label has no button, and button_ stays null.
    if (button_) button_->setColorScheme(scheme);
    update();
}

void NoticeCallout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCalloutBox(painter, QRectF(rect()), look());
}

} // namespace Pelloran
