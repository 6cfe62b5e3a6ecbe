/*
 * Paints a saved benchmark result as a card of fixed size, on screen or into an image, through one
 * shared paint function. A verdict worked out from the saved runs, ceiling, link and date feeds
 * the mark, the dial, the sentences and the scale of the tiles. The painting moves down the card
 * with a running y to which each block adds its height, while the footer is placed from the bottom
 * edge. In a right-to-left layout the whole painter is mirrored, and the parts that must stay
 * readable are turned back within their own span.
 */
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"

#include "DriveKit/text/HealthText.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchmarkMark.h"
#include "Pelloran/views/benchviews/BenchViewParts.h"
#include "Pelloran/views/benchviews/BenchmarkCelebration.h"
#include "Pelloran/views/benchviews/SpeedDial.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/rules/model/KeptWords.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Support/Numbers.h"
#include "Support/PieceLine.h"
#include "Support/TextDirection.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Pelloran {

namespace {

// Both contentArea() and paint() build on these insets, so a change moves the reported area and
// the drawing together.
constexpr double cardInsetX = 56;
constexpr double insetTop = 42;
constexpr double insetBottom = 34;

QDateTime dateTime(Support::Date date)
{
    // Fractions of a second are dropped, and QDateTime reads the seconds since 1970 as local time.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds);
}

QString longDateShortTime(Support::Date date)
{
    const QLocale locale;
    const QDateTime moment = dateTime(date);
    return locale.toString(moment.date(), QLocale::LongFormat) + QStringLiteral(", ") +
           locale.toString(moment.time(), QLocale::ShortFormat);
}

// Draws wrapped text into the width from the top, breaking its lines as
// every view does (PaintedText); returns the height it took.
double drawWrapped(QPainter& painter, double x, double y, double width, const QString& text, const QFont& font,
                   const QColor& color, double lineSpacing = 0)
{
    PaintedText::Style style;
    style.font = font;
    style.color = color;
    style.lineSpacing = lineSpacing;
    painter.setFont(font);
    painter.setPen(color);
    return PaintedText::paint(painter, text, style, QPointF(x, y), width);
}

// Returns the advance width of the text, so a caller can go on along the same baseline, as the
// header does after the wordmark.
double baselineText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                    const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    Mirror::drawText(painter, baseline, text);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A figure in tabular digits from its left end, reading the right way in a mirrored card.
void tabular(QPainter& painter, const QPointF& baseline, const QString& text, double tracking = 0)
{
    // The width comes first because the span from the left end to the right end is what the figure
    // is turned back within.
    const double width = Fonts::tabularWidth(painter.font(), text, tracking);
    Mirror::readable(painter, baseline.x(), baseline.x() + width, [&] { Fonts::drawTabular(painter, baseline, text, tracking); });
}

} // namespace

// Lays a violet glow from the top left and an orange one from the bottom right over a near-black
// base. Both reach zero alpha at their radius, so they end without an edge. The reach scales the
// radii: the card's 2 gives 640 and 560 pt.
void paintCertificateGround(QPainter& painter, const QRectF& rect, double reach)
{
    painter.save();
    painter.fillRect(rect, srgb(14, 11, 23));
    QRadialGradient violet(rect.topLeft(), 320 * reach);
    violet.setColorAt(0, srgb(149, 105, 254, 0.3));
    violet.setColorAt(1, srgb(149, 105, 254, 0));
    painter.fillRect(rect, violet);
    QRadialGradient orange(rect.bottomRight(), 280 * reach);
    orange.setColorAt(0, srgb(254, 132, 61, 0.22));
    orange.setColorAt(1, srgb(254, 132, 61, 0));
    painter.fillRect(rect, orange);
    painter.restore();
}

