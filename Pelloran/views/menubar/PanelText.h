#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <optional>

namespace Pelloran {

// One line of plain text in the tray panel (never read as markup, so device
// names pass unchanged). Short of room it shrinks its font down to the
// minimum scale, then ends with an ellipsis; a line that holds a name
// (setSentence) cuts the name instead and keeps its words. Digits may be
// drawn tabular (all as wide as the widest), for figures that change in place.
class PanelText : public QWidget {
public:
    PanelText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // A line that holds a name, which gives way where the line is short of room (nameGivesWay).
    void setSentence(const NamedSentence& sentence);
    // The line as drawn at the present width.
    QString shownText() const;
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
    double naturalWidth(const QFont& font) const { return widthOf(text_, font); }
    double widthOf(const QString& text, const QFont& font) const;
    // The font shrunk as far as the room asks and the style allows.
    QFont fittedFont() const;

    QString text_;
    std::optional<NamedSentence> sentence_;
    QFont font_;
    QColor color_;
    double minimumScale_ = 1;
    bool tabular_ = false;
    bool trailing_ = false;
    double tracking_ = 0;
};

} // namespace Pelloran
