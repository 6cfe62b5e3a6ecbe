#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QSize>
#include <QtGui/QFont>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QWidget;

namespace Pelloran {

// Finds text that does not fit where a view draws it. The view is painted,
// as a picture would be, into a device that keeps only where each run of
// text goes and where its glyphs put ink; a run is at fault when its ink
// reaches past its box (the rectangle of the widget that paints it, or of a
// canvas painted straight onto the picture, narrowed by any clip the painter
// set: Qt cuts it there, with no ellipsis), or when its ink lies over a run
// another widget drew. What is drawn is judged, not the face's nominal line:
// a light figure whose line box is a little taller than its box is whole,
// and a glyph of a fallback face (Arabic, Thai) that reaches below the line
// of the font it was set in is cut when the box ends above it. A line cut
// short with "…" is at fault too, unless what it cuts is a name at its end
// (Ellipses: the names the picture holds may give way, words may not); text
// drawn on purpose outside every box (none is) would need a box of its own.
// Text that fits can still break badly. The lines one widget draws in one
// face, each straight under the one before, are a paragraph, and a break
// between two of its lines is at fault where it falls inside a value (a
// range cut at its dash, "14–" over "20+", or a figure cut from its unit or
// from what it counts, "20+" over "ans", "412,3" over "GB", "1" over
// "erreur"), or where it leaves one letter of a
// script written without spaces alone on the last line ("シャットダウ" over
// "ン"). A line in a face lighter than regular that holds letters its family
// lacks mixes weights: those letters come from a regular face beside its
// light digits ("0バイト").
// A picture can also be asked to show words in one of its parts (a window's
// page its title): a part that draws none of them, or is missing, shows
// nothing of what the picture is of. Every picture's view draws words: one
// that draws none is blank.
class TextFitAudit {
public:
    struct Fault {
        enum class Kind { wider, taller, elided, overlaps, brokenValue, loneLetter, mixedWeights, notShown, noWords };
        Kind kind = Kind::wider;
        QString text;
        QString widget; // the painting widget's class and object name
        QRectF textRect; // its ink, in the view's coordinates
        QRectF box;      // the box, or the other run for an overlap, or the line before for a break
        std::string describe() const;
    };

    // Paints the widget and its children and gives every fault, in painting
    // order. `names` are the names the view holds, which may be cut at their end.
    static std::vector<Fault> check(QWidget& widget, const std::vector<QString>& names = {});
    // The same for a canvas that `paint` draws onto a picture of `size` points.
    static std::vector<Fault> check(QSize size, const std::function<void(QPainter&)>& paint,
                                    const std::vector<QString>& names = {});

    // A run of text as the view drew it, in the view's coordinates: one
    // direction, one face; its characters in logical order.
    struct Drawn {
        QString text;
        QRectF rect;
        QFont font;
        bool rightToLeft = false;
    };
    // Paints the widget and its children and gives every run of text they draw, in painting order.
    static std::vector<Drawn> drawn(QWidget& widget);

    // Paints the view and finds whether `part` (none: the part is missing)
    // draws `words`: each of their words, letters and figures alone, in a run
    // of text that the part or a widget inside it draws. A fault when it does not.
    static std::optional<Fault> missing(QWidget& view, const QWidget* part, const QString& words);

    // Paints the view and finds whether it draws any word (a letter or a
    // figure): a fault when it draws none, as a view does whose drive or
    // state was not found.
    static std::optional<Fault> wordless(QWidget& view);

    // While a collector is installed, every picture SnapshotFolder renders is
    // checked and its faults are kept here, named after the picture
    // (SnapshotFolder::write names them).
    class Collector {
    public:
        Collector();
        ~Collector();
        Collector(const Collector&) = delete;
        Collector& operator=(const Collector&) = delete;

        // One line per fault: "<picture>: <fault>".
        const std::vector<std::string>& faults() const { return faults_; }
        // Pictures checked.
        int pictures() const { return pictures_; }

        // The names the pictures hold from now on, asked at each picture (a
        // run's drives change as it stages its states): they may be cut at their end.
        static void names(std::function<std::vector<QString>()> names);

        // Called by the snapshot run: a view just rendered, and the name its
        // picture was written under. A view that draws no words is a fault.
        static void rendered(QWidget& widget);
        // A picture that could not be drawn at all: a fault under its name.
        static void notDrawn(const std::string& picture);
        // A canvas just painted onto a picture of `size` points, by `paint`.
        static void painted(QSize size, const std::function<void(QPainter&)>& paint);
        // The view just rendered must show `words` in `part` (see `missing`).
        static void expectShown(QWidget& view, const QWidget* part, const QString& words);
        // The picture just drawn is named: it takes the faults found since the
        // one before. True when it holds one.
        static bool named(const std::string& picture);

    private:
        std::vector<std::string> faults_;
        std::vector<Fault> pending_;
        std::function<std::vector<QString>()> names_;
        int pictures_ = 0;
        Collector* previous_ = nullptr;
    };
};

} // namespace Pelloran
