/*
 * Keeps, describes and paints a row of four test tiles. set replaces all four tiles together,
 * renews the spoken description and asks for a repaint; paintEvent then gives each tile an equal
 * share of the width and the full height. The tiles are plain data, not widgets, so paintTile and
 * tileHeight are static and also work for a tile outside the row. Those two must agree: tileHeight
 * adds up the same insets, header, gaps and rail that paintTile draws.
 */
#include "Pelloran/views/benchviews/BenchTiles.h"

#include "DriveKit/text/HealthText.h"

#include "Pelloran/views/benchviews/BenchViewParts.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Pointer.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace Pelloran {

namespace {

constexpr double spacing = 10;
constexpr double insetX = 14;
constexpr double insetY = 12;
constexpr double headerHeight = 14;

QFont captionFontFor()
{
    QFont font = Fonts::mono();
    Fonts::setTracking(font, 1.4);
    return font;
}

QFont subcaptionFont() { return Fonts::system(12.5, FontWeight::regular); }

// Height of the wrapped description in a preview tile. The rectangle is tall enough not to limit
// it, and a width below 1 is raised to 1.
double subcaptionHeight(int test, double width)
{
    const QFontMetricsF metrics(subcaptionFont());
    return metrics
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap,
                      QString::fromStdString(BenchVerdict::tileSubcaption(test)))
        .height();
}

double valueRowHeight() { return QFontMetricsF(Fonts::figure()).height(); }

} // namespace

// A value of 0 means no average yet while a benchmark waits or measures, so it shows a dash. In a
// result 0 is shown as a speed.
std::string BenchTile::valueText() const
{
    if (value > 0 || mode == Mode::result) return BenchVerdict::tileSpeed(value);
    return "\u2014";
}

// Follows the mode: a preview speaks the test's description, the others the speed. A measuring
// tile puts the average inside a longer sentence, and only once there is one.
std::string BenchTile::spokenValue() const
{
    const std::string speed =
        value > 0 ? formatted("%@ megabytes per second", {BenchVerdict::tileSpeed(value)}) : text("not measured yet");
    switch (mode) {
    case Mode::preview: return BenchVerdict::tileSubcaption(test);
    case Mode::waiting: return speed;
    case Mode::measuring:
        return value > 0 ? formatted("Measuring now. Average so far %@", {speed}) : text("Measuring now. ");
    case Mode::result: return formatted("%@, average of %lld runs", {speed, std::int64_t{3}});
    }
    return speed;
}

// A value of 1200 on a scale of 2000 gives 0.6. The fraction is not limited here, so a value above
// the scale gives more than 1.
double BenchTile::railFraction() const { return scale > 0 ? value / scale : 0; }

const char* BenchTile::symbol(int test)
{
    switch (test) {
    case 0: return "arrow.down.to.line";
    case 1: return "arrow.up.to.line";
    case 2: return "square.grid.3x3.topleft.filled";
    default: return "square.grid.3x3.bottomright.filled";
    }
}

BenchTiles::BenchTiles(const Modes& modes, const Values& values, double scale, const Palette& palette, QWidget* parent)
    : QWidget(parent), palette_(palette)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    set(modes, values, scale);
}

// Index i of both arrays belongs to test i, not to a place in the running order. BenchRunning
// calls this from its averages' callbacks as well as on refresh, so the layout is only asked to
// update when a mode changes.
void BenchTiles::set(const Modes& modes, const Values& values, double scale)
{
    bool modesChanged = false;
    for (int test = 0; test < 4; ++test) {
        const auto i = static_cast<std::size_t>(test);
        // The old mode has to be compared before the next line overwrites the tile.
        modesChanged = modesChanged || tiles_[i].mode != modes[i];
        tiles_[i] = BenchTile{test, values[i], scale, modes[i]};
    }
    describe();
    // Only a change between preview and the value rows changes the height.
    if (modesChanged) updateGeometry();
    update();
}

// The tiles are painted and have no widgets of their own for a screen reader to find, so the row's
// name carries all four, each as test name and spoken value, parted by semicolons.
void BenchTiles::describe()
{
    QStringList parts;
    for (const BenchTile& tile : tiles_) {
        parts << q(BenchVerdict::testName(tile.test)) + QStringLiteral(": ") + q(tile.spokenValue());
    }
    setAccessibleName(parts.join(QStringLiteral("; ")));
}

// A value tile needs a fixed 64 plus the figure's height: 12 + 14 + 6 + 8 + 12 + 12. A preview
// needs 47 plus its wrapped description, so only a preview's height depends on the width.
double BenchTiles::tileHeight(const BenchTile& tile, double width)
{
    const double inner = width - 2 * insetX;
    double body = 0;
    if (tile.mode == BenchTile::Mode::preview) body = 9 + subcaptionHeight(tile.test, inner);
    else body = 6 + valueRowHeight() + 8 + 12;
    return insetY + headerHeight + body + insetY;
}

int BenchTiles::heightForWidth(int width) const
{
    // Three gaps lie between four tiles: a width of 600 leaves 570, so 142.5 for each.
    const double tileWidth = (width - 3 * spacing) / 4;
    double tallest = 0;
    // The tallest tile sets the height of the row, which keeps a long description from being cut.
    for (const BenchTile& tile : tiles_) tallest = std::max(tallest, tileHeight(tile, tileWidth));
    return int(std::ceil(tallest));
}

