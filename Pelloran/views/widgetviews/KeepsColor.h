#pragma once

#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <optional>

namespace Pelloran {

// The size a part takes on its own: its size hint, within its least and most
// sizes (a part of fixed size may give no hint).
QSize idealSize(const QWidget& part);

// Whether a part that carries meaning in its colours is drawn as a picture of
// itself, so that it keeps them: only while the desktop tints the widget in
// an accent colour and the person allowed full colour.
bool keepsOwnColors(WidgetRenderingMode mode, bool allowsFullColor);

// Wraps such a part (a health meter, the health ring, the logo, a coloured
// tag). While the widget is tinted and full colour is allowed, the part is
// drawn once into a picture at the screen's scale, in the environment's
// colour scheme and the application's layout direction, and the picture is
// shown in its place, named for screen readers by `label` (hidden from them
// without one). Otherwise the part itself is shown and follows the tint.
class KeepsColor : public QWidget {
public:
    KeepsColor(std::optional<QString> label, QWidget* content, const WidgetEnvironment& environment,
               QWidget* parent = nullptr);

    bool showsPicture() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    QWidget* content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    QImage picture_;
};

} // namespace Pelloran
