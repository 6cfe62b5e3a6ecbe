#pragma once

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/widgetviews/WidgetText.h"

#include <string>

namespace Pelloran {

// The style of every widget caption (stat captions, "Volumes", the large
// widget's list caption): 9.5 pt medium monospaced, in capitals, tracked by
// 1 point where the language allows it, in `ink3`, one line.
WidgetTextStyle widgetCaptionStyle(const Palette& palette);
WidgetText* widgetCaption(const std::string& text, const Palette& palette, QWidget* parent = nullptr);

// A one-line text in the widget's sans face.
WidgetTextStyle widgetTextStyle(double points, FontWeight weight, const QColor& color, double minimumScale = 1,
                                int lineLimit = 1);
WidgetText* widgetText(const std::string& text, const WidgetTextStyle& style, QWidget* parent = nullptr);

} // namespace Pelloran
