#pragma once

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <string>
#include <vector>

class QWidget;

// Checks on a view laid out as it is shown, for the tests that render pages
// and panels to pictures.
namespace RenderChecks {

// Nothing of the view is cut off: every shown widget lies inside its parent,
// and all it draws past its own edges inside every widget that holds it up
// to the view (each cuts its children at its edges, so one hanging out is
// drawn in part), every wrapped text is as tall
// as its lines need at its width, and no run of text reaches past the widget
// that draws it or lies over another.
// `name` names the picture in the failures; `names` are the names the view
// holds (a drive's, a volume's), which may be cut at their end.
void expectWhole(QWidget& view, const std::string& name, const std::vector<QString>& names = {});

// Where each character of a one-line text is drawn in a paragraph of the
// given direction: the middle of its glyph, by its index in the text (NaN
// for a character that draws nothing, as a direction mark). Glyphs, not
// cursor positions: a cursor between two runs of different directions has
// two places.
std::vector<double> glyphCentres(const QString& text, const QFont& font, Qt::LayoutDirection direction);

// Where a view draws each character of its text, as glyphCentres places
// them: every run of text the view paints (one face, one direction), laid
// out in the direction it was drawn in and moved to where the view drew it.
// In painting order; characters that draw nothing (direction marks) are left
// out. A figure and its unit, drawn whole or in parts, are compared by these.
struct DrawnGlyph {
    QChar character;
    QPointF centre; // in the view's coordinates
};
std::vector<DrawnGlyph> drawnGlyphs(QWidget& view);

// The columns of a picture on white that hold ink (pixels darker than mid
// grey): its leftmost and rightmost; `right` is -1 in a picture without ink.
struct InkSpan {
    int left;
    int right;
};
InkSpan inkSpan(const QImage& image);

// The view as the screen shows it, at one pixel per point: shown as a window
// of its own, painted the way the running program paints its windows, and
// grabbed from the screen, on white. The view stays shown.
QImage onScreen(QWidget& view);

// How differently two pictures of one view place their detail (words above
// all: the edges of their letters) along x, `other` scaled to the size of
// `one` and both on white: 0 when each column holds as much detail in both,
// 1 when no column holds detail in both.
double detailMismatch(const QImage& one, const QImage& other);

// Whether what is drawn at `first` is read before what is drawn at `second`
// on one line of the given direction: left of it left to right, right of it
// right to left. By the middles of two parts, or by their spans along x
// (the first ends before the second starts, in reading order).
bool readsBefore(double first, double second, Qt::LayoutDirection direction);
struct Span {
    double left;
    double right;
};
bool readsBefore(Span first, Span second, Qt::LayoutDirection direction);

// The application's layout direction, as the running language sets it, for
// the life of the object: views made meanwhile take it.
class ScopedLayoutDirection {
public:
    explicit ScopedLayoutDirection(Qt::LayoutDirection direction);
    ~ScopedLayoutDirection();
    ScopedLayoutDirection(const ScopedLayoutDirection&) = delete;
    ScopedLayoutDirection& operator=(const ScopedLayoutDirection&) = delete;

private:
    Qt::LayoutDirection before_;
};

} // namespace RenderChecks
