/*
 * Shows a part either live, through a layout, or as a picture of itself taken once in the
 * constructor. The choice is made there for good: a null picture_ means the live part, and
 * sizeHint and paintEvent both go by that. In both cases the part ends up a child of this widget
 * and is freed with it.
 */
#include "Pelloran/views/widgetviews/KeepsColor.h"

#include "Pelloran/views/kit/ShownDrawing.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace Pelloran {

QSize idealSize(const QWidget& part)
{
    // A plain widget without a layout hints -1 by -1. Fixed at 12 by 12, it is raised to 12 by its
    // minimum and stays there under its maximum.
    return part.sizeHint().expandedTo(part.minimumSize()).boundedTo(part.maximumSize()).expandedTo(QSize(0, 0));
}

bool keepsOwnColors(WidgetRenderingMode mode, bool allowsFullColor)
{
    return allowsFullColor && mode == WidgetRenderingMode::accented;
}

KeepsColor::KeepsColor(std::optional<QString> label, QWidget* content, const WidgetEnvironment& environment,
                       QWidget* parent)
    : QWidget(parent), content_(content)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!keepsOwnColors(environment.renderingMode, environment.allowsFullColor)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content_);
        if (label) content_->setAccessibleName(*label);
        return;
    }
    // The part's ideal size, drawn apart from the tree it stands in.
    content_->setParent(this);
    content_->setLayoutDirection(QGuiApplication::layoutDirection());
    content_->ensurePolished();
    // No layout sizes the part here, so it needs its size before the picture is measured from it.
    content_->resize(idealSize(*content_));
    const double scale = environment.displayScale > 0 ? environment.displayScale : 1;
    // Rounded up so that no part of a pixel is lost: 25 points at a scale of 1.5 make 37.5, hence
    // 38 pixels.
    picture_ = QImage(static_cast<int>(std::ceil(content_->width() * scale)),
                      static_cast<int>(std::ceil(content_->height() * scale)), QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(scale);
    picture_.fill(Qt::transparent);
    if (!picture_.isNull()) ShownDrawing::render(*content_, picture_);
    content_->hide();
    if (label) setAccessibleName(*label);
}

QSize KeepsColor::sizeHint() const
{
    // Turns pixels back into points: 38 at a scale of 1.5 are 25.3, rounded to 25.
    if (showsPicture()) return (QSizeF(picture_.size()) / picture_.devicePixelRatio()).toSize();
    return idealSize(*content_);
}

void KeepsColor::paintEvent(QPaintEvent*)
{
    if (!showsPicture()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture_);
}

} // namespace Pelloran
