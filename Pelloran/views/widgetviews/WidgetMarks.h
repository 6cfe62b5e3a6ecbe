#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/widgetviews/KeepsColor.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// The five-bar signal meter of a tier, with the tier's name beside it when
// `showsLabel`, at a scale of its nominal size; it keeps its colours when the
// desktop tints the widget. Read as "Healthy, signal 5 of 5".
KeepsColor* makeWidgetMeter(Tier tier, bool showsLabel, double scale, const WidgetEnvironment& environment,
                            QWidget* parent = nullptr);
// What a screen reader says for a meter of the tier.
QString widgetMeterLabel(Tier tier);

// The health ring of a drive, `size` points across, its number inside and no
// caption. Read as "Health 87 of 100", or "No health data" without a score.
KeepsColor* makeWidgetCore(const DriveSummary& drive, double size, const WidgetEnvironment& environment,
                           QWidget* parent = nullptr);
QString widgetCoreLabel(const DriveSummary& drive);

// The logo in the brand's gradient, fitted into width × height points; not
// read by screen readers.
KeepsColor* makeBrandFalcon(double width, double height, const WidgetEnvironment& environment,
                            QWidget* parent = nullptr);

// The logo's outline filled in one colour, even-odd, fitted and centred in
// width × height points (the marks beside stats and on the placeholder).
QWidget* makeLogoMark(const QColor& color, double width, double height, QWidget* parent = nullptr);

} // namespace Pelloran
