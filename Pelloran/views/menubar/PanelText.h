#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

namespace Pelloran {

// One line of plain text in the tray panel (never read as markup, so device
// names pass unchanged). Short of room it shrinks its font down to the
// minimum scale, then ends with an ellipsis. Digits may be drawn tabular
// (all as wide as the widest), for figures that change in place.
class PanelText : public QWidget {
public:
    PanelText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const QColor& color() const { return color_; }
    void setColor(const QColor& color);
    void setMinimumScale(double scale);
    void setTabular(bool tabular);
    void setTrailing(bool trailing);
    // Letter spacing after every character, in points.
    void setTracking(double points);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double naturalWidth(const QFont& font) const;

    QString text_;
    QFont font_;
    QColor color_;
    double minimumScale_ = 1;
    bool tabular_ = false;
    bool trailing_ = false;
    double tracking_ = 0;
};

} // namespace Pelloran