void paintBenchmarkMark(QPainter& painter, const QPointF& topLeft, const BenchVerdict& verdict)
{
    const Palette palette(ColorScheme::dark);
    painter.save();
    if (verdict.ribbon) {
        const PrizeRibbon ribbon{q(*verdict.ribbon), std::nullopt};
        Mirror::readable(painter, topLeft.x(), topLeft.x() + 1.3 * ribbon.width(), [&] {
            // With the origin on the middle of the line, the scaling grows the ribbon evenly up
            // and down: 24 * 1.3 = 31.2 pt, which still fits the 32 pt line.
            painter.translate(topLeft.x(), topLeft.y() + 16);
            painter.scale(1.3, 1.3);
            ribbon.paint(painter, QPointF(0, -PrizeRibbon::height / 2));
        });
        painter.restore();
        return;
    }
    const double side = Symbols::side(20);
    Mirror::readable(painter, topLeft.x(), topLeft.x() + side, [&] {
        Symbols::paint(painter, verdict.level == BenchVerdict::Level::solid ? "flag.checkered" : "checkmark.circle",
                       QRectF(topLeft.x(), topLeft.y() + 16 - side / 2, side, side), palette.ink2);
    });
    const QFont font = tracked(Fonts::monospaced(14, FontWeight::semibold), 2);
    const QFontMetricsF metrics(font);
    // The text starts 10 pt after the symbol. Half of ascent minus descent below the middle
    // centres the text's line on the symbol.
    baselineText(painter, QPointF(topLeft.x() + side + 10, topLeft.y() + 16 + (metrics.ascent() - metrics.descent()) / 2),
                 LanguageLook::capitals(q(BenchmarkMark::text(verdict))), font, palette.ink);
    painter.restore();
}

std::string BenchmarkShareCard::driveTitle(const SavedBenchmark& saved)
{
    return ReportPlan::shareName(saved.model, saved.driveName);
}

// Joins the words for the connection and its link without saying anything twice. A missing link
// leaves the connection's word alone.
std::string BenchmarkShareCard::connectionLine(const SavedBenchmark& saved)
{
    // Both as this language writes them, whoever saved the benchmark.
    const std::string word = KeptWords::connectionWord(saved.connection);
    if (!saved.link) return word;
    std::string link = KeptWords::link(*saved.link);
    const QString connection = q(word);
    // The comparison ignores case: a word "USB 10 Gb/s" with a link "10 Gb/s" stays as it is. An
    // empty link counts as contained and adds nothing.
    if (connection.contains(q(link), Qt::CaseInsensitive)) return word;
    // A link that names its connection ("USB 10 Gb/s" beside "USB") says it once.
    if (link.size() > word.size() + 1 && link.starts_with(word + " ")) link.erase(0, word.size() + 1);
    // For "USB" and "USB 10 Gb/s" four characters were erased, the word and its space, so the
    // parts joined here are "USB" and "10 Gb/s". The size check above made sure that something of
    // the link remains.
    return Support::PieceLine::joined({word, link});
}

std::string BenchmarkShareCard::cardSpeed(double mbps)
{
    return Support::TextDirection::figureWithUnit(speedNumberText(mbps), DriveKit::HealthText::speedUnit(),
                                                  Support::Locale::current());
}

std::string BenchmarkShareCard::detailText(const BenchVerdict& verdict)
{
    const std::string plain = BenchVerdict::plainSentence(verdict.bestTest, cardSpeed(verdict.best));
    // Without a share of the ceiling there is no ground for saying whether the drive or the
    // connection sets the limit, so the sentence about the best test stands alone. The level none
    // ends the same way, below the switch.
    if (!verdict.share) return plain;
    switch (verdict.level) {
    case BenchVerdict::Level::gentle:
        return BenchVerdict::twoSentences(plain, text("The drive sets the pace here, not the connection."));
    case BenchVerdict::Level::solid:
        return BenchVerdict::twoSentences(plain, text("That\u2019s a good share of what the connection can carry."));
    case BenchVerdict::Level::jackpot:
        return BenchVerdict::twoSentences(plain, text("The connection is the limit here, not the drive."));
    case BenchVerdict::Level::none: break;
    }
    return plain;
}

double BenchmarkShareCard::dialMaximum(const SavedBenchmark& saved, const BenchVerdict& verdict)
{
    // Leaves headroom of 12% above a known ceiling and 8% above the best result, with a floor of
    // 100. A ceiling of 1000 and a best of 900 give 1120, 972 and 100, so 1120 goes on to be made
    // into the dial's end.
    const double ceiling = saved.ceilingMBps ? static_cast<double>(*saved.ceilingMBps) * 1.12 : 0;
    return BenchVerdict::dialMaximum(std::max({ceiling, verdict.best * 1.08, 100.0}));
}

