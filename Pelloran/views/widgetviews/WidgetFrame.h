#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

namespace Pelloran {

class HealthWidgetView;

// One widget as the desktop shows it, where no desktop frames it (the
// application's previews and pictures, the widget process's own windows):
// the family's size, the entry's view inside 16 points of margin, the
// backdrop of the tier the entry gives for the family, all within 22-point
// continuous corners. Outside the corners nothing is drawn.
class WidgetFrame : public QWidget {
public:
    static constexpr double margin = 16;
    static constexpr double cornerRadius = 22;

    WidgetFrame(const HealthEntry& entry, WidgetFamily family, const WidgetEnvironment& environment,
                QWidget* parent = nullptr);

    // Small 160 × 160 points, medium 344 × 160, large and any other 344 × 344.
    static QSize familySize(WidgetFamily family);

    Tier backdropTier() const { return tier_; }
    HealthWidgetView* view() const { return view_; }

    // The frame drawn into a picture of `scale` pixels per point, clear outside its corners.
    QImage picture(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tier tier_;
    ColorScheme scheme_;
    HealthWidgetView* view_;
};

} // namespace Pelloran
