#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/widgetviews/KeepsColor.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// The tiny orange capsule "NOT CONNECTED" that takes a health meter's place
// when the drive a widget was set up for is not plugged in. It keeps its
// orange when the desktop tints the widget. For a drive the person hid in
// the application it reads "HIDDEN" instead.
KeepsColor* makeAwayTag(const WidgetEnvironment& environment, bool hidden = false, QWidget* parent = nullptr);

// For a chosen drive that is away and was never seen: the tag, the drive's
// name as configured ("Your drive" without one) and a line saying it shows
// up once plugged in (or, for a hidden drive, once shown again).
class NotConnectedNote : public QWidget {
public:
    NotConnectedNote(const std::optional<std::string>& name, const WidgetEnvironment& environment, bool hidden = false,
                     QWidget* parent = nullptr);
};

} // namespace Pelloran