double BenchmarkShareCard::tileScale(const SavedBenchmark& saved, const BenchVerdict& verdict)
{
    // All four tiles share this scale, so their rails can be compared. It is a divisor in paint(),
    // so a ceiling below 1 is passed over for a value based on the best result, at least 100
    // before BenchVerdict::dialMaximum takes it.
    if (saved.ceilingMBps && *saved.ceilingMBps >= 1) return static_cast<double>(*saved.ceilingMBps);
    return BenchVerdict::dialMaximum(std::max(verdict.best * 1.08, 100.0));
}

BenchmarkShareCard::BenchmarkShareCard(Card card, QWidget* parent) : QWidget(parent), card_(std::move(card))
{
    setFixedSize(width, height);
    setAccessibleName(q(text("Benchmark result")));
}

QImage BenchmarkShareCard::render(const Card& card, double scale)
{
    // The size in pixels is the card's size times the scale, with fractions cut off.
    QImage image(QSize(int(width * scale), int(height * scale)), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that paint() can go on working in card units: at scale 2
    // each unit covers two pixels.
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, and a card that is not framed paints no ground of its
    // own.
    image.fill(srgb(14, 11, 23));
    ShownDrawing::Canvas painter(&image);
    paint(painter, card);
    return image;
}

QRectF BenchmarkShareCard::contentArea()
{
    return QRectF(cardInsetX, insetTop, width - 2 * cardInsetX, height - insetTop - insetBottom);
}

void BenchmarkShareCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, card_);
}

