#pragma once

#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

#include <string>

namespace Pelloran {

// The one view that draws a widget entry, in the desktop widget and in the
// application alike: the placeholder when the entry has no drives and no
// drive to show, else the layout of the family (small, medium, anything else
// large). It passes the entry's full-colour choice down to every part and
// opens the shown drive in the application when clicked outside its buttons
// and rows (only where the environment's controls are on). Drawn without
// margin, backdrop or corners, in whatever size it is given.
class HealthWidgetView : public QWidget {
public:
    HealthWidgetView(const HealthEntry& entry, WidgetFamily family, const WidgetEnvironment& environment,
                     QWidget* parent = nullptr);

    // Where a click on the widget leads: the shown drive's link, else the
    // chosen key's, else the application itself ("pelloran://drive").
    static std::string tapLink(const HealthEntry& entry);
    bool showsPlaceholder() const { return placeholder_; }
    QWidget* content() const { return content_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string link_;
    WidgetEnvironment environment_;
    bool placeholder_ = false;
    QWidget* content_ = nullptr;
};

} // namespace Pelloran
