#pragma once

#include "Pelloran/state/widgetmodel/WidgetFamily.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QDialog>

#include <functional>

namespace Pelloran {

// Where a person picks a widget to put on the desktop: the one widget,
// "Drive health", with its description, drawn from the sample drives in each
// of its sizes, each with a button that adds it.
class WidgetGallery : public QDialog {
public:
    WidgetGallery(ColorScheme scheme, std::function<void(WidgetFamily)> add, QWidget* parent = nullptr);
};

} // namespace Pelloran