// Serves both the widget and the image. It takes everything from the card and the painter,
// including the layout direction, so the caller must set that on the painter beforehand.
void BenchmarkShareCard::paint(QPainter& painter, const Card& card)
{
    const Palette palette(ColorScheme::dark);
    const SavedBenchmark& saved = card.result;
    const BenchVerdict verdict(saved.runs, saved.ceilingMBps, saved.link, saved.date);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Laid out from the leading edge, as the results on screen are: in a
    // right-to-left language the whole card is mirrored (the glows too, from
    // its top-leading corner), its words, figures, logo, symbols and dial
    // drawn the right way round where they land.
    if (painter.layoutDirection() == Qt::RightToLeft) {
        // The move comes before the flip, so a point at x lands at width - x: the content's left
        // edge, 56 pt in, ends up 56 pt from the right.
        painter.translate(width, 0);
        painter.scale(-1, 1);
    }
    if (card.framed) paintCertificateGround(painter, QRectF(0, 0, width, height), 2);
    const double left = cardInsetX;
    const double right = width - cardInsetX;
    double y = insetTop;

    // Header: the wordmark, the kind in capitals, and the date at the trailing end.
    const QFont wordmark = Fonts::system(18, FontWeight::semibold);
    const QFontMetricsF wordmarkMetrics(wordmark);
    // All three header texts share the baseline of the wordmark, which has the largest font, so
    // their different sizes stand on one line.
    const double headerBaseline = y + wordmarkMetrics.ascent();
    QPainterPath logo = FalconLogo::fittedPath(QRectF(left, y + 2, 30, wordmarkMetrics.height() - 4));
    logo.setFillRule(Qt::OddEvenFill);
    Mirror::readable(painter, left, left + 30,
                     [&] { painter.fillPath(logo, Brand::gradient(QPointF(left, y), QPointF(left + 30, y + 20))); });
    double x = left + 38;
    x += baselineText(painter, QPointF(x, headerBaseline), QStringLiteral("Pelloran"), wordmark, palette.ink) + 14;
    const QFont kindFont = tracked(Fonts::monospaced(13, FontWeight::medium), 2);
    baselineText(painter, QPointF(x, headerBaseline), LanguageLook::capitals(q(text("Benchmark"))), kindFont, palette.ink3);
    const QFont trailingFont = Fonts::system(15, FontWeight::regular);
    const QString trailing = longDateShortTime(saved.date);
    baselineText(painter, QPointF(right - QFontMetricsF(trailingFont).horizontalAdvance(trailing), headerBaseline),
                 trailing, trailingFont, palette.ink2);
    y += wordmarkMetrics.height() + 26;

    // Main row: the dial at 1.5 times its size, then the text column.
    const double mainTop = y;
    SpeedDial dial{verdict.best, dialMaximum(saved, verdict), std::nullopt, std::nullopt,
                   BenchVerdict::glow(verdict.level, std::numeric_limits<double>::infinity()), palette, true, {}};
    if (saved.ceilingMBps) dial.ceiling = static_cast<double>(*saved.ceilingMBps);
    const auto readout = DialReadout::standard(
        q(speedNumberText(verdict.best)),
        DialReadout::speedCaption(verdict.bestTest), palette);
    // The lambda holds its own copy of the readout, since the dial calls it later, while painting.
    dial.readout = [readout](QPainter& p, const QPointF& centre, double room) { readout.paint(p, centre, room); };
    // The dial is drawn as it is everywhere (its scale runs clockwise), at the leading edge.
    Mirror::readable(painter, left, left + 1.5 * SpeedDial::width, [&] {
        // Scaling after the move keeps the dial's top left corner at (left, mainTop) and enlarges
        // only what lies inside it.
        painter.translate(left, mainTop);
        painter.scale(1.5, 1.5);
        dial.paint(painter);
    });

    // The column leaves 318 + 52 = 370 pt for the dial and its gap, so a change to the dial's
    // width or its 1.5 scale has to be checked against these numbers.
    const double columnLeft = left + 318 + 52;
    const double columnWidth = right - columnLeft;
    double cy = mainTop + 12;
    paintBenchmarkMark(painter, QPointF(columnLeft, cy), verdict);
    // The 32 is the mark's fixed line. From here on the wrapped texts return the height they took,
    // so a long drive name pushes down whatever follows it.
    cy += 32 + 18;
    cy += drawWrapped(painter, columnLeft, cy, columnWidth, q(driveTitle(saved)),
                      tracked(Fonts::system(40, FontWeight::light), -0.8), palette.ink);
    cy += 4;
    cy += drawWrapped(painter, columnLeft, cy, columnWidth, q(connectionLine(saved)), Fonts::system(18, FontWeight::regular),
                      palette.ink2);
    cy += 22;
    // The figure needs the share and its caption needs the ceiling, so both must be known;
    // otherwise a sentence explains why there is no percentage.
    if (verdict.share && saved.ceilingMBps) {
        const QFont percentFont = tracked(Fonts::system(54, FontWeight::ultraLight), -1.5);
        const QFontMetricsF percentMetrics(percentFont);
        // Capped at 100, so a result that beats the ceiling, such as a share of 1.07, still reads
        // as 100 percent.
        const std::int64_t percent = std::min<std::int64_t>(100, whole(*verdict.share * 100));
        const QString percentText = q(DriveKit::LocalFormat::percent(percent));
        painter.setFont(percentFont);
        painter.setPen(palette.ink);
        const double baseline = cy + percentMetrics.ascent();
        tabular(painter, QPointF(columnLeft, baseline), percentText, -1.5);
        // Measured with the same font and tracking as the figure drawn above; a different tracking
        // here would change the 12 pt gap before the caption.
        const double used = Fonts::tabularWidth(percentFont, percentText, -1.5) + 12;
        baselineText(painter, QPointF(columnLeft + used, baseline),
                     q(formatted("of the ~%@ this link can carry", {BenchVerdict::speedText(*saved.ceilingMBps)})),
                     Fonts::system(17, FontWeight::regular), palette.ink2);
        cy += percentMetrics.height();
    } else {
        cy += drawWrapped(painter, columnLeft, cy, columnWidth,
                          q(text("No speed limit is known for this connection, so there\u2019s nothing to measure the "
                                 "result against.")),
                          Fonts::system(17, FontWeight::regular), palette.ink2);
    }
    cy += 12;
    cy += drawWrapped(painter, columnLeft, cy, columnWidth, q(detailText(verdict)), Fonts::system(16, FontWeight::regular),
                      palette.ink2, 3);
    // The tiles start below whichever ends lower, the 288 pt row of the dial or the text column,
    // so a column that wraps onto more lines cannot run into them.
    y = std::max(mainTop + 288, cy) + 26;

    // Tiles.
    const double tileScaleValue = tileScale(saved, verdict);
    // Four tiles and the three 14 pt gaps between them fill the content's width exactly.
    const double tileWidth = (right - left - 3 * 14) / 4;
    const QFont nameFont = tracked(Fonts::monospaced(12.5, FontWeight::medium), 1.4);
    const QFont numberFont = Fonts::system(40, FontWeight::ultraLight);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF numberMetrics(numberFont);
    // The sum of a tile's parts from top to bottom: padding, name, gap, number, gap, 12 pt rail,
    // padding. The steps of ty in the loop must use the same numbers, or the rail leaves its place
    // above the bottom padding.
    const double tileHeight = 16 + nameMetrics.height() + 6 + numberMetrics.height() + 10 + 12 + 16;
    for (int test = 0; test < 4; ++test) {
        const QRectF tile(left + test * (tileWidth + 14), y, tileWidth, tileHeight);
        QPainterPath shape;
        shape.addRoundedRect(tile, 14, 14);
        painter.fillPath(shape, palette.panel2);
        painter.setPen(QPen(QColor(255, 255, 255, int(0.08 * 255)), 1));
        painter.setBrush(Qt::NoBrush);
        // Moving the outline in by half its 1 pt width keeps the stroke inside the tile, and the
        // radius drops by the same half, from 14 to 13.5, to keep the corners parallel.
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
        const double tx = tile.left() + 18;
        double ty = tile.top() + 16;
        baselineText(painter, QPointF(tx, ty + nameMetrics.ascent()), LanguageLook::capitals(q(BenchVerdict::testName(test))),
                     nameFont, palette.ink3);
        ty += nameMetrics.height() + 6;
        const double average = saved.runs.average(test);
        const QString number = q(speedNumberText(average));
        painter.setFont(numberFont);
        painter.setPen(palette.ink);
        // The figure and its unit share one baseline; the unit starts 6 pt after the figure's
        // tabular width.
        tabular(painter, QPointF(tx, ty + numberMetrics.ascent()), number);
        baselineText(painter, QPointF(tx + Fonts::tabularWidth(numberFont, number) + 6, ty + numberMetrics.ascent()),
                     QString::fromStdString(DriveKit::HealthText::speedUnit()), Fonts::system(15, FontWeight::regular), palette.ink2);
        ty += numberMetrics.height() + 10;
        // The 36 is the 18 pt side padding twice. The rail's fraction is the average over the
        // shared scale: 750 on a scale of 1000 gives 0.75.
        paintRail(painter, QRectF(tx, ty, tile.width() - 36, 12), average / tileScaleValue, palette, false);
    }
    y += tileHeight + 12;

    // The runs note.
    const auto spread = saved.runs.spread();
    // With a spread the note describes it; without one it falls back to the note about averages.
    drawWrapped(painter, left, y, right - left, q(spread ? BenchVerdict::runsNote(*spread) : BenchVerdict::averageNote()),
                Fonts::system(15, FontWeight::regular), palette.ink3);

    // Footer: when it was made and by which version.
    const QFont footerFont = Fonts::system(13, FontWeight::regular);
    const QFontMetricsF footerMetrics(footerFont);
    // Counted up from the bottom edge and not from y, so the footer keeps its place whatever the
    // height of the content. Taking off the descent keeps the tails of letters above the inset.
    const double footerBaseline = height - insetBottom - footerMetrics.descent();
    painter.fillRect(QRectF(left, footerBaseline - footerMetrics.ascent() - 12, right - left, 1), palette.hairline);
    // This is the time the card was generated, while the header shows the date of the saved
    // benchmark.
    baselineText(painter, QPointF(left, footerBaseline), longDateShortTime(card.generated), footerFont, palette.ink3);
    const QString version = QStringLiteral("Pelloran ") + q(card.version);
    baselineText(painter, QPointF(right - footerMetrics.horizontalAdvance(version), footerBaseline), version, footerFont,
                 palette.ink3);
    painter.restore();
}

} // namespace Pelloran
