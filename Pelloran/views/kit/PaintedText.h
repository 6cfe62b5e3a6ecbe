#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtCore/QString>

#include <string>

class QPainter;

// Plain text painted onto a canvas (the Health data page's panels and the
// readout, the scan's views, the shared images): wrapped to a width where
// LineBreaks lets a line break, as every view's text wraps, at most a number
// of lines (the last one cut with an ellipsis), never read as markup. The
// panels paint their rows themselves, so one page with hundreds of log rows
// is a handful of widgets.
namespace Pelloran::PaintedText {

// A text as a panel shows it.
struct Style {
    QFont font;
    QColor color;
    double lineSpacing = 0;
    int maxLines = 0; // 0: as many as it needs
};

// The height the text takes wrapped to the width.
double height(const QString& text, const Style& style, double width);
// Paints it from the top left; returns its height.
double paint(QPainter& painter, const QString& text, const Style& style, const QPointF& topLeft, double width,
             Qt::Alignment alignment = Qt::AlignLeft);
// The distance from the top of the text to its first baseline.
double firstBaseline(const Style& style);
// The width the text takes on one line.
double naturalWidth(const QString& text, const QFont& font);

// A text of the model as Qt holds it (UTF-8 in).
inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// A caption as shown: in capitals where the running language has them (LanguageLook::capitals).
QString caption(const std::string& text);
// The small monospaced caption face, letter-spaced where the language allows.
QFont captionFont(double tracking = 1.4);
// A face letter-spaced where the language allows.
QFont tracked(QFont font, double tracking);

} // namespace Pelloran::PaintedText
