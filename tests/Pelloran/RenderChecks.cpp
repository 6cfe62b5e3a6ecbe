/*
 * Measures what widgets draw, so that tests can check clipping, the order of glyphs and the
 * likeness of pictures. Layout checks walk a view's child widgets and then hand the view to the
 * text audit; glyph positions come from laying out each drawn run again and moving it to where the
 * view drew it. Picture checks bring images onto a white ground at a common size before comparing
 * their detail column by column. The layout direction helper changes a setting of the whole
 * application and puts it back when it goes out of scope.
 */
#include "RenderChecks.h"

#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Overhang.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QRawFont>
#include <QtGui/QScreen>
#include <QtGui/QTextLayout>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace RenderChecks {

void expectWhole(QWidget& view, const std::string& name, const std::vector<QString>& names)
{
    for (const QWidget* child : view.findChildren<QWidget*>()) {
        // Visibility is asked relative to the view, so the check also works on a view that was
        // never shown.
        if (!child->isVisibleTo(&view) || child->size().isEmpty()) continue;
        const QWidget* parent = child->parentWidget();
        const QRect area(child->mapTo(&view, QPoint(0, 0)), child->size());
        // geometry() is in the parent's coordinates, so it compares directly with the parent's own
        // rectangle.
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << name << ": " << child->metaObject()->className() << " at " << area.x() << "," << area.y() << " "
            << area.width() << "×" << area.height() << " reaches out of its "
            << parent->metaObject()->className() << " (" << parent->width() << "×" << parent->height() << ")";
        // What it draws past its rectangle (a button's glow or focus ring)
        // falls on its parent and is cut at the edges of each widget that
        // holds it, up to the view. (A blurred shadow's bounds reach far past
        // where it still shows: not counted.)
        if (const auto* overhang = dynamic_cast<const Pelloran::Overhang*>(child->graphicsEffect())) {
            // In the child's coordinates, rounded outwards to whole points. A ring 3 points wide
            // round an 80×24 button gives -3,-3 86×30; with the button at y 2 in a holder, it
            // starts at -1 there and fails.
            const QRect drawn = overhang->boundingRectFor(QRectF(child->rect())).toAlignedRect();
            for (const QWidget* holder = parent; holder; holder = holder == &view ? nullptr : holder->parentWidget()) {
                const QRect there = drawn.translated(child->mapTo(holder, QPoint(0, 0)));
                EXPECT_TRUE(holder->rect().contains(there))
                    << name << ": " << child->metaObject()->className() << " " << child->accessibleName().toStdString()
                    << " draws " << there.x() << "," << there.y() << " " << there.width() << "×" << there.height()
                    << " past its " << holder->metaObject()->className() << " " << holder->objectName().toStdString()
                    << " (" << holder->width() << "×" << holder->height() << ")";
            }
        }
        // Stays 0 for widgets without wrapped text, which then pass. For the others it is the
        // height their text takes at the width they really have.
        int needed = 0;
        QString words;
        if (const auto* block = dynamic_cast<const Pelloran::TextBlock*>(child)) {
            needed = block->heightForWidth(block->width());
            words = block->text();
        } else if (const auto* label = dynamic_cast<const QLabel*>(child); label && label->wordWrap()) {
            needed = label->heightForWidth(label->width());
            words = label->text();
        }
        EXPECT_GE(child->height(), needed) << name << ": " << words.toStdString();
    }
    for (const auto& fault : Pelloran::TextFitAudit::check(view, names)) ADD_FAILURE() << name << ": " << fault.describe();
}

// Gives one entry for each UTF-16 unit of the text, so indexes match the string; a unit that
// yields no glyph of its own is NaN. The positions belong to this layout alone, and drawnGlyphs
// moves them into the view.
std::vector<double> glyphCentres(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, font);
    layout.setTextOption(Pelloran::Mirror::paragraph(direction, QTextOption::NoWrap));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is made, so it has to be wide enough for the whole run. Right-to-left text is
    // set against the far end of this width, which does not matter once the run is shifted.
    line.setLineWidth(2000);
    layout.endLayout();
    std::vector<double> found;
    for (int index = 0; index < text.size(); ++index) {
        double centre = std::numeric_limits<double>::quiet_NaN();
        for (const QGlyphRun& run : layout.glyphRuns(index, 1)) {
            const auto glyphs = run.glyphIndexes();
            if (glyphs.isEmpty()) continue;
            const auto advances = run.rawFont().advancesForGlyphIndexes(glyphs);
            // Half the advance past the glyph's origin: an origin at 10 with an advance of 8 gives
            // 14.
            centre = run.positions().constFirst().x() + advances.constFirst().x() / 2;
            break;
        }
        found.push_back(centre);
    }
    return found;
}

