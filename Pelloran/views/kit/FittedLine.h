#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

namespace Pelloran {

// A large figure on one line with tabular digits (each digit as wide as the
// widest), such as a page's key figures: given less width than it needs, it
// shrinks, down to `minimumScale` of its size, and only then ends in an
// ellipsis. Its width never holds its row apart; its height is the line's at
// full size. Plain text: no markup, no mnemonics.
class FittedLine : public QWidget {
public:
    FittedLine(const QString& text, const QFont& font, const QColor& color, double tracking = 0,
               double minimumScale = 0.6, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The width the text takes at full size.
    double naturalWidth() const;
    // The scale the text is drawn at in a width: 1 when it fits, else the
    // width over its natural width, never below the minimum scale.
    double scaleIn(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
    double tracking_;
    double minimumScale_;
};

} // namespace Pelloran
