/*
 * Puts a widget's content over its backdrop at a fixed size with rounded corners. On screen the
 * frame paints only the backdrop and its child view draws above it, while picture() renders both
 * into an image. Tier and scheme are taken once, in the constructor, so a new entry needs a new
 * frame.
 */
#include "Pelloran/views/widgetviews/WidgetFrame.h"

#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/widgetviews/HealthWidgetView.h"
#include "Pelloran/views/widgetviews/WidgetBackdrop.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace Pelloran {

QSize WidgetFrame::familySize(WidgetFamily family)
{
    const int width = family == WidgetFamily::systemSmall ? 160 : 344;
    // Small is 160 by 160 and medium 344 by 160; any other family gets 344 by 344.
    const int height = family == WidgetFamily::systemSmall || family == WidgetFamily::systemMedium ? 160 : 344;
    return QSize(width, height);
}

WidgetFrame::WidgetFrame(const HealthEntry& entry, WidgetFamily family, const WidgetEnvironment& environment,
                         QWidget* parent)
    : QWidget(parent), tier_(entry.backdropTier(family)), scheme_(environment.scheme)
{
    setFixedSize(familySize(family));
    // Leaves the corners outside the rounded clip see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    const int inset = static_cast<int>(margin);
    layout->setContentsMargins(inset, inset, inset, inset);
    view_ = new HealthWidgetView(entry, family, environment);
    layout->addWidget(view_);
}

void WidgetFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(continuousRoundedRect(QRectF(rect()), cornerRadius));
    paintWidgetBackdrop(painter, QRectF(rect()), tier_, scheme_);
}

QImage WidgetFrame::picture(double scale)
{
    ensurePolished();
    // A frame that was never shown has not been laid out, so the view gets its geometry here,
    // before it is drawn.
    if (layout()) layout()->activate();
    // The image is sized in pixels: 160 points at scale 2 make 320. The pixel ratio set next keeps
    // the drawing in points.
    QImage image(static_cast<int>(std::lround(width() * scale)), static_cast<int>(std::lround(height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    ShownDrawing::render(*this, image);
    // The content stays inside the margin, but a part drawn past it is cut at the corners too.
    QImage clipped(image.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.setDevicePixelRatio(scale);
    clipped.fill(Qt::transparent);
    QPainter painter(&clipped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(continuousRoundedRect(QRectF(rect()), cornerRadius));
    painter.drawImage(QPointF(0, 0), image);
    // Ended by hand, because the image is returned while the painter still exists.
    painter.end();
    return clipped;
}

} // namespace Pelloran
