#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <optional>

class QPainter;

namespace Pelloran {

// How a widget line is set: its font and colour, how many lines it may take,
// how far it may shrink before it is cut, and whether it is shown in
// capitals, tracked, or with digits of one width.
struct WidgetTextStyle {
    QFont font;
    QColor color;
    int lineLimit = 1;
    double minimumScale = 1;   // shrinks down to this share of its size before it is cut
    bool upperCase = false;
    double tracking = 0;       // points after every character
    bool tabularDigits = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// How a text fits a width: the scale it is drawn at, and the lines it is
// drawn as (cut with an ellipsis when even the smallest scale is too wide).
struct WidgetTextFit {
    double scale = 1;
    QStringList lines;
    bool cut = false; // a line ends with an ellipsis that is not the text's own
};

// The text as shown: in capitals when the style says so.
QString shownText(const QString& text, const WidgetTextStyle& style);
// The font at a scale, with the style's tracking scaled along.
QFont scaledFont(const WidgetTextStyle& style, double scale);
// The width of one line in a font: its letters' advances and the tracking
// between them (none after the last letter, where nothing is drawn).
double lineWidth(const QString& line, const QFont& font, const WidgetTextStyle& style);
// Fits the text into the width: at full size when it fits in its line limit,
// else at the largest scale (not below the minimum) at which it fits, else
// at the minimum, cut.
WidgetTextFit fitText(const QString& text, const WidgetTextStyle& style, double width);
// Fits parts that read as one line of pieces ("98% life left ·
// about 6 years left"): as one line when it fits, shrunk as the style
// allows; else each part on a line of its own, all at the largest scale at
// which each fits, so that the joined line is never cut inside a part.
WidgetTextFit fitParts(const QStringList& parts, const WidgetTextStyle& style, double width);
// The parts as one line, made by the one joiner of lines of pieces.
QString joinedParts(const QStringList& parts);
// Fits a line that holds a name as `fitText` fits it, except that where it
// would be cut even at its smallest, its name gives way (nameGivesWay) and
// its words stay whole.
WidgetTextFit fitSentence(const NamedSentence& sentence, const WidgetTextStyle& style, double width);

// One widget text: plain text (device names pass through unchanged, never as
// markup), one line unless the style allows more.
class WidgetText : public QWidget {
public:
    WidgetText(const QString& text, const WidgetTextStyle& style, QWidget* parent = nullptr);
    // Parts shown as one line of pieces, or one a line where that line would be cut (fitParts).
    WidgetText(const QStringList& parts, const WidgetTextStyle& style, QWidget* parent = nullptr);
    // A line that holds a name, which gives way where the line is short of room (fitSentence).
    WidgetText(const NamedSentence& sentence, const WidgetTextStyle& style, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const WidgetTextStyle& style() const { return style_; }
    // What the text looks like at its present width.
    WidgetTextFit fit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its height follows its width when it may take several lines, or when its
    // parts go onto lines of their own where the joined line would be cut.
    bool hasHeightForWidth() const override { return style_.lineLimit > 1 || parts_.size() > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    std::optional<NamedSentence> sentence_;
    QStringList parts_;
    int partLines_ = 1; // the lines the parts took at the width last given
    WidgetTextStyle style_;
};

// Draws fitted lines from the top of the rectangle, each aligned in its width.
void paintFittedText(QPainter& painter, const QRectF& rect, const WidgetTextFit& fit, const WidgetTextStyle& style);

} // namespace Pelloran
