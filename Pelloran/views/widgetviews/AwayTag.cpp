/*
 * Draws a small orange capsule that tags a drive as hidden or not connected, and builds the note
 * that sets this tag above the drive's name and a sentence of explanation. The capsule measures
 * its text once, on construction, and keeps that size, so another text or color scheme needs a new
 * tag. One `hidden` flag chooses the wording of both tag and sentence.
 */
#include "Pelloran/views/widgetviews/AwayTag.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace Pelloran {

namespace {

constexpr double horizontalPadding = 5;
constexpr double verticalPadding = 1.5;

class AwayTagFace : public QWidget {
public:
    AwayTagFace(const QString& text, const Palette& palette) : palette_(palette)
    {
        style_.font = Fonts::monospaced(8.5, FontWeight::semibold);
        style_.color = palette.orange;
        style_.upperCase = true;
        style_.tracking = 0.8;
        text_ = text;
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The style must be complete before this, since capitals and tracking widen the text. The
        // temporary widget serves only to measure it.
        const QSize textSize = WidgetText(text_, style_).sizeHint();
        // Text 40 by 11 gives a tag 50 by 14. Rounding the height up keeps it from losing a
        // fraction if the vertical padding changes.
        setFixedSize(textSize.width() + static_cast<int>(2 * horizontalPadding),
                     static_cast<int>(std::ceil(textSize.height() + 2 * verticalPadding)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
        paintFittedText(painter, inner, fitText(text_, style_, inner.width()), style_);
        // A 1-point border along the inside of the capsule.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A pen is centered on its path, so the half-point inset puts the whole stroke inside the
        // widget, where its outer half isn't clipped.
        painter.setPen(QPen(withOpacity(palette_.orange, 0.3), 1));
        painter.setBrush(Qt::NoBrush);
        // Half the height as radius makes the ends round: a tag 14 high has an outline of 13 and a
        // radius of 6.5.
        painter.drawPath(continuousRoundedRect(outline, outline.height() / 2));
    }

private:
    Palette palette_;
    WidgetTextStyle style_;
    QString text_;
};

} // namespace

KeepsColor* makeAwayTag(const WidgetEnvironment& environment, bool hidden, QWidget* parent)
{
    // The qualifier is needed: the variable being declared already hides the function of the same
    // name.
    const QString text = QString::fromStdString(Pelloran::text(hidden ? "widget.tag.hidden" : "widget.tag.notConnected"));
    return new KeepsColor(text, new AwayTagFace(text, Palette(environment.scheme)), environment, parent);
}

NotConnectedNote::NotConnectedNote(const std::optional<std::string>& name, const WidgetEnvironment& environment,
                                   bool hidden, QWidget* parent)
    : QWidget(parent)
{
    const Palette palette(environment.scheme);
    Stack stack(Stack::Axis::vertical, 4, Qt::AlignLeft, this);
    stack.add(makeAwayTag(environment, hidden));
    // Only a missing name is replaced; an empty one is passed on as it is.
    stack.fill(widgetText(name ? *name : text("Your drive"), widgetTextStyle(15, FontWeight::regular, palette.ink)));
    stack.fill(widgetText(text(hidden ? "You hid this drive in Pelloran. Show it there again to see it here."
                                      : "Pelloran shows it here when it’s plugged in."),
                          widgetTextStyle(11.5, FontWeight::regular, palette.ink2, 1, 2)));
}

} // namespace Pelloran
