/*
 * Picks one content view for a widget entry and turns a left click on it into a link. The link is
 * worked out once, while the view is built, and kept in link_; the mouse handlers later read only
 * that and environment_. The press has to be accepted first, so that the release comes back to
 * this view and can open the link.
 */
#include "Pelloran/views/widgetviews/HealthWidgetView.h"

#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/views/widgetviews/FamilyViews.h"
#include "Pelloran/views/widgetviews/WidgetPlaceholder.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>

namespace Pelloran {

std::string HealthWidgetView::tapLink(const HealthEntry& entry)
{
    const auto shown = entry.shownDrive();
    if (!shown) return deepLink(DeepLinkHost::drive, entry.choice.driveKey);
    // The shown drive by the key it was chosen under where that names it
    // (drives that share a known key are told apart by it), else by the
    // text that names it alone.
    const bool chosenNamesIt = entry.choice.driveKey && SameDrive::answersTo(*shown, *entry.choice.driveKey);
    return deepLink(DeepLinkHost::drive, chosenNamesIt ? *entry.choice.driveKey : entry.linkKey(*shown));
}

HealthWidgetView::HealthWidgetView(const HealthEntry& entry, WidgetFamily family, const WidgetEnvironment& environment,
                                   QWidget* parent)
    : QWidget(parent), link_(tapLink(entry)), environment_(environment)
{
    // Set before the content is made, because the parts are handed environment_ and take the
    // colour choice from it.
    environment_.allowsFullColor = entry.choice.fullColor;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An entry with drives but none to show still goes to its family's view, since the large one
    // can list them without featuring any.
    placeholder_ = entry.drives.empty() && !entry.shownDrive();
    if (placeholder_) {
        content_ = new WidgetPlaceholder(entry, environment_);
    } else if (family == WidgetFamily::systemSmall) {
        content_ = new SmallHealthWidget(entry, environment_);
    } else if (family == WidgetFamily::systemMedium) {
        content_ = new MediumHealthWidget(entry, environment_);
    } else {
        content_ = new LargeHealthWidget(entry, environment_);
    }
    layout->addWidget(content_);
    if (environment_.controls) setCursor(Qt::PointingHandCursor);
}

void HealthWidgetView::mousePressEvent(QMouseEvent* event)
{
    if (!environment_.controls || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
}

void HealthWidgetView::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the view before letting go opens nothing.
    if (!environment_.controls || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    environment_.open(link_);
}

} // namespace Pelloran
