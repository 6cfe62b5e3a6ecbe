#pragma once

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QFont>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

// Where a view's text is drawn, recorded without drawing it: each run of
// text with its line box, the ink its glyphs put down and the box it was
// clipped to. The text check judges these runs.
namespace Pelloran::TextRuns {

struct Run {
    QString text;
    QFont font;
    bool rightToLeft = false;
    QString widget;
    QRectF inWidget; // the run's line box: its advance across, the ascent and descent of its faces up and down
    QRectF ink;      // where its glyphs put ink, in the painting widget's coordinates
    QRectF box;      // the painting widget's rectangle, cut to the painter's clip and to its parents'
    QRectF inView;   // the line box in the recorded view's coordinates
    QRectF inkInView; // the ink in the recorded view's coordinates
    const QWidget* painter = nullptr; // the widget that drew the run; none for a canvas
};

// Every run of text the widget and its children draw, placed in the widget's
// coordinates. A child drawn through a graphics effect is recorded as drawn alone.
std::vector<Run> recorded(QWidget& widget);
// Every run of text a canvas paints straight onto a picture of `size` points.
std::vector<Run> recorded(QSize size, const std::function<void(QPainter&)>& paint);

// A widget's class, C++ type and object name, for a fault's report.
QString nameOf(const QWidget* widget);
// `rect`, in the coordinates of `widget`, placed in those of `root`, its ancestor.
QRectF inView(const QWidget& root, const QWidget* widget, const QRectF& rect);

} // namespace Pelloran::TextRuns