QSize BenchTiles::sizeHint() const { return QSize(600, heightForWidth(600)); }

void BenchTiles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tiles and their parts run from the leading edge; their words and figures read the right way.
    Mirror::mirrorShapes(painter, *this);
    const double tileWidth = (width() - 3 * spacing) / 4;
    for (int i = 0; i < 4; ++i) {
        paintTile(painter, QRectF(i * (tileWidth + spacing), 0, tileWidth, height()), tiles_[std::size_t(i)], palette_);
    }
}

// Draws one tile into any rectangle. Pen, brush and font are changed on the way, so the painter is
// saved first and restored at the end for the next tile.
void BenchTiles::paintTile(QPainter& painter, const QRectF& rect, const BenchTile& tile, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool measuring = tile.mode == BenchTile::Mode::measuring;
    QPainterPath shape;
    shape.addRoundedRect(rect, 12, 12);
    painter.fillPath(shape, palette.panel2);
    if (measuring) {
        painter.setPen(QPen(palette.orange, 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the border lies wholly inside the tile; the radius
        // shrinks by the same half to stay parallel to the edge.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    }
    const QRectF inner = rect.adjusted(insetX, insetY, -insetX, -insetY);

    // Header: pointer, caption, symbol.
    double x = inner.left();
    if (measuring) {
        paintPointer(painter, QRectF(x, inner.top() + (headerHeight - 8) / 2, 8, 8), palette.orange, true);
        x += 8 + 6;
    }
    QFont caption = captionFontFor();
    const QString captionText = LanguageLook::capitals(q(BenchVerdict::tileCaption(tile.test)));
    const double symbolSide = measuring ? 0 : Symbols::side(11);
    // What the caption may take. A measuring tile loses 14 at the start to the pointer but has no
    // symbol; the others give up the symbol and a gap of 4 at the end.
    const double room = inner.right() - x - (measuring ? 0 : 4 + symbolSide);
    QFontMetricsF captionMetrics(caption);
    // The caption shrinks to 0.7 of its size before it is cut.
    for (double factor = 0.95; captionMetrics.horizontalAdvance(captionText) > room && factor >= 0.7; factor -= 0.05) {
        // Each step scales the original size, not the one already reduced, so the factors do not
        // multiply up.
        caption.setPointSizeF(Fonts::mono().pointSizeF() * factor);
        captionMetrics = QFontMetricsF(caption);
    }
    painter.setFont(caption);
    painter.setPen(measuring ? palette.ink : palette.ink3);
    // Centres the letters in the header by their ascent and descent. With an ascent of 10 and a
    // descent of 3 the baseline is 10.5 down, and the text spans 0.5 to 13.5 of 14.
    const double baseline = inner.top() + (headerHeight + captionMetrics.ascent() - captionMetrics.descent()) / 2;
    Mirror::drawText(painter, QPointF(x, baseline), Mirror::elided(captionMetrics, captionText, std::max(0.0, room)));
    if (!measuring) {
        Symbols::paint(painter, BenchTile::symbol(tile.test),
                       QRectF(inner.right() - symbolSide, inner.top() + (headerHeight - symbolSide) / 2, symbolSide,
                              symbolSide),
                       palette.ink3);
    }

    // Body.
    const double top = inner.top() + headerHeight;
    if (tile.mode == BenchTile::Mode::preview) {
        painter.setFont(subcaptionFont());
        painter.setPen(palette.ink2);
        // Starts 9 below the header, the same gap tileHeight counts, and runs down to the inset.
        const QRectF box(inner.left(), top + 9, inner.width(), inner.bottom() - top - 9);
        Mirror::readable(painter, box.left(), box.right(), [&] {
            painter.drawText(box, Qt::TextWordWrap, q(BenchVerdict::tileSubcaption(tile.test)));
        });
    } else {
        const QFont figure = Fonts::figure();
        const QFontMetricsF figureMetrics(figure);
        const double valueBaseline = top + 6 + figureMetrics.ascent();
        painter.setFont(figure);
        painter.setPen(palette.ink);
        const QString number = q(tile.valueText());
        Fonts::drawTabular(painter, QPointF(inner.left(), valueBaseline), number);
        painter.setFont(Fonts::system(12, FontWeight::regular));
        painter.setPen(palette.ink2);
        // The unit sits 4 after the number on the same baseline. The number's width has to come
        // from tabularWidth, to match how drawTabular has just set it.
        Mirror::drawText(painter, QPointF(inner.left() + Fonts::tabularWidth(figure, number) + 4, valueBaseline),
                         QString::fromStdString(DriveKit::HealthText::speedUnit()));
        // The 6, the figure's height, the 8 and the rail's 12 are the value body in tileHeight.
        const double railTop = top + 6 + figureMetrics.height() + 8;
        paintRail(painter, QRectF(inner.left(), railTop, inner.width(), 12), tile.railFraction(), palette, false);
    }
    painter.restore();
}

} // namespace Pelloran
