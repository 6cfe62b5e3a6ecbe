/*
 * Hands links and refresh requests to the caller's function when one is set, and otherwise to the
 * default, so one request never runs both.
 */
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include "Pelloran/state/widgetmodel/RefreshWidgetIntent.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace Pelloran {

void WidgetEnvironment::open(const std::string& link) const
{
    if (openLink) {
        openLink(link);
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
}

void WidgetEnvironment::askRefresh() const
{
    if (refresh) {
        refresh();
        return;
    }
    RefreshWidgetIntent{}.perform();
}

} // namespace Pelloran
