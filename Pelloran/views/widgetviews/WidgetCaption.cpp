/*
 * Pairs each text look, caption or plain, with a function that makes the WidgetText for it.
 */
#include "Pelloran/views/widgetviews/WidgetCaption.h"

namespace Pelloran {

WidgetTextStyle widgetCaptionStyle(const Palette& palette)
{
    WidgetTextStyle style;
    style.font = Fonts::monospaced(9.5, FontWeight::medium);
    style.color = palette.ink3;
    // The style makes the capitals, so callers pass captions in ordinary case.
    style.upperCase = true;
    style.tracking = 1;
    return style;
}

WidgetText* widgetCaption(const std::string& text, const Palette& palette, QWidget* parent)
{
    return new WidgetText(QString::fromStdString(text), widgetCaptionStyle(palette), parent);
}

WidgetTextStyle widgetTextStyle(double points, FontWeight weight, const QColor& color, double minimumScale, int lineLimit)
{
    WidgetTextStyle style;
    style.font = Fonts::system(points, weight);
    style.color = color;
    style.minimumScale = minimumScale;
    style.lineLimit = lineLimit;
    return style;
}

// Without a parent the caller owns the widget until a layout or another widget takes it in.
WidgetText* widgetText(const std::string& text, const WidgetTextStyle& style, QWidget* parent)
{
    return new WidgetText(QString::fromStdString(text), style, parent);
}

} // namespace Pelloran