std::vector<DrawnGlyph> drawnGlyphs(QWidget& view)
{
    std::vector<DrawnGlyph> glyphs;
    for (const auto& run : Pelloran::TextFitAudit::drawn(view)) {
        const auto x = glyphCentres(run.text, run.font, run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The bounds start crossed, so a run with no glyph at all leaves low above high and is
        // skipped below.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const double at : x) {
            if (std::isnan(at)) continue;
            low = std::min(low, at);
            high = std::max(high, at);
        }
        if (low > high) continue;
        // The run's glyphs laid out on their own, centred where the view drew the run.
        const double shift = run.rect.center().x() - (low + high) / 2;
        // With centres from 4 to 36 the layout's middle is 20; if the run was drawn round 120, the
        // shift is 100 and the first glyph lands at 104.
        for (qsizetype index = 0; index < run.text.size(); ++index) {
            const double at = x[static_cast<std::size_t>(index)];
            if (!std::isnan(at)) glyphs.push_back({run.text[index], QPointF(at + shift, run.rect.center().y())});
        }
    }
    return glyphs;
}

InkSpan inkSpan(const QImage& image)
{
    // A picture without ink returns this crossed span, with left above right. Otherwise both
    // columns are included, in pixels.
    InkSpan span{image.width(), -1};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 160) continue;
            span.left = std::min(span.left, x);
            span.right = std::max(span.right, x);
        }
    }
    return span;
}

namespace {

QImage onWhite(const QImage& picture, QSize size)
{
    // Transparent parts turn white and the picture is scaled to `size`, so pictures taken at
    // different pixel ratios can be compared.
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture);
    return white;
}

// Per column, the contrast between each pixel and its neighbours to the left and above.
std::vector<double> detailByColumn(const QImage& image)
{
    // Flat areas add nothing, only edges do: a black pixel with white to its left and above adds
    // 255 + 255 = 510. Column 0 stays 0, having no left neighbour.
    std::vector<double> columns(static_cast<std::size_t>(image.width()), 0);
    for (int y = 1; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            columns[static_cast<std::size_t>(x)] +=
                std::abs(grey - qGray(image.pixel(x - 1, y))) + std::abs(grey - qGray(image.pixel(x, y - 1)));
        }
    }
    return columns;
}

} // namespace

QImage onScreen(QWidget& view)
{
    view.show();
    // Showing a window queues further events, such as layout and exposure, so several rounds run
    // before the repaint and the grab.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    view.repaint();
    QCoreApplication::processEvents();
    const QImage grabbed = view.screen()->grabWindow(view.winId()).toImage();
    return onWhite(grabbed, view.size());
}

double detailMismatch(const QImage& one, const QImage& other)
{
    // The size of `one` in points serves for both pictures, so the two lists of columns are
    // equally long.
    const QSize size(static_cast<int>(std::lround(one.width() / one.devicePixelRatio())),
                     static_cast<int>(std::lround(one.height() / one.devicePixelRatio())));
    const auto first = detailByColumn(onWhite(one, size));
    const auto second = detailByColumn(onWhite(other, size));
    double apart = 0;
    double all = 0;
    for (std::size_t x = 0; x < first.size(); ++x) {
        apart += std::abs(first[x] - second[x]);
        all += first[x] + second[x];
    }
    // 0 means equal columns and 1 means that no column has detail in both: {10, 0} against {6, 0}
    // gives 4 / 16 = 0.25. Two blank pictures count as equal, which also avoids dividing by zero.
    return all > 0 ? apart / all : 0;
}

bool readsBefore(double first, double second, Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? first > second : first < second;
}

bool readsBefore(Span first, Span second, Qt::LayoutDirection direction)
{
    // Spans that touch or overlap are not in order either way. Right to left, 40 to 60 reads
    // before 10 to 30, because 40 > 30.
    return direction == Qt::RightToLeft ? first.left > second.right : first.right < second.left;
}

ScopedLayoutDirection::ScopedLayoutDirection(Qt::LayoutDirection direction) : before_(QGuiApplication::layoutDirection())
{
    // Applies to the whole application, so nested scopes must end in reverse order for the first
    // direction to come back.
    QGuiApplication::setLayoutDirection(direction);
}

ScopedLayoutDirection::~ScopedLayoutDirection() { QGuiApplication::setLayoutDirection(before_); }

} // namespace RenderChecks
